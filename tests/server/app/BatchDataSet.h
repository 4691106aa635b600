/*
 * Builds a small tetrahedral data set with known values and writes it to disk as input for batch
 * runs. write() stores the information file from gvi() beside the split files; splitDocument()
 * turns the nodes and cells of mesh() into one QIVML text, and SplitName() gives the name it is
 * stored under. gvi() works out its counts from n and subvolumes, not from the mesh, so a change
 * to mesh() has to be carried over there by hand. Callers set the fields first; no method changes
 * them.
 */
#ifndef GLIM_TESTS_SERVER_APP_BATCH_DATA_SET_H
#define GLIM_TESTS_SERVER_APP_BATCH_DATA_SET_H

#include "tests/server/data/DataTestDirectory.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace app_test
{

// A data set on disk for batch runs: subvolume i is the cube [o + i, o + i + 1] x [0, 1] x [0, 1]
// (o the origin) cut into
// n^3 small cubes of six tetrahedra; the one value q1 equals x at every node, in every step. Written
// as "<name>.gvi" with one split QIVML file per subvolume and step (inline arrays).
struct BatchDataSet
{
    int32_t subvolumes = 3;
    int32_t startStep = 0;
    // Inclusive: the defaults 0 and 1 make two steps.
    int32_t endStep = 1;
    // Small cubes along each edge, at least 1 because mesh() divides by it. With 3, a subvolume
    // has 4^3 = 64 nodes and 6 * 27 = 162 tetrahedra.
    int n = 3;
    float origin = 0;

    typedef std::array<float, 3> Point;

    // The determinant of the three edges leaving a, which is six times the signed volume; mesh()
    // needs no more than its sign.
    static double SignedVolume( const Point& a, const Point& b, const Point& c, const Point& d )
    {
        const double u[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
        const double v[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
        const double w[3] = { d[0] - a[0], d[1] - a[1], d[2] - a[2] };
        return u[0] * ( v[1] * w[2] - v[2] * w[1] ) - u[1] * ( v[0] * w[2] - v[2] * w[0] ) +
               u[2] * ( v[0] * w[1] - v[1] * w[0] );
    }

    // Appends to both vectors, so they must arrive empty: the cell indices count from the first
    // node pushed here.
    void mesh( int32_t s, std::vector<Point>& nodes, std::vector<uint32_t>& cells ) const
    {
        const int m = n + 1;
        // x runs fastest, so node (i, j, k) lands at i + m * j + m * m * k; the corner formula
        // below relies on this order.
        for ( int k = 0; k < m; ++k )
            for ( int j = 0; j < m; ++j )
                for ( int i = 0; i < m; ++i )
                    nodes.push_back( { origin + s + float( i ) / n, float( j ) / n, float( k ) / n } );
        // Bit 0 of a corner number is x, bit 1 is y and bit 2 is z. Each row walks from corner 0
        // to corner 7 setting one bit at a time, so the six tetrahedra share that diagonal and the
        // faces of neighbouring cubes match.
        static const int Kuhn[6][4] = { { 0, 1, 3, 7 }, { 0, 1, 5, 7 }, { 0, 2, 3, 7 },
                                        { 0, 2, 6, 7 }, { 0, 4, 5, 7 }, { 0, 4, 6, 7 } };
        for ( int k = 0; k < n; ++k )
            for ( int j = 0; j < n; ++j )
                for ( int i = 0; i < n; ++i )
                {
                    uint32_t corner[8];
                    for ( int c = 0; c < 8; ++c )
                        corner[c] = uint32_t( ( i + ( c & 1 ) ) + m * ( j + ( ( c >> 1 ) & 1 ) ) +
                                              m * m * ( k + ( ( c >> 2 ) & 1 ) ) );
                    for ( const auto& t : Kuhn )
                    {
                        uint32_t cell[4] = { corner[t[0]], corner[t[1]], corner[t[2]], corner[t[3]] };
                        // Gives the cells one orientation. The row 0, 1, 5, 7 has a negative
                        // determinant and becomes 0, 5, 1, 7; corner 0 stays the first node.
                        if ( SignedVolume( nodes[cell[0]], nodes[cell[1]], nodes[cell[2]], nodes[cell[3]] ) < 0 )
                            std::swap( cell[1], cell[2] );
                        cells.insert( cells.end(), cell, cell + 4 );
                    }
                }
    }

    std::string splitDocument( int32_t s ) const
    {
        std::vector<Point> nodes;
        std::vector<uint32_t> cells;
        mesh( s, nodes, cells );
        std::ostringstream values, coords, connections;
        // Nine significant digits bring a float back exactly, where the default six would shift
        // nodes such as 1/3.
        values.precision( 9 );
        coords.precision( 9 );
        for ( const Point& p : nodes )
        {
            values << p[0] << " ";
            coords << p[0] << " " << p[1] << " " << p[2] << " ";
        }
        for ( uint32_t c : cells ) connections << c << " ";
        return "<?xml version=\"1.0\" ?>\n<QIVML><Object type=\"UnstructuredVolumeObject\">"
               "<UnstructuredVolumeObject cell_type=\"tetrahedra\"><Node nnodes=\"" +
               std::to_string( nodes.size() ) + "\"><Value veclen=\"1\"><DataArray type=\"float\">" + values.str() +
               "</DataArray></Value><Coord><DataArray type=\"float\">" + coords.str() +
               "</DataArray></Coord></Node><Cell ncells=\"" + std::to_string( cells.size() / 4 ) +
               "\"><Connection><DataArray type=\"uint\">" + connections.str() +
               "</DataArray></Connection></Cell></UnstructuredVolumeObject></Object></QIVML>\n";
    }

    std::string gvi() const
    {
        GviContent g;
        const int32_t m = n + 1;
        g.nodes = subvolumes * m * m * m;
        g.elements = subvolumes * 6 * n * n * n;
        g.elementType = 4;
        g.fileType = 0;
        g.dataFiles = subvolumes;
        g.components = 1;
        g.startStep = startStep;
        g.endStep = endStep;
        g.subvolumes = subvolumes;
        const float box[6] = { origin, 0, 0, origin + subvolumes, 1, 1 };
        std::copy( box, box + 6, g.box );
        g.subvolumeNodes.assign( subvolumes, m * m * m );
        g.subvolumeElements.assign( subvolumes, 6 * n * n * n );
        g.subvolumeBoxes.clear();
        // One box per subvolume, in the order of the split file numbers.
        for ( int32_t s = 0; s < subvolumes; ++s ) g.subvolumeBoxes.push_back( { origin + s, 0, 0, origin + s + 1, 1, 1 } );
        g.ranges.clear();
        // One value range per step, the end step included; q1 = x, so the range is the x extent of
        // the whole set.
        for ( int32_t t = startStep; t <= endStep; ++t ) g.ranges.push_back( { origin, origin + subvolumes } );
        return g.bytes();
    }

    static std::string SplitName( const std::string& name, int32_t step, int32_t s, int32_t count )
    {
        // s counts from 0 but is printed from 1: "set", step 0, s 1, count 2 gives
        // "set_00000_0000002_0000002.qivml".
        char part[64];
        std::snprintf( part, sizeof( part ), "_%05d_%07d_%07d.qivml", step, s + 1, count );
        return name + part;
    }

    // Writes "<dir>/<name>.gvi" and its split files; returns the .gvi path.
    std::string write( const std::filesystem::path& dir, const std::string& name ) const
    {
        WriteTestFile( dir / ( name + ".gvi" ), gvi() );
        for ( int32_t s = 0; s < subvolumes; ++s )
        {
            // Built once per subvolume and written for each step, since the content does not
            // depend on the step.
            const std::string document = splitDocument( s );
            for ( int32_t t = startStep; t <= endStep; ++t )
                WriteTestFile( dir / SplitName( name, t, s, subvolumes ), document );
        }
        return ( dir / ( name + ".gvi" ) ).string();
    }
};

} // namespace app_test

#endif
