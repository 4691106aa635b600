#ifndef GLIM_TESTS_FILTER_DRIVER_UCD_FILES_H
#define GLIM_TESTS_FILTER_DRIVER_UCD_FILES_H

#include "tests/filter/chain/SourceMesh.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// Writes a SourceMesh as AVS UCD input, written here from the file layouts so that a reader is
// checked against files it did not produce.

// Node ids in the files: 1, 2, 3 ... or, with id_step above 1, id_step, 2 id_step ...
inline uint32_t UcdNodeId( size_t n, uint32_t id_step ) { return uint32_t( n + 1 ) * id_step; }

// One step block of a text series: the geometry when asked for, then the data section. `standalone`
// gives the single-step file of the format itself (no data count line), for other readers.
inline void WriteUcdBlock( std::ostream& out, const SourceMesh& mesh, int64_t step, bool geometry, uint32_t id_step,
                           bool standalone = false )
{
    char line[256];
    if ( geometry )
    {
        out << mesh.nodes.size() << " " << mesh.cells.size() << " " << mesh.kinds << " 0 0\n";
        for ( size_t n = 0; n < mesh.nodes.size(); ++n )
        {
            std::snprintf( line, sizeof line, "%u %.9g\t%.9g %.9g\n", UcdNodeId( n, id_step ), mesh.nodes[n][0],
                           mesh.nodes[n][1], mesh.nodes[n][2] );
            out << line;
        }
        for ( size_t e = 0; e < mesh.cells.size(); ++e )
        {
            out << e + 1 << " 1 hex";
            for ( uint32_t n : mesh.cells[e] ) out << " " << UcdNodeId( n, id_step );
            out << "\n";
        }
    }
    if ( !standalone ) out << mesh.kinds << " 0\n";
    out << "1 " << mesh.kinds << "\npressure,Pa\n";
    for ( size_t n = 0; n < mesh.nodes.size(); ++n )
    {
        int used = std::snprintf( line, sizeof line, "%u", UcdNodeId( n, id_step ) );
        for ( int32_t k = 0; k < mesh.kinds; ++k )
            used += std::snprintf( line + used, sizeof line - size_t( used ), " %.9g", mesh.value( step, n, k ) );
        out << line << "\n";
    }
}

// A text series of steps 1 .. steps: cycle "data" (geometry in the first block) or "data_geom".
inline void WriteUcdList( const SourceMesh& mesh, const std::string& path, int steps, const std::string& cycle,
                          uint32_t id_step = 1 )
{
    std::ofstream out( path, std::ios::binary );
    out << "# series written by the test\n" << steps << "\n" << cycle << "\n";
    for ( int s = 1; s <= steps; ++s )
    {
        out << "step" << s << " time " << s * 0.5 << "\n";
        WriteUcdBlock( out, mesh, s, s == 1 || cycle == "data_geom", id_step );
    }
}

// One binary file per step. With markers every record is framed by its length; later files hold the
// geometry again only when `geometry` is set; values are one record per node (layout 1) or one per
// slot (layout 2).
class UcdBinaryWriter
{
public:
    UcdBinaryWriter( const SourceMesh& mesh, bool markers, bool geometry, int32_t layout ):
        mesh( mesh ), markers( markers ), geometry( geometry ), layout( layout )
    {
    }

    void write( const std::string& path, int64_t step, bool first ) const
    {
        std::vector<char> bytes;
        auto record = [&]( const void* data, size_t size ) {
            const int32_t length = int32_t( size );
            if ( markers ) Append( bytes, &length, 4 );
            Append( bytes, data, size );
            if ( markers ) Append( bytes, &length, 4 );
        };
        auto word = [&]( int32_t v ) { record( &v, 4 ); };
        auto real = [&]( float v ) { record( &v, 4 ); };
        record( "UCDBINA", 7 );
        real( 1.0f );
        char title[70] = {};
        std::snprintf( title, sizeof title, "mesh step %lld", static_cast<long long>( step ) );
        record( title, 70 );
        word( int32_t( step ) );
        real( float( step ) * 0.5f );
        const int32_t N = int32_t( mesh.nodes.size() ), E = int32_t( mesh.cells.size() );
        if ( first || geometry )
        {
            word( N );
            word( 1 );
            for ( int32_t n = 0; n < N; ++n )
            {
                struct
                {
                    int32_t id;
                    float x, y, z;
                } node = { n + 1, mesh.nodes[size_t( n )][0], mesh.nodes[size_t( n )][1], mesh.nodes[size_t( n )][2] };
                record( &node, 16 );
            }
            word( E );
            std::vector<int32_t> ids( static_cast<size_t>( E ) ), materials( static_cast<size_t>( E ), 1 ), connections;
            std::vector<int8_t> types( static_cast<size_t>( E ), 7 );
            for ( int32_t e = 0; e < E; ++e )
            {
                ids[size_t( e )] = e + 1;
                for ( uint32_t n : mesh.cells[size_t( e )] ) connections.push_back( int32_t( n + 1 ) );
            }
            record( ids.data(), ids.size() * 4 );
            record( materials.data(), materials.size() * 4 );
            record( types.data(), types.size() );
            record( connections.data(), connections.size() * 4 );
        }
        word( 1 );
        word( layout );
        char descriptor[44] = {};
        std::memcpy( descriptor, "pressure        ", 16 );
        std::memcpy( descriptor + 16, "Pa              ", 16 );
        const int32_t veclen = mesh.kinds, nullflag = 0;
        const float nulldata = 0.0f;
        std::memcpy( descriptor + 32, &veclen, 4 );
        std::memcpy( descriptor + 36, &nullflag, 4 );
        std::memcpy( descriptor + 40, &nulldata, 4 );
        record( descriptor, 44 );
        if ( layout == 1 )
            for ( int32_t n = 0; n < N; ++n )
            {
                std::vector<float> row;
                for ( int32_t k = 0; k < mesh.kinds; ++k ) row.push_back( mesh.value( step, size_t( n ), k ) );
                record( row.data(), row.size() * 4 );
            }
        else
            for ( int32_t k = 0; k < mesh.kinds; ++k )
            {
                std::vector<float> column;
                for ( int32_t n = 0; n < N; ++n ) column.push_back( mesh.value( step, size_t( n ), k ) );
                record( column.data(), column.size() * 4 );
            }
        word( 0 ); // no element data
        std::ofstream( path, std::ios::binary ).write( bytes.data(), std::streamsize( bytes.size() ) );
    }

private:
    static void Append( std::vector<char>& bytes, const void* data, size_t size )
    {
        const char* p = static_cast<const char*>( data );
        bytes.insert( bytes.end(), p, p + size );
    }

    const SourceMesh& mesh;
    bool markers, geometry;
    int32_t layout;
};

#endif
