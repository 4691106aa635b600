/*
 * Fills the model's node coordinates, either from one geometry file or from the coordinate files
 * that the field header lists for its first step. Both ways need the node count to be set
 * beforehand, get room for x, y, z per node from CoordinatesFor, and end in SetBox, which stores
 * and logs the bounding box. The values come through ReadFieldBinary or FieldTextReader, and a
 * count below the expected one ends the reading through Short. The methods return 0 on success and
 * 255 on failure.
 */
#include "filter/avs/FieldFiles.h"
#include "filter/avs/FilterIoAvs.h"
#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <string>

namespace glim
{
namespace filter
{

namespace
{

constexpr float Largest = std::numeric_limits<float>::max();

// The coordinate array of the model holds every node.
bool CoordinatesFor( GlimFilterInfo& info )
{
    const int64_t n = info.m_nnodes;
    // The upper bound keeps 3 * n within 64 bits. An array that is already large enough is reused,
    // so its size may exceed 3 * n.
    if ( n < 1 || n > std::numeric_limits<int64_t>::max() / 3 ) return false;
    if ( info.m_coords.size() >= static_cast<size_t>( 3 * n ) ) return true;
    if ( info.m_coords.allocate( 3 * n ) ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_coords).\n" );
    return false;
}

// The box of the first `count` nodes into m_min and m_max, logged.
void SetBox( GlimFilterInfo& info, int64_t count )
{
    // The limits start inverted so that the first node replaces them; callers therefore pass a
    // count of at least 1. A NaN coordinate fails both comparisons and leaves the box as it is.
    float lo[3] = { Largest, Largest, Largest }, hi[3] = { -Largest, -Largest, -Largest };
    const float* xyz = info.m_coords.get();
    for ( int64_t i = 0; i < count; ++i, xyz += 3 )
        for ( int a = 0; a < 3; ++a )
        {
            lo[a] = std::min( lo[a], xyz[a] );
            hi[a] = std::max( hi[a], xyz[a] );
        }
    for ( int a = 0; a < 3; ++a )
    {
        info.m_min[a] = lo[a];
        info.m_max[a] = hi[a];
    }
    FilterLogger& log = FilterLogger::instance();
    log.log( FilterLogger::Information, "  max -> %8.2f, %8.2f, %8.2f\n", double( hi[0] ), double( hi[1] ), double( hi[2] ) );
    log.log( FilterLogger::Information, "  min -> %8.2f, %8.2f, %8.2f\n", double( lo[0] ), double( lo[1] ), double( lo[2] ) );
}

// Returns the failure code so that callers can log and leave in one statement. Both counts are in
// values, not nodes.
int32_t Short( const std::string& path, int64_t got, int64_t want )
{
    GLIM_FILTER_LOG( FilterLogger::Error, "The coordinate file %s holds %" PRId64 " of its %" PRId64 " values.\n", path.c_str(), got,
                     want );
    return 255;
}

// One binary file of x, y, z after each other for every node.
bool Interleaved( const FilterParam& p )
{
    // True when the three records name the same binary file with stride 3 and skips of 0, 4 and 8
    // bytes. The floats then lie exactly as in the model's array and can be read in one pass.
    if ( p.nspace != 3 || p.data != "float" || p.stepf.empty() || p.stepf[0].coord.size() < 3 ) return false;
    const std::vector<StepFileRecord>& r = p.stepf[0].coord;
    for ( int a = 0; a < 3; ++a )
        if ( r[a].fname != r[0].fname || r[a].ftype.find( "binary" ) == std::string::npos || r[a].stride != 3 || r[a].skip != 4 * a )
            return false;
    return true;
}

} // end of namespace

// After a header of 656 bytes the file holds all x, then all y, then all z as 32-bit floats. Each
// axis is read into its own array first and the three are interleaved afterwards.
int32_t FilterIoAvs::read_geom_file()
{
    if ( !this->ready() ) return 255;
    const FilterParam& p = *info->param;
    const std::string path = p.in_dir + "/" + p.geom_file;
    FilterFile file;
    if ( !file.open( path, "rb" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", path.c_str() );
        return 255;
    }
    unsigned char head[656];
    if ( std::fread( head, 1, sizeof head, file.get() ) != sizeof head )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The geometry file %s ends in its header.\n", path.c_str() );
        return 255;
    }
    // The title takes at most 70 bytes and ends at the first NUL, so it needs no terminator in the
    // file.
    const char* title = reinterpret_cast<const char*>( head + 160 );
    info->m_title.assign( title, strnlen( title, 70 ) );
    // The grid sizes are the last three 32-bit words of the header, at bytes 644, 648 and 652.
    // They are copied out because the byte buffer need not be aligned for them.
    int64_t file_nodes = 1;
    for ( int a = 0; a < 3; ++a )
    {
        uint32_t w;
        std::memcpy( &w, head + 644 + 4 * a, 4 );
        if ( info->m_big_endian ) w = __builtin_bswap32( w );
        // The box spans at most the model's nodes, so a product past 64 bits is as many.
        if ( __builtin_mul_overflow( file_nodes, int64_t( static_cast<int32_t>( w ) ), &file_nodes ) )
            file_nodes = std::numeric_limits<int64_t>::max();
    }
    if ( !CoordinatesFor( *info ) ) return 255;
    const int64_t n = info->m_nnodes;
    FilterArray<float> axes[3];
    for ( FilterArray<float>& axis : axes )
        if ( !axis.allocate( n ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(coord) %s.\n", path.c_str() );
            return 255;
        }
    const FieldType type;
    for ( int a = 0; a < 3; ++a )
    {
        const int64_t got = ReadFieldBinary( file.get(), type, 1, n, info->m_big_endian != 0, p.blocksize, axes[a].get() );
        // Axes read before this one count as read: with 100 nodes, a file that ends after 40 y
        // values is reported as 140 of 300.
        if ( got != n ) return Short( path, a * n + got, 3 * n );
    }
    float* xyz = info->m_coords.get();
    for ( int64_t i = 0; i < n; ++i, xyz += 3 )
        for ( int a = 0; a < 3; ++a ) xyz[a] = axes[a][size_t( i )];
    // Node numbers start at 1 and are written only if the id array already has room for them.
    if ( info->m_ids.size() >= static_cast<size_t>( n ) )
        for ( int64_t i = 0; i < n; ++i ) info->m_ids[size_t( i )] = static_cast<int32_t>( i + 1 );
    // The box covers the nodes of the file's own grid: for a header of 10 x 10 x 1 and a model of
    // 250 nodes it is taken from the first 100. A product of zero or less is raised to 1.
    SetBox( *info, std::max<int64_t>( 1, std::min( file_nodes, n ) ) );
    return 0;
}

// Handles three layouts: one interleaved file, irregular files with a value for every node, and
// rectilinear files with one value per grid plane of their axis, which are spread over the grid.
int32_t FilterIoAvs::read_coord_files()
{
    if ( !this->ready() ) return 255;
    const FilterParam& p = *info->param;
    const int64_t n = info->m_nnodes;
    // The range of nspace also guards the indexing below, where the axis number selects a record,
    // a file and an offset into x, y, z.
    if ( p.nspace < 1 || p.nspace > 3 || p.stepf.empty() || p.stepf[0].coord.size() < static_cast<size_t>( p.nspace ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The field header lists no files for its %" PRId64 " coordinates.\n", p.nspace );
        return 255;
    }
    if ( !CoordinatesFor( *info ) ) return 255;
    const std::vector<StepFileRecord>& records = p.stepf[0].coord;
    const bool swap = info->m_big_endian != 0;

    if ( Interleaved( p ) )
    {
        const std::string path = p.in_dir + "/" + records[0].fname;
        FilterFile file;
        if ( !file.open( path, "rb" ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", path.c_str() );
            return 255;
        }
        const int64_t got = ReadFieldBinary( file.get(), FieldType(), 1, 3 * n, swap, p.blocksize, info->m_coords.get() );
        if ( got != 3 * n ) return Short( path, got, 3 * n );
        SetBox( *info, n );
        return 0;
    }

    const bool irregular = p.field.find( "irregular" ) != std::string::npos;
    const int64_t d1 = p.dim1, d2 = p.dim2;
    // The third size follows from the node count: 24 nodes with d1 = 4 and d2 = 3 give 2. A
    // remainder would leave nodes without a place in the grid.
    if ( !irregular && ( d1 < 1 || d2 < 1 || n % ( d1 * d2 ) != 0 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The rectilinear grid of %" PRId64 " x %" PRId64 " does not hold %" PRId64 " nodes.\n",
                         d1, d2, n );
        return 255;
    }
    const int64_t axis_nodes[3] = { d1, d2, irregular ? 1 : n / ( d1 * d2 ) };
    info->m_coord_files.resize( 3 );
    // Every file left open is closed however the reading ends.
    struct CloseAll
    {
        std::vector<FilterFile>& files;
        ~CloseAll()
        {
            for ( FilterFile& f : files ) f.close();
        }
    } close_all{ info->m_coord_files };

    FilterArray<float> values;
    for ( int64_t a = 0; a < p.nspace; ++a )
    {
        const StepFileRecord& r = records[size_t( a )];
        const int64_t count = irregular ? n : axis_nodes[a];
        if ( !values.allocate( count ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(coord) %s.\n", r.fname.c_str() );
            return 255;
        }
        const std::string path = p.in_dir + "/" + r.fname;
        FilterFile& file = info->m_coord_files[size_t( a )];
        // Each coordinate reads its file from the top.
        file.close();
        // For a text file the record's skip counts lines and is used up here; for a binary file it
        // counts bytes and is applied just before the values are read.
        if ( !OpenRecordFile( file, path, r ) ) return 255;
        int64_t got = 0;
        if ( IsTextRecord( r ) )
        {
            FieldTextReader reader( file.get() );
            got = reader.numbers( r.offset, r.stride, count, values.get() );
        }
        else
        {
            FieldType type;
            if ( !CoordinateType( p.data, type ) )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Coordinates of data type %s are not read.\n", p.data.c_str() );
                return 255;
            }
            // If the skip fails, got stays 0 and the shortage is reported below.
            if ( SkipForward( file.get(), r.skip ) )
                got = ReadFieldBinary( file.get(), type, r.stride, count, swap, p.blocksize, values.get() );
        }
        if ( got != count ) return Short( path, got, count );
        if ( r.close == 1 ) file.close();

        // Starts at component a of the first node and advances by whole nodes.
        float* xyz = info->m_coords.get() + a;
        if ( irregular )
            for ( int64_t i = 0; i < n; ++i, xyz += 3 ) *xyz = values[size_t( i )];
        else
            for ( int64_t k = 0; k < axis_nodes[2]; ++k )
                for ( int64_t j = 0; j < d2; ++j )
                    for ( int64_t i = 0; i < d1; ++i, xyz += 3 )
                    {
                        // x runs fastest, so node (i, j, k) has index i + d1 * (j + d2 * k). With
                        // d1 = 4 and d2 = 3, node 17 is (1, 1, 1) and takes value 1 of each axis
                        // file.
                        const int64_t at[3] = { i, j, k };
                        *xyz = values[size_t( at[a] )];
                    }
    }
    // Axes the field does not give lie in its plane.
    for ( int64_t a = p.nspace; a < 3; ++a )
    {
        float* xyz = info->m_coords.get() + a;
        for ( int64_t i = 0; i < n; ++i, xyz += 3 ) *xyz = 0.0f;
    }
    SetBox( *info, n );
    return 0;
}

} // end of namespace filter
} // end of namespace glim
