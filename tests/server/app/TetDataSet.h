#ifndef GLIM_TESTS_SERVER_APP_TET_DATA_SET_H
#define GLIM_TESTS_SERVER_APP_TET_DATA_SET_H

#include "tests/server/data/DataTestDirectory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace app_test
{

// A small divided data set of separate tetrahedra, so that a particle can be checked to lie in a
// cell and not merely in a box. Subvolume j holds n x n x n corner tetrahedra of edge h, one in each
// cube of side 0.5 of [2j, 2j + n/2] x [0, n/2] x [0, n/2]; nodes are not shared. The node value is
// 10 x + step, exact at every node (x is a multiple of 0.1), so it is 10 x + step at every point.
struct TetDataSet
{
    int32_t subvolumes = 3;
    int32_t startStep = 0;
    int32_t endStep = 0;
    int32_t perAxis = 2;
    float edge = 0.4f;
    float cube = 0.5f;
    // The value type word of the split files' value arrays.
    std::string valueType = "float";

    int32_t cellsPerSubvolume() const { return perAxis * perAxis * perAxis; }
    int32_t cells() const { return subvolumes * cellsPerSubvolume(); }

    // The four corners of cell m of subvolume j, x y z each.
    std::vector<float> corners( int32_t j, int32_t m ) const
    {
        const int32_t a = m % perAxis;
        const int32_t b = ( m / perAxis ) % perAxis;
        const int32_t c = m / ( perAxis * perAxis );
        const float o[3] = { 2.0f * j + cube * a, cube * b, cube * c };
        std::vector<float> p;
        for ( int k = 0; k < 4; ++k )
        {
            for ( int axis = 0; axis < 3; ++axis ) p.push_back( o[axis] + ( k == axis + 1 ? edge : 0.0f ) );
        }
        return p;
    }

    std::vector<float> coords( int32_t j ) const
    {
        std::vector<float> out;
        for ( int32_t m = 0; m < cellsPerSubvolume(); ++m )
        {
            const std::vector<float> p = corners( j, m );
            out.insert( out.end(), p.begin(), p.end() );
        }
        return out;
    }

    static float Value( int32_t step, float x ) { return std::round( 100.0f * x ) / 10.0f + float( step ); }
    float maxValue( int32_t step ) const { return Value( step, 2.0f * ( subvolumes - 1 ) + cube * ( perAxis - 1 ) + edge ); }

    float boxMax( int axis ) const
    {
        return axis == 0 ? 2.0f * ( subvolumes - 1 ) + cube * perAxis : cube * perAxis;
    }

    GviContent gvi( int32_t file_type ) const
    {
        GviContent g = GviContent::Make( subvolumes, 1, startStep, endStep );
        g.nodes = 4 * cells();
        g.elements = cells();
        g.elementType = 4;
        g.fileType = file_type;
        g.dataFiles = 1;
        const float box[6] = { 0, 0, 0, boxMax( 0 ), boxMax( 1 ), boxMax( 2 ) };
        std::copy( box, box + 6, g.box );
        g.subvolumeNodes.assign( subvolumes, 4 * cellsPerSubvolume() );
        g.subvolumeElements.assign( subvolumes, cellsPerSubvolume() );
        g.subvolumeBoxes.clear();
        for ( int32_t j = 0; j < subvolumes; ++j )
            g.subvolumeBoxes.push_back( { 2.0f * j, 0, 0, 2.0f * j + cube * perAxis, boxMax( 1 ), boxMax( 2 ) } );
        g.ranges.clear();
        for ( int32_t t = startStep; t <= endStep; ++t ) g.ranges.push_back( { Value( t, 0.0f ), maxValue( t ) } );
        return g;
    }

    static std::string Words( const std::vector<double>& v )
    {
        std::string out;
        char text[64];
        for ( size_t i = 0; i < v.size(); ++i )
        {
            std::snprintf( text, sizeof( text ), "%s%.9g", i ? " " : "", v[i] );
            out += text;
        }
        return out;
    }

    // The split QIVML file of subvolume j in the step.
    std::string split( int32_t step, int32_t j ) const
    {
        const std::vector<float> c = coords( j );
        std::vector<double> coord( c.begin(), c.end() );
        std::vector<double> values;
        std::vector<double> connections;
        for ( size_t i = 0; i < c.size() / 3; ++i )
        {
            values.push_back( Value( step, c[3 * i] ) );
            connections.push_back( double( i ) );
        }
        const std::string nnodes = std::to_string( c.size() / 3 );
        return "<?xml version=\"1.0\" ?>\n<QIVML><Object type=\"UnstructuredVolumeObject\"><UnstructuredVolumeObject "
               "cell_type=\"tetrahedra\"><Node nnodes=\"" +
               nnodes + "\"><Value veclen=\"1\"><DataArray type=\"" + valueType + "\">" + Words( values ) +
               "</DataArray></Value><Coord><DataArray type=\"float\">" + Words( coord ) +
               "</DataArray></Coord></Node><Cell ncells=\"" + std::to_string( cellsPerSubvolume() ) +
               "\"><Connection><DataArray type=\"uint\">" + Words( connections ) +
               "</DataArray></Connection></Cell></UnstructuredVolumeObject></Object></QIVML>\n";
    }

    static std::string SplitName( const std::string& base, int32_t step, int32_t j, int32_t count )
    {
        char name[64];
        std::snprintf( name, sizeof( name ), "_%05d_%07d_%07d.qivml", step, j + 1, count );
        return base + name;
    }

    template <typename T>
    static void Put( std::string& out, T v )
    {
        out.append( reinterpret_cast<const char*>( &v ), sizeof( v ) );
    }

    // The one data file of the aggregate layout (file type 1) holding every subvolume.
    std::string aggregate() const
    {
        std::string out;
        Put( out, int32_t( 0 ) );
        Put( out, subvolumes - 1 );
        for ( int32_t j = 0; j < subvolumes; ++j )
        {
            for ( uint32_t i = 0; i < uint32_t( 4 * cellsPerSubvolume() ); ++i ) Put( out, i );
            for ( float v : coords( j ) ) Put( out, v );
        }
        for ( int32_t t = startStep; t <= endStep; ++t )
        {
            for ( int32_t j = 0; j < subvolumes; ++j )
            {
                const std::vector<float> c = coords( j );
                for ( size_t i = 0; i < c.size() / 3; ++i ) Put( out, Value( t, c[3 * i] ) );
            }
        }
        return out;
    }

    // Writes base.gvi and its subvolume files below dir, in the split layout (file type 0) or the
    // aggregate one (1); returns the path of the information file.
    std::string write( const std::string& dir, const std::string& base, int32_t file_type = 0 ) const
    {
        const std::string prefix = dir + "/" + base;
        WriteTestFile( prefix + ".gvi", gvi( file_type ).bytes() );
        if ( file_type == 1 )
        {
            WriteTestFile( prefix + "_0000001_0000001.dat", aggregate() );
        }
        else
        {
            for ( int32_t t = startStep; t <= endStep; ++t )
            {
                for ( int32_t j = 0; j < subvolumes; ++j ) WriteTestFile( SplitName( prefix, t, j, subvolumes ), split( t, j ) );
            }
        }
        return prefix + ".gvi";
    }

    // Whether the point lies in one of the cells of subvolume j (barycentric, with a margin).
    bool inCell( int32_t j, const float* p, float margin = 1e-4f ) const
    {
        for ( int32_t m = 0; m < cellsPerSubvolume(); ++m )
        {
            const std::vector<float> c = corners( j, m );
            // Corner tetrahedron: local coordinates are the offsets over the edge.
            const float u = ( p[0] - c[0] ) / edge;
            const float v = ( p[1] - c[1] ) / edge;
            const float w = ( p[2] - c[2] ) / edge;
            if ( u >= -margin && v >= -margin && w >= -margin && u + v + w <= 1.0f + margin ) return true;
        }
        return false;
    }

    double cellVolume() const { return double( edge ) * edge * edge / 6.0; }
};

} // namespace app_test

#endif
