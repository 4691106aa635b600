#include "filter/avs/FilterIoAvs.h"
#include "filter/avs/UcdBinaryFile.h"
#include "filter/avs/UcdValues.h"
#include "filter/log/FilterLogger.h"
#include "filter/model/NodeIdMap.h"

#include <cinttypes>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

const float SparseNullValue = -1.0e8f;

// Nodes of the element types a binary file may hold; 0 for a code it may not.
int32_t BinaryNodes( int64_t code )
{
    switch ( code )
    {
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 14:
        return UcdNodesPerType[code];
    default:
        return 0;
    }
}

struct Descriptor
{
    ComponentLabel name;
    ComponentLabel unit;
    int32_t veclen = 0;
    int32_t nullflag = 0;
    float nulldata = 0.0f;
};

// One data section: its value layout, descriptors and kind count (0 without components).
struct Section
{
    int32_t ncomponents = 0;
    int32_t layout = 0;
    std::vector<Descriptor> components;
    int64_t nkinds = 0;
};

bool Short( const std::string& path, const char* what )
{
    GLIM_FILTER_LOG( FilterLogger::Error, "%s ends before its %s.\n", path.c_str(), what );
    return false;
}

bool ReadSection( UcdBinaryFile& file, Section& section, const char* what, const std::string& path )
{
    if ( !file.intRecord( section.ncomponents ) ) return Short( path, what );
    if ( section.ncomponents <= 0 ) return true;
    if ( !file.intRecord( section.layout ) ) return Short( path, what );
    if ( section.layout < 1 || section.layout > 4 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The %s of %s has the value layout %d, not 1 to 4.\n", what, path.c_str(),
                         section.layout );
        return false;
    }
    const int64_t size = section.layout <= 2 ? 44 : 36;
    if ( section.ncomponents > file.left() / file.recordBytes( size ) ) return Short( path, what );
    section.components.resize( static_cast<size_t>( section.ncomponents ) );
    for ( Descriptor& d : section.components )
    {
        unsigned char record[44];
        if ( !file.record( record, size ) ) return Short( path, what );
        std::memcpy( d.name.data(), record, 16 );
        std::memcpy( d.unit.data(), record + 16, 16 );
        d.veclen = file.intAt( record + 32 );
        if ( section.layout <= 2 )
        {
            d.nullflag = file.intAt( record + 36 );
            d.nulldata = file.floatAt( record + 40 );
        }
        else
        {
            d.nullflag = 1;
            d.nulldata = SparseNullValue;
        }
        // A file holds at least a byte for every kind it describes (sparse sections may name no entry).
        if ( d.veclen < 1 || d.veclen > INT32_MAX - section.nkinds || section.nkinds + d.veclen > file.size() )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "A component of the %s of %s has the vector length %d.\n", what,
                             path.c_str(), d.veclen );
            return false;
        }
        section.nkinds += d.veclen;
    }
    return true;
}

void LogComponents( const Section& section, const char* prefix_names_only )
{
    if ( section.layout != 1 ) return;
    for ( size_t i = 0; i < section.components.size(); ++i )
    {
        const Descriptor& d = section.components[i];
        if ( prefix_names_only )
        {
            GLIM_FILTER_LOG( FilterLogger::Information, "||||  component_name    : %.16s\n", d.name.data() );
            continue;
        }
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  i  : %2d\n", static_cast<int>( i ) );
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  component_name    : %.16s\n", d.name.data() );
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  unit              : %.16s\n", d.unit.data() );
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  veclen            : %10d\n", d.veclen );
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  null_flag         : %10d\n", d.nullflag );
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  null_data         : %10.5f\n", d.nulldata );
    }
}

// Passes over `count` records of `size` bytes each (markers included).
bool SkipRecords( UcdBinaryFile& file, int64_t count, int64_t size )
{
    if ( count < 0 ) return false;
    if ( size == 0 || count == 0 ) return true;
    return count <= file.left() / size && file.skip( count * size );
}

// Passes over the values of a section of `items` nodes or elements.
bool SkipValues( UcdBinaryFile& file, const Section& section, int64_t items, const char* what, const std::string& path )
{
    if ( section.ncomponents <= 0 ) return true;
    bool ok = true;
    if ( section.layout == 1 || section.layout == 2 )
    {
        const int64_t records = section.layout == 1 ? items : section.nkinds;
        const int64_t length = section.layout == 1 ? section.nkinds : items;
        ok = SkipRecords( file, records, file.recordBytes( 4 * length ) );
    }
    for ( size_t c = 0; ok && section.layout >= 3 && c < section.components.size(); ++c )
    {
        const int64_t v = section.components[c].veclen;
        int32_t m = 0;
        ok = file.intRecord( m ) && m >= 0;
        if ( !ok ) break;
        if ( section.layout == 3 )
            ok = SkipRecords( file, m, file.recordBytes( 4 + 4 * v ) );
        else
            ok = SkipRecords( file, v + 1, file.recordBytes( 4 * int64_t( m ) ) );
    }
    return ok || Short( path, what );
}

// One record of n floats, handed to take(index, value) in order.
template <typename Take>
bool FloatRecord( UcdBinaryFile& file, int64_t n, Take take )
{
    if ( !file.mark() ) return false;
    if ( !file.records( n, 4, [&]( const unsigned char* p, int64_t j ) { take( j, file.floatAt( p ) ); }, false ) )
        return false;
    return file.mark();
}

// Reads the values of a section into rows of `stride` floats, kinds from `first_kind`: items rows of
// the file, those below `rows` kept. `position` turns a sparse entry's id into a row, -1 to skip it.
bool ReadValues( UcdBinaryFile& file, const Section& section, int64_t items, int64_t rows, float* dest, int64_t stride,
                 int64_t first_kind, const std::function<int64_t( int32_t )>& position, const char* what,
                 const std::string& path )
{
    const int64_t nkinds = section.nkinds;
    bool ok = true;
    if ( section.layout == 1 )
    {
        // Records and the buffered bytes are the only bound on what a single file read takes.
        ok = file.records( items, 4 * nkinds, [&]( const unsigned char* p, int64_t j ) {
            if ( j >= rows ) return;
            float* row = dest + j * stride + first_kind;
            for ( int64_t i = 0; i < nkinds; ++i ) row[i] = file.floatAt( p + 4 * i );
        } );
    }
    else if ( section.layout == 2 )
    {
        for ( int64_t k = 0; ok && k < nkinds; ++k )
            ok = FloatRecord( file, items, [&]( int64_t j, float v ) {
                if ( j < rows ) dest[j * stride + first_kind + k] = v;
            } );
    }
    else
    {
        int64_t o = first_kind;
        for ( const Descriptor& d : section.components )
        {
            const int64_t v = d.veclen;
            int32_t m = 0;
            ok = file.intRecord( m ) && m >= 0;
            if ( !ok ) break;
            for ( int64_t j = 0; j < rows; ++j )
                for ( int64_t i = 0; i < v; ++i ) dest[j * stride + o + i] = d.nulldata;
            if ( section.layout == 3 )
            {
                ok = file.records( m, 4 + 4 * v, [&]( const unsigned char* p, int64_t ) {
                    const int64_t j = position( file.intAt( p ) );
                    if ( j < 0 ) return;
                    for ( int64_t i = 0; i < v; ++i ) dest[j * stride + o + i] = file.floatAt( p + 4 + 4 * i );
                } );
            }
            else
            {
                std::vector<int64_t> at;
                ok = m <= file.left() / 4;
                if ( ok ) at.resize( static_cast<size_t>( m ) );
                ok = ok && file.mark() &&
                     file.records(
                         m, 4, [&]( const unsigned char* p, int64_t k ) { at[k] = position( file.intAt( p ) ); }, false ) &&
                     file.mark();
                for ( int64_t i = 0; ok && i < v; ++i )
                    ok = FloatRecord( file, m, [&]( int64_t k, float value ) {
                        if ( at[k] >= 0 ) dest[at[k] * stride + o + i] = value;
                    } );
            }
            if ( !ok ) break;
            o += v;
        }
    }
    return ok || Short( path, what );
}

// Records 1 to 5: keyword, version, title, step number and step time.
bool ReadHeader( UcdBinaryFile& file, GlimFilterInfo& info, const char* prefix, const std::string& path )
{
    char keyword[8] = {};
    char title[71] = {};
    float version = 0.0f;
    int32_t step_no = 0;
    float step_time = 0.0f;
    if ( !file.record( keyword, 7 ) || !file.floatRecord( version ) || !file.record( title, 70 ) ||
         !file.intRecord( step_no ) || !file.floatRecord( step_time ) )
        return Short( path, "header" );
    info.m_title.assign( title, strnlen( title, 70 ) );
    info.m_step_no = step_no;
    info.m_step_time = step_time;
    GLIM_FILTER_LOG( FilterLogger::Information, "%s%-18s: %.7s\n", prefix, "keyword", keyword );
    GLIM_FILTER_LOG( FilterLogger::Information, "%s%-18s: %10.3f\n", prefix, "version", version );
    GLIM_FILTER_LOG( FilterLogger::Information, "%s%-18s: %10d\n", prefix, "step_no", step_no );
    GLIM_FILTER_LOG( FilterLogger::Information, "%s%-18s: %10.3f\n", prefix, "step_time", step_time );
    return true;
}

// The nodes of a file in node layout 1 (one record per node) or four arrays; coordinates go to
// coords when it is given.
bool ReadNodes( UcdBinaryFile& file, bool per_node, int64_t n, int32_t* ids, float* coords, const std::string& path )
{
    bool ok = true;
    if ( per_node )
    {
        ok = file.records( n, 16, [&]( const unsigned char* p, int64_t j ) {
            ids[j] = file.intAt( p );
            if ( coords )
                for ( int a = 0; a < 3; ++a ) coords[3 * j + a] = file.floatAt( p + 4 + 4 * a );
        } );
    }
    else
    {
        ok = file.wordRecord( ids, n, n > 0 ? n : 1 );
        for ( int a = 0; ok && a < 3; ++a )
            ok = FloatRecord( file, n, [&]( int64_t j, float v ) {
                if ( coords ) coords[3 * j + a] = v;
            } );
    }
    return ok || Short( path, "nodes" );
}

// Node ids must be positive; the first that is not its 1-based position sets nodesearch.
bool CheckNodeIds( GlimFilterInfo& info, const int32_t* ids, int64_t n, bool log_position, const std::string& path )
{
    for ( int64_t j = 0; j < n; ++j )
    {
        if ( ids[j] < 1 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Node %" PRId64 " of %s has the id %d, not a positive id.\n", j + 1,
                             path.c_str(), ids[j] );
            return false;
        }
    }
    for ( int64_t j = 0; j < n; ++j )
    {
        if ( ids[j] != j + 1 )
        {
            info.param->nodesearch = 1;
            if ( log_position )
            {
                GLIM_FILTER_LOG( FilterLogger::Information, "     mids[%10" PRId64 "]        : %d\n", j, ids[j] );
                GLIM_FILTER_LOG( FilterLogger::Information, "     param->nodesearch : %d\n", info.param->nodesearch );
            }
            else
                GLIM_FILTER_LOG( FilterLogger::Information, "  param->nodesearch : %d\n", info.param->nodesearch );
            break;
        }
    }
    return true;
}

void NodeBox( GlimFilterInfo& info, const char* format_max, const char* format_min )
{
    const float* c = info.m_coords.get();
    for ( int a = 0; a < 3; ++a ) info.m_min[a] = info.m_max[a] = c[a];
    for ( int64_t j = 1; j < info.m_nnodes; ++j )
    {
        for ( int a = 0; a < 3; ++a )
        {
            info.m_min[a] = std::min( info.m_min[a], c[3 * j + a] );
            info.m_max[a] = std::max( info.m_max[a], c[3 * j + a] );
        }
    }
    GLIM_FILTER_LOG( FilterLogger::Information, format_max, info.m_max[0], info.m_max[1], info.m_max[2] );
    GLIM_FILTER_LOG( FilterLogger::Information, format_min, info.m_min[0], info.m_min[1], info.m_min[2] );
}

bool CheckBlocksize( const FilterParam& param )
{
    if ( param.blocksize > 0 ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "The blocksize %" PRId64 " is not positive.\n", param.blocksize );
    return false;
}

bool FileName( GlimFilterInfo& info, int64_t step )
{
    const std::optional<std::string> name = info.param->stepFileName( step );
    if ( !name )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The step number format (%s) is not accepted.\n", info.param->format.c_str() );
        return false;
    }
    info.m_path = *name;
    return true;
}

} // end of namespace

int32_t FilterIoAvs::read_ucdbin_geom()
{
    if ( !this->ready() ) return 255;
    FilterParam& param = *info->param;
    if ( !CheckBlocksize( param ) || !FileName( *info, param.start_step ) ) return 255;
    const std::string path = info->m_path;
    UcdBinaryFile file;
    file.swap = info->m_big_endian != 0;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| headder           : %10d\n", 0 );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %s\n", "filename", path.c_str() );
    if ( !file.open( path ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s .\n", path.c_str() );
        return 255;
    }
    int32_t first = 0;
    if ( !file.firstWord( first ) ) return Short( path, "header" ), 255;
    file.markers = first == 7;
    info->m_headfoot = file.markers ? 1 : 0;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_headfoot", info->m_headfoot );
    if ( !ReadHeader( file, *info, "|||| ", path ) ) return 255;

    int32_t nnodes = 0;
    if ( !file.intRecord( nnodes ) || !file.intRecord( info->m_desctype ) ) return Short( path, "node count" ), 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nnodes", nnodes );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_desctype", info->m_desctype );
    const bool per_node = info->m_desctype == 1;
    const int64_t node_bytes = per_node ? int64_t( nnodes ) * file.recordBytes( 16 ) : 4 * file.recordBytes( 4 * int64_t( nnodes ) );
    if ( nnodes < 1 || node_bytes > file.left() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s cannot hold the %d nodes it counts.\n", path.c_str(), nnodes );
        return 255;
    }
    info->m_nnodes = 0;
    info->m_nelements = 0;
    info->m_connectsize = 0;
    info->m_connections.release();
    if ( !info->m_coords.allocate( 3 * int64_t( nnodes ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(coords).\n" );
        return 255;
    }
    if ( !info->m_ids.allocate( nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(ids).\n" );
        return 255;
    }
    if ( !ReadNodes( file, per_node, nnodes, info->m_ids.get(), info->m_coords.get(), path ) ) return 255;
    if ( !CheckNodeIds( *info, info->m_ids.get(), nnodes, true, path ) ) return 255;
    info->m_nnodes = nnodes;
    NodeBox( *info, "|||| max -> %8.2f, %8.2f, %8.2f\n", "|||| min -> %8.2f, %8.2f, %8.2f\n" );

    int32_t nelements = 0;
    if ( !file.intRecord( nelements ) ) return Short( path, "element count" ), 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nelements", nelements );
    // Ids, materials and types take 9 bytes per element at the least.
    if ( nelements < 1 || nelements > file.left() / 9 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s cannot hold the %d elements it counts.\n", path.c_str(), nelements );
        return 255;
    }
    if ( !info->m_elem_ids.allocate( nelements ) || !info->m_materials.allocate( nelements ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(elemtypes).\n" );
        return 255;
    }
    if ( !file.wordRecord( info->m_elem_ids.get(), nelements, param.blocksize ) ) return Short( path, "element ids" ), 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| element id read         \n" );
    if ( !file.wordRecord( info->m_materials.get(), nelements, param.blocksize ) )
        return Short( path, "element materials" ), 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| element material read   \n" );
    if ( !info->m_elem_types.allocate( nelements ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(elemtypes).\n" );
        return 255;
    }
    if ( !file.record( info->m_elem_types.get(), nelements ) ) return Short( path, "element types" ), 255;
    const int8_t* types = info->m_elem_types.get();
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "element_type", types[0] );
    param.mult_element_type = 0;
    int64_t connectsize = 0;
    for ( int64_t e = 0; e < nelements; ++e )
    {
        const int32_t nodes = BinaryNodes( types[e] );
        if ( nodes == 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Unkown element type : %d\n", types[e] );
            return 255;
        }
        if ( types[e] != types[0] ) param.mult_element_type = 1;
        connectsize += nodes;
        ++info->m_types[types[e]];
    }
    info->m_element_type = types[0];
    info->m_elemcoms = BinaryNodes( types[0] );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_element_type", info->m_element_type );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_elemcoms", info->m_elemcoms );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nelements", nelements );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10" PRId64 "\n", "m_connectsize", connectsize );
    UcdLogTypeCounts( *info );
    if ( connectsize > file.left() / 4 ) return Short( path, "connections" ), 255;
    if ( !info->m_connections.allocate( connectsize ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(connections).\n" );
        return 255;
    }
    uint32_t* connections = info->m_connections.get();
    if ( !file.wordRecord( connections, connectsize, param.blocksize ) ) return Short( path, "connections" ), 255;
    info->m_nelements = nelements;
    info->m_connectsize = connectsize;

    // Connections name node ids; they become 1-based node positions here.
    NodeIdMap positions;
    const bool search = param.nodesearch != 0;
    if ( search && !positions.build( info->m_ids.get(), nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(connections).\n" );
        return 255;
    }
    for ( int64_t k = 0; k < connectsize; ++k )
    {
        const int32_t id = static_cast<int32_t>( connections[k] );
        const uint32_t at = search ? ( id > 0 ? positions.find( id ) : 0 ) : ( id >= 1 && id <= nnodes ? uint32_t( id ) : 0 );
        if ( at == 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "A connection of %s names node %d, which is not in the model.\n",
                             path.c_str(), id );
            return 255;
        }
        connections[k] = at;
    }
    param.nodesearch = 0;

    Section nodes, elements;
    if ( !ReadSection( file, nodes, "node data", path ) ) return 255;
    info->m_datatype = nodes.layout;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nnodecomponents", nodes.ncomponents );
    if ( nodes.ncomponents > 0 ) GLIM_FILTER_LOG( FilterLogger::Information, "||||  m_datatype        : %10d\n", nodes.layout );
    LogComponents( nodes, nullptr );
    if ( !SkipValues( file, nodes, nnodes, "node data", path ) ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10" PRId64 "\n", "m_nnodekinds", nodes.nkinds );
    if ( !ReadSection( file, elements, "element data", path ) ) return 255;
    if ( elements.ncomponents > 0 ) info->m_datatype = elements.layout;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nelemcomponents", elements.ncomponents );
    if ( elements.ncomponents > 0 )
        GLIM_FILTER_LOG( FilterLogger::Information, "||||  m_datatype        : %10d\n", elements.layout );
    LogComponents( elements, nullptr );
    if ( !SkipValues( file, elements, nelements, "element data", path ) ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10" PRId64 "\n", "m_nelemkinds", elements.nkinds );
    if ( nodes.nkinds + elements.nkinds > INT32_MAX )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s holds more kinds than a model can.\n", path.c_str() );
        return 255;
    }

    info->m_nnodecomponents = std::max( nodes.ncomponents, 0 );
    info->m_nelemcomponents = std::max( elements.ncomponents, 0 );
    info->m_ncomponents = info->m_nnodecomponents + info->m_nelemcomponents;
    info->m_nnodekinds = static_cast<int32_t>( nodes.nkinds );
    info->m_nelemkinds = static_cast<int32_t>( elements.nkinds );
    info->m_nkinds = info->m_nnodekinds + info->m_nelemkinds;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_ncomponents", info->m_ncomponents );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10d\n", "m_nkinds", info->m_nkinds );
    if ( info->m_ncomponents > 0 )
    {
        if ( !info->m_comp_names.allocate( info->m_ncomponents ) || !info->m_comp_units.allocate( info->m_ncomponents ) ||
             !info->m_veclens.allocate( info->m_ncomponents ) || !info->m_nullflag.allocate( info->m_nkinds ) ||
             !info->m_nulldata.allocate( info->m_nkinds ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(%s).\n", "mn_name" );
            return 255;
        }
        int32_t c = 0, kind = 0;
        for ( const Section* section : { &nodes, &elements } )
        {
            for ( const Descriptor& d : section->components )
            {
                info->m_comp_names[c] = d.name;
                info->m_comp_units[c] = d.unit;
                info->m_veclens[c] = d.veclen;
                ++c;
                for ( int32_t i = 0; i < d.veclen; ++i, ++kind )
                {
                    info->m_nullflag[kind] = d.nullflag;
                    info->m_nulldata[kind] = d.nulldata;
                }
            }
        }
    }
    info->m_filesize = file.size();
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| %-18s: %10" PRId64 "\n", "m_filesize", info->m_filesize );
    return 0;
}

int32_t FilterIoAvs::read_ucdbin_data( int32_t step )
{
    if ( !this->ready() ) return 255;
    FilterParam& param = *info->param;
    if ( !FileName( *info, step ) ) return 255;
    const std::string path = info->m_path;
    if ( info->m_nnodes < 1 || info->m_filesize <= 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The values of %s are read before the geometry of the model.\n", path.c_str() );
        return 255;
    }
    const int64_t slot = UcdStepSlot( *info, step, path.c_str() );
    if ( slot < 0 ) return 255;
    if ( info->m_ncomponents < 0 || info->m_nnodekinds < 0 || info->m_nelemkinds < 0 ||
         int64_t( info->m_nnodekinds ) + info->m_nelemkinds != info->m_nkinds ||
         info->m_comp_names.size() < static_cast<uint64_t>( info->m_ncomponents ) ||
         info->m_comp_units.size() < static_cast<uint64_t>( info->m_ncomponents ) ||
         info->m_veclens.size() < static_cast<uint64_t>( info->m_ncomponents ) ||
         info->m_nullflag.size() < static_cast<uint64_t>( info->m_nkinds ) ||
         info->m_nulldata.size() < static_cast<uint64_t>( info->m_nkinds ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The component tables of the model do not fit its %d kinds.\n", info->m_nkinds );
        return 255;
    }
    UcdBinaryFile file;
    file.swap = info->m_big_endian != 0;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10d\n", "header", 0 );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %s\n", "filename", path.c_str() );
    if ( !file.open( path ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", path.c_str() );
        return 255;
    }
    int32_t first = 0;
    if ( !file.firstWord( first ) ) return Short( path, "header" ), 255;
    file.markers = first == 7;
    const int8_t headfoot = file.markers ? 1 : 0;
    const bool per_node = info->m_desctype == 1;
    int64_t geom_size = 0;
    if ( file.size() != info->m_filesize )
    {
        geom_size = 2 * file.recordBytes( 4 ) + 2 * file.recordBytes( 4 * info->m_nelements ) +
                    file.recordBytes( info->m_nelements ) + file.recordBytes( 4 * info->m_connectsize ) + file.recordBytes( 4 ) +
                    ( per_node ? info->m_nnodes * file.recordBytes( 16 ) : 4 * file.recordBytes( 4 * info->m_nnodes ) );
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10d\n", "m_headfoot", info->m_headfoot );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10d\n", "headfoot", headfoot );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10" PRId64 "\n", "f_size", file.size() );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10" PRId64 "\n", "m_filesize", info->m_filesize );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10" PRId64 "\n", "geom_size", geom_size );
    if ( !ReadHeader( file, *info, "|||+ ", path ) ) return 255;

    const bool geometry = step == param.start_step || file.size() == info->m_filesize || headfoot != info->m_headfoot;
    if ( geometry )
    {
        int32_t n = 0, layout = 0;
        if ( !file.intRecord( n ) || !file.intRecord( layout ) ) return Short( path, "node count" ), 255;
        GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10d\n", "nnodes", n );
        GLIM_FILTER_LOG( FilterLogger::Information, "|||+ %-18s: %10d\n", "desc_type", layout );
        // Values are read onto the model's nodes, in the model's node layout.
        if ( n != info->m_nnodes || ( layout == 1 ) != per_node )
        {
            GLIM_FILTER_LOG( FilterLogger::Error,
                             "%s has %d nodes in node layout %d, the model %" PRId64 " in node layout %d.\n", path.c_str(),
                             n, layout, info->m_nnodes, info->m_desctype );
            return 255;
        }
        const bool coords = info->m_coords.size() >= static_cast<uint64_t>( 3 * info->m_nnodes );
        if ( !info->m_ids.allocate( n ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(ids).\n" );
            return 255;
        }
        if ( !ReadNodes( file, per_node, n, info->m_ids.get(), coords ? info->m_coords.get() : nullptr, path ) ) return 255;
        if ( !CheckNodeIds( *info, info->m_ids.get(), n, false, path ) ) return 255;
        if ( coords ) NodeBox( *info, "|||+  max -> %8.2f, %8.2f, %8.2f\n", "|||+  min -> %8.2f, %8.2f, %8.2f\n" );
        int32_t e = 0;
        if ( !file.intRecord( e ) ) return Short( path, "element count" ), 255;
        if ( e != info->m_nelements )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s has %d elements, the model %" PRId64 ".\n", path.c_str(), e,
                             info->m_nelements );
            return 255;
        }
        if ( !file.skip( 2 * file.recordBytes( 4 * int64_t( e ) ) ) ) return Short( path, "element ids" ), 255;
        std::vector<int8_t> types( static_cast<size_t>( e ) );
        if ( !file.record( types.data(), e ) ) return Short( path, "element types" ), 255;
        int64_t connections = 0;
        for ( const int8_t type : types )
        {
            if ( BinaryNodes( type ) == 0 )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Unkown element type : %d\n", type );
                return 255;
            }
            connections += BinaryNodes( type );
        }
        if ( !file.skip( file.recordBytes( 4 * connections ) ) ) return Short( path, "connections" ), 255;
    }

    const int64_t stride = info->m_nkinds;
    float* values = info->m_values.get();
    Section nodes;
    if ( !ReadSection( file, nodes, "node data", path ) ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ ncomponents       : %10d\n", nodes.ncomponents );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ m_nnodes          : %10" PRId64 "\n", info->m_nnodes );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ m_nnodekinds      : %10" PRId64 "\n", nodes.nkinds );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ datatype          : %10d\n", nodes.layout );
    // Each step's components must be those the model was set up with, or slots would move.
    auto same_components = [&]( const Section& section, int32_t first_component, int64_t nkinds ) {
        if ( section.nkinds != nkinds || first_component + int64_t( section.components.size() ) > info->m_ncomponents )
            return false;
        for ( size_t j = 0; j < section.components.size(); ++j )
            if ( info->m_veclens[first_component + j] != section.components[j].veclen ) return false;
        return true;
    };
    auto differ = [&]( const char* what ) {
        GLIM_FILTER_LOG( FilterLogger::Error, "The %s of %s differ from the model's components.\n", what, path.c_str() );
        return 255;
    };
    if ( !same_components( nodes, 0, info->m_nnodekinds ) ) return differ( "node data" );
    auto take_descriptors = [&]( const Section& section, int32_t first_component, int32_t first_kind ) {
        int32_t kind = first_kind;
        for ( int32_t j = 0; j < section.ncomponents; ++j )
        {
            const Descriptor& d = section.components[j];
            info->m_comp_names[first_component + j] = d.name;
            info->m_comp_units[first_component + j] = d.unit;
            for ( int32_t i = 0; i < d.veclen; ++i, ++kind )
            {
                info->m_nullflag[kind] = d.nullflag;
                info->m_nulldata[kind] = d.nulldata;
            }
        }
    };
    if ( nodes.ncomponents > 0 )
    {
        take_descriptors( nodes, 0, 0 );
        LogComponents( nodes, "names" );
        const int64_t nnodes = info->m_nnodes;
        if ( !ReadValues( file, nodes, nnodes, nnodes, values, stride, 0,
                          [nnodes]( int32_t id ) { return id >= 1 && id <= nnodes ? int64_t( id ) - 1 : -1; }, "node data",
                          path ) )
            return 255;
    }

    Section elements;
    if ( !ReadSection( file, elements, "element data", path ) ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ ncomponents       : %10d\n", elements.ncomponents );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ m_nelements       : %10" PRId64 "\n", info->m_nelements );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ m_nelemkinds      : %10" PRId64 "\n", elements.nkinds );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||+ datatype          : %10d\n", elements.layout );
    const int32_t node_components = static_cast<int32_t>( nodes.components.size() );
    if ( !same_components( elements, node_components, info->m_nelemkinds ) ||
         node_components + int64_t( elements.components.size() ) != info->m_ncomponents )
        return differ( "element data" );
    if ( elements.ncomponents > 0 )
    {
        if ( !UcdNodeElementsValid( *info ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The node-to-element lists of the model do not fit it.\n" );
            return 255;
        }
        NodeIdMap element_ids;
        if ( elements.layout >= 3 && ( info->m_elem_ids.size() < static_cast<uint64_t>( info->m_nelements ) ||
                                       !element_ids.build( info->m_elem_ids.get(), info->m_nelements ) ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(values).\n" );
            return 255;
        }
        FilterArray<float> element_values;
        if ( !element_values.allocate( info->m_nelements * info->m_nelemkinds ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(values).\n" );
            return 255;
        }
        take_descriptors( elements, node_components, info->m_nnodekinds );
        // An element id that no element has names no element: its entry is skipped.
        if ( !ReadValues( file, elements, info->m_nelements, info->m_nelements, element_values.get(),
                          info->m_nelemkinds, 0,
                          [&element_ids]( int32_t id ) { return int64_t( element_ids.find( id ) ) - 1; }, "element data",
                          path ) )
            return 255;
        UcdAverageOntoNodes( *info, element_values.get(), info->m_nelemkinds, info->m_nnodekinds );
    }
    if ( stride > 0 ) UcdStepRanges( *info, slot );
    return 0;
}

int32_t FilterIoAvs::write_ucdbin( int32_t type, int64_t nelements, int64_t nnodes )
{
    if ( !this->ready() ) return 255;
    const int32_t* table = info->m_nodes_per_type ? info->m_nodes_per_type : UcdNodesPerType;
    const int64_t old_nodes = info->m_nnodes;
    const int64_t old_elements = info->m_nelements;
    const int32_t per_element = BinaryNodes( type );
    if ( per_element == 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Unkown element type : %d\n", type );
        return 255;
    }
    auto covers = []( size_t size, int64_t n ) { return n <= 0 || size >= static_cast<uint64_t>( n ); };
    if ( nnodes < 1 || nnodes > old_nodes || nelements < 0 || nelements > old_elements ||
         !covers( info->m_subvolume_nodes.size(), nnodes ) || !covers( info->m_nodes_trans.size(), old_nodes ) ||
         !covers( info->m_coords.size(), 3 * old_nodes ) || !covers( info->m_ids.size(), nnodes ) ||
         !covers( info->m_elem_types.size(), old_elements ) || !covers( info->m_materials.size(), old_elements ) ||
         !covers( info->m_elem_ids.size(), nelements ) || !covers( info->m_connections.size(), info->m_connectsize ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The model cannot be shrunk to %" PRId64 " elements and %" PRId64 " nodes.\n",
                         nelements, nnodes );
        return 255;
    }
    if ( !covers( info->m_connections.size(), nelements * NodesPerType( table, type ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The connections of the model cannot hold %" PRId64 " elements of type %d.\n",
                         nelements, type );
        return 255;
    }
    for ( int64_t i = 0; i < nnodes; ++i )
    {
        if ( info->m_subvolume_nodes[i] >= static_cast<uint64_t>( old_nodes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Node %u of the kept nodes is not in the model.\n", info->m_subvolume_nodes[i] );
            return 255;
        }
    }
    // New connections first: they are checked against the old elements before anything changes.
    std::vector<uint32_t> connections;
    std::vector<int32_t> materials;
    int64_t cursor = 0;
    for ( int64_t e = 0; e < old_elements; ++e )
    {
        const int32_t n = NodesPerType( table, info->m_elem_types[e] );
        if ( n <= 0 || cursor + n > info->m_connectsize )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The connections of element %" PRId64 " are not in the model.\n", e + 1 );
            return 255;
        }
        if ( info->m_elem_types[e] == type )
        {
            if ( static_cast<int64_t>( materials.size() ) == nelements )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "The model holds more than %" PRId64 " elements of type %d.\n",
                                 nelements, type );
                return 255;
            }
            materials.push_back( info->m_materials[e] );
            for ( int32_t k = 0; k < n; ++k )
            {
                const uint32_t node = info->m_connections[cursor + k];
                const int32_t local = node >= 1 && node <= old_nodes ? info->m_nodes_trans[node - 1] : 0;
                if ( local < 1 || local > nnodes )
                {
                    GLIM_FILTER_LOG( FilterLogger::Error, "Element %" PRId64 " uses node %u, which is not kept.\n", e + 1,
                                     node );
                    return 255;
                }
                connections.push_back( static_cast<uint32_t>( local ) );
            }
        }
        cursor += n;
    }

    info->m_step_no = -1;
    info->m_nnodes = nnodes;
    std::vector<float> coords( static_cast<size_t>( 3 * nnodes ) );
    for ( int64_t i = 0; i < nnodes; ++i )
        for ( int a = 0; a < 3; ++a ) coords[3 * i + a] = info->m_coords[3 * int64_t( info->m_subvolume_nodes[i] ) + a];
    std::memcpy( info->m_coords.get(), coords.data(), coords.size() * sizeof( float ) );
    for ( int64_t i = 0; i < nnodes; ++i ) info->m_ids[i] = static_cast<int32_t>( i + 1 );
    NodeBox( *info, "|||+  max -> %8.2f, %8.2f, %8.2f\n", "|||+  min -> %8.2f, %8.2f, %8.2f\n" );
    info->m_nelements = nelements;
    for ( int64_t e = 0; e < nelements; ++e )
    {
        info->m_elem_ids[e] = static_cast<int32_t>( e + 1 );
        info->m_materials[e] = e < static_cast<int64_t>( materials.size() ) ? materials[e] : 0;
        info->m_elem_types[e] = static_cast<int8_t>( type );
    }
    info->m_element_type = static_cast<int8_t>( type );
    info->m_elemcoms = per_element;
    const int64_t connectsize = nelements * NodesPerType( table, type );
    connections.resize( static_cast<size_t>( connectsize ), 0 );
    std::memcpy( info->m_connections.get(), connections.data(), connections.size() * sizeof( uint32_t ) );
    info->m_connectsize = connectsize;
    info->m_nnodecomponents = info->m_ncomponents;
    return 0;
}

} // end of namespace filter
} // end of namespace glim
