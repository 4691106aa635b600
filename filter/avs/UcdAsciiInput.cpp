#include "filter/avs/FilterIoAvs.h"
#include "filter/avs/UcdText.h"
#include "filter/avs/UcdValues.h"
#include "filter/log/FilterLogger.h"
#include "filter/model/NodeIdMap.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

struct ElementKind
{
    const char* word;
    int8_t code;
    int32_t nodes;
};

// Matched by substring in this order, so that "hex2" is never taken for "hex".
const ElementKind ElementKinds[] = { { "hex2", 14, 20 }, { "prism2", 13, 15 }, { "pyr2", 12, 13 }, { "tet2", 11, 10 },
                                     { "quad2", 10, 8 }, { "tri2", 9, 6 },     { "line2", 8, 3 },  { "hex", 7, 8 },
                                     { "prism", 6, 6 },  { "pyr", 5, 5 },      { "tet", 4, 4 },    { "quad", 3, 4 },
                                     { "tri", 2, 3 },    { "line", 1, 2 } };

ElementKind KindOf( std::string_view word )
{
    for ( const ElementKind& kind : ElementKinds )
        if ( word.find( kind.word ) != std::string_view::npos ) return kind;
    return { "", 0, 1 };
}

// Cycle words, tested in this order because "data_geom" holds both others.
int8_t CycleOf( std::string_view line )
{
    if ( line.find( "data_geom" ) != std::string_view::npos ) return 1;
    if ( line.find( "data" ) != std::string_view::npos ) return 2;
    if ( line.find( "geom" ) != std::string_view::npos ) return 3;
    return 0;
}

// Bytes from the current position to the end: every line a count promises takes at least two.
int64_t BytesLeft( std::FILE* file )
{
    struct stat status;
    const off_t at = ftello( file );
    if ( at < 0 || fstat( fileno( file ), &status ) != 0 ) return 0;
    return status.st_size > at ? static_cast<int64_t>( status.st_size - at ) : 0;
}

bool LinesFit( std::FILE* file, int64_t lines )
{
    return lines >= 0 && lines <= BytesLeft( file ) / 2;
}

// A count line: the first `n` numbers, each 0 or more.
bool ReadCounts( UcdLines& lines, int64_t* counts, int n, const char* what, const std::string& path )
{
    std::string_view line;
    if ( !lines.next( line ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s ends before the count line of its %s.\n", path.c_str(), what );
        return false;
    }
    UcdWords words( line );
    for ( int i = 0; i < n; ++i )
    {
        if ( !words.integer( counts[i] ) || counts[i] < 0 || counts[i] > INT32_MAX )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The count line of the %s in %s does not hold %d counts of 0 or more.\n",
                             what, path.c_str(), n );
            return false;
        }
    }
    return true;
}

// One component block of a data section: the component line and one label line per component.
struct ComponentBlock
{
    std::vector<int32_t> veclens;
    std::vector<ComponentLabel> names;
    std::vector<ComponentLabel> units;
};

bool ReadComponents( UcdLines& lines, int64_t nvalues, ComponentBlock& block, const char* what,
                     const std::string& path )
{
    std::string_view line;
    int64_t ncomponents = 0;
    if ( !lines.next( line ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s ends before the component line of its %s.\n", path.c_str(), what );
        return false;
    }
    UcdWords words( line );
    int64_t sum = 0;
    bool valid = words.integer( ncomponents ) && ncomponents >= 1 && ncomponents <= nvalues;
    for ( int64_t c = 0; valid && c < ncomponents; ++c )
    {
        int64_t veclen = 0;
        valid = words.integer( veclen ) && veclen >= 1 && veclen <= nvalues;
        sum += veclen;
        if ( valid ) block.veclens.push_back( static_cast<int32_t>( veclen ) );
    }
    // The vector lengths must add up to the values per line, or slots and components disagree.
    if ( !valid || sum != nvalues )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The component line of the %s in %s does not give vector lengths that add up to %" PRId64 ".\n",
                         what, path.c_str(), nvalues );
        return false;
    }
    for ( int64_t c = 0; c < ncomponents; ++c )
    {
        if ( !lines.next( line ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s ends before the labels of its %s.\n", path.c_str(), what );
            return false;
        }
        const size_t comma = line.find( ',' );
        const std::string_view label = line.substr( 0, comma );
        std::string_view unit;
        if ( comma != std::string_view::npos )
        {
            unit = line.substr( comma + 1 );
            unit = unit.substr( 0, unit.find( ',' ) );
        }
        block.names.push_back( UcdLabel( std::string( label ) ) );
        block.units.push_back( UcdLabel( std::string( unit ) ) );
    }
    return true;
}

// `count` value lines: an id, then `nvalues` numbers into values (nvalues per line) when given.
bool ReadValueLines( UcdLines& lines, int64_t count, int64_t nvalues, int32_t* ids, float* values, const char* what,
                     const std::string& path )
{
    std::string_view line;
    for ( int64_t i = 0; i < count; ++i )
    {
        if ( !lines.next( line ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s ends after %" PRId64 " of its %" PRId64 " %s value lines.\n",
                             path.c_str(), i, count, what );
            return false;
        }
        UcdWords words( line );
        int64_t id = 0;
        bool valid = words.integer( id ) && id >= INT32_MIN && id <= INT32_MAX;
        if ( valid && ids ) ids[i] = static_cast<int32_t>( id );
        for ( int64_t k = 0; valid && values && k < nvalues; ++k )
        {
            double v = 0.0;
            valid = words.real( v );
            values[i * nvalues + k] = static_cast<float>( v );
        }
        if ( !valid )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s value line %" PRId64 " of %s does not hold an id and %" PRId64 " values.\n",
                             what, i + 1, path.c_str(), nvalues );
            return false;
        }
    }
    return true;
}

} // end of namespace

int32_t FilterIoAvs::read_ucd_inp_file()
{
    if ( !this->ready() ) return 255;
    FilterParam& param = *info->param;
    info->m_path = param.in_dir + "/" + param.ucd_inp;
    if ( !info->m_ucd_inp_file.open( info->m_path, "rb" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can't open file : %s\n", info->m_path.c_str() );
        return 255;
    }
    std::FILE* file = info->m_ucd_inp_file.get();
    std::setvbuf( file, nullptr, _IOFBF, 1 << 20 );
    param.nstep = 1;
    info->m_ucdbin = 0;
    info->m_ucd_cycle = 0;
    std::string_view line;
    {
        // A list that begins with a cycle word is the header of a binary series, not a step list.
        UcdLines lines( file );
        if ( lines.next( line ) && CycleOf( line ) != 0 )
        {
            info->m_ucd_cycle = CycleOf( line );
            info->m_ucdbin = 1;
        }
    }
    if ( info->m_ucdbin )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Not support ucd-binary by avsinp-file : %s\n", info->m_path.c_str() );
        info->m_ucd_inp_file.close();
        return 255;
    }
    std::rewind( file );
    UcdLines lines( file );
    if ( lines.next( line ) ) param.nstep = std::strtol( std::string( line ).c_str(), nullptr, 10 );
    if ( lines.next( line ) ) info->m_ucd_cycle = CycleOf( line );
    return 0;
}

void FilterIoAvs::close_ucd_inp_file()
{
    if ( info ) info->m_ucd_inp_file.close();
}

int32_t FilterIoAvs::find_ucd_step( int32_t step )
{
    if ( !this->ready() ) return 255;
    if ( !info->m_ucd_inp_file )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can't open file : %s\n", info->m_path.c_str() );
        return 255;
    }
    const std::string key = "step" + std::to_string( step );
    UcdLines lines( info->m_ucd_inp_file.get() );
    std::string_view line;
    while ( lines.next( line ) )
        if ( line.find( key ) != std::string_view::npos ) return 0;
    GLIM_FILTER_LOG( FilterLogger::Error, "The block of step %d is missing in %s.\n", step, info->m_path.c_str() );
    return 255;
}

int32_t FilterIoAvs::read_ucd_ascii_geom()
{
    if ( !this->ready() ) return 255;
    if ( !info->m_ucd_inp_file )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can't open file : %s\n", info->m_path.c_str() );
        return 255;
    }
    FilterParam& param = *info->param;
    const std::string& path = info->m_path;
    std::FILE* file = info->m_ucd_inp_file.get();
    UcdLines lines( file );
    int64_t counts[2] = { 0, 0 };
    if ( !ReadCounts( lines, counts, 2, "geometry", path ) ) return 255;
    const int64_t nnodes = counts[0];
    const int64_t nelements = counts[1];
    if ( nnodes < 1 || !LinesFit( file, nnodes + nelements ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s cannot hold the %" PRId64 " nodes and %" PRId64 " elements it counts.\n",
                         path.c_str(), nnodes, nelements );
        return 255;
    }
    info->m_nnodes = 0;
    info->m_nelements = 0;
    info->m_connectsize = 0;
    info->m_connections.release();
    if ( !info->m_ids.allocate( nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(info->m_ids).\n" );
        return 255;
    }
    if ( !info->m_coords.allocate( nnodes * 3 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_coords).\n" );
        return 255;
    }
    if ( !info->m_elem_ids.allocate( nelements ) || !info->m_materials.allocate( nelements ) ||
         !info->m_elem_types.allocate( nelements ) || !info->m_connections.allocate( nelements * 4 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_connections).\n" );
        return 255;
    }

    std::string_view line;
    int32_t* ids = info->m_ids.get();
    float* coords = info->m_coords.get();
    for ( int64_t i = 0; i < nnodes; ++i )
    {
        if ( !lines.next( line ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s ends after %" PRId64 " of its %" PRId64 " node lines.\n", path.c_str(),
                             i, nnodes );
            return 255;
        }
        UcdWords words( line );
        int64_t id = 0;
        double xyz[3];
        if ( !words.integer( id ) || !words.real( xyz[0] ) || !words.real( xyz[1] ) || !words.real( xyz[2] ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Node line %" PRId64 " of %s does not hold an id and three coordinates.\n",
                             i + 1, path.c_str() );
            return 255;
        }
        // Ids name nodes in the connections; 0 or less would never name one.
        if ( id < 1 || id > INT32_MAX )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Node line %" PRId64 " of %s has the id %" PRId64 ", not a positive id.\n",
                             i + 1, path.c_str(), id );
            return 255;
        }
        ids[i] = static_cast<int32_t>( id );
        for ( int a = 0; a < 3; ++a ) coords[3 * i + a] = static_cast<float>( xyz[a] );
    }
    info->m_nnodes = nnodes;
    for ( int64_t i = 0; i < nnodes; ++i )
    {
        if ( ids[i] != i + 1 )
        {
            param.nodesearch = 1;
            GLIM_FILTER_LOG( FilterLogger::Information, "     mids[%10" PRId64 "]        : %d\n", i, ids[i] );
            GLIM_FILTER_LOG( FilterLogger::Information, "     param->nodesearch : %d\n", param.nodesearch );
            break;
        }
    }
    for ( int a = 0; a < 3; ++a ) info->m_min[a] = info->m_max[a] = coords[a];
    for ( int64_t i = 1; i < nnodes; ++i )
    {
        for ( int a = 0; a < 3; ++a )
        {
            info->m_min[a] = std::min( info->m_min[a], coords[3 * i + a] );
            info->m_max[a] = std::max( info->m_max[a], coords[3 * i + a] );
        }
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| max -> %8.2f, %8.2f, %8.2f\n", info->m_max[0], info->m_max[1],
                     info->m_max[2] );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| min -> %8.2f, %8.2f, %8.2f\n", info->m_min[0], info->m_min[1],
                     info->m_min[2] );

    // Connections hold node ids until they are renumbered; each must be the id of a node.
    NodeIdMap known;
    const bool by_map = param.nodesearch != 0;
    if ( by_map && !known.build( ids, nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_connections).\n" );
        return 255;
    }
    int64_t connectsize = 0;
    for ( int64_t e = 0; e < nelements; ++e )
    {
        if ( !lines.next( line ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s ends after %" PRId64 " of its %" PRId64 " element lines.\n",
                             path.c_str(), e, nelements );
            return 255;
        }
        UcdWords words( line );
        int64_t id = 0, material = 0;
        std::string_view word;
        bool valid = words.integer( id ) && words.integer( material ) && words.word( word ) && id >= INT32_MIN &&
                     id <= INT32_MAX && material >= INT32_MIN && material <= INT32_MAX;
        const ElementKind kind = valid ? KindOf( word ) : ElementKind{ "", 0, 1 };
        if ( valid && static_cast<int64_t>( info->m_connections.size() ) < connectsize + kind.nodes &&
             !info->m_connections.resize( 2 * ( connectsize + kind.nodes ) ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_connections).\n" );
            return 255;
        }
        uint32_t* connections = info->m_connections.get() + connectsize;
        for ( int32_t k = 0; valid && k < kind.nodes; ++k )
        {
            int64_t node = 0;
            valid = words.integer( node );
            if ( !valid ) break;
            if ( node < 1 || ( by_map ? known.find( node ) == 0 : node > nnodes ) )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Element line %" PRId64 " of %s names node %" PRId64
                                 ", which is not in the model.\n", e + 1, path.c_str(), node );
                return 255;
            }
            connections[k] = static_cast<uint32_t>( node );
        }
        if ( !valid )
        {
            GLIM_FILTER_LOG( FilterLogger::Error,
                             "Element line %" PRId64 " of %s does not hold an id, a material, a kind and its nodes.\n",
                             e + 1, path.c_str() );
            return 255;
        }
        info->m_elem_ids[e] = static_cast<int32_t>( id );
        info->m_materials[e] = static_cast<int32_t>( material );
        info->m_elem_types[e] = kind.code;
        ++info->m_types[kind.code];
        connectsize += kind.nodes;
        info->m_element_type = kind.code;
        info->m_elemcoms = kind.nodes;
    }
    info->m_connections.resize( connectsize );
    info->m_connectsize = connectsize;
    info->m_nelements = nelements;
    param.mult_element_type = 0;
    for ( int64_t e = 1; e < nelements; ++e )
        if ( info->m_elem_types[e] != info->m_elem_types[0] ) param.mult_element_type = 1;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| info->m_nelements       : %10" PRId64 "\n", info->m_nelements );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| m_connectsize     : %10" PRId64 "\n", info->m_connectsize );
    UcdLogTypeCounts( *info );
    return 0;
}

int32_t FilterIoAvs::skip_ucd_ascii_geom()
{
    if ( !this->ready() || !info->m_ucd_inp_file ) return 255;
    UcdLines lines( info->m_ucd_inp_file.get() );
    int64_t counts[2] = { 0, 0 };
    if ( !ReadCounts( lines, counts, 2, "geometry", info->m_path ) ) return 255;
    // Every step is read onto the geometry of the model.
    if ( counts[0] != info->m_nnodes || counts[1] != info->m_nelements )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "A geometry of %s has %" PRId64 " nodes and %" PRId64 " elements, the model %" PRId64
                         " and %" PRId64 ".\n",
                         info->m_path.c_str(), counts[0], counts[1], info->m_nnodes, info->m_nelements );
        return 255;
    }
    std::string_view line;
    const int64_t skip = counts[0] + counts[1];
    for ( int64_t i = 0; i < skip; ++i )
    {
        if ( !lines.next( line ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "%s ends inside a geometry.\n", info->m_path.c_str() );
            return 255;
        }
    }
    return 0;
}

int32_t FilterIoAvs::read_ucd_ascii_data( int32_t step )
{
    if ( !this->ready() ) return 255;
    if ( !info->m_ucd_inp_file )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can't open file : %s\n", info->m_path.c_str() );
        return 255;
    }
    const std::string& path = info->m_path;
    UcdLines lines( info->m_ucd_inp_file.get() );
    int64_t counts[2] = { 0, 0 };
    if ( !ReadCounts( lines, counts, 2, "data", path ) ) return 255;
    const int64_t nnodekinds = counts[0];
    const int64_t nelemkinds = counts[1];
    const bool values = step >= 0;
    int64_t slot = 0;
    if ( values )
    {
        // A step is read into the arrays that the geometry's components sized.
        if ( nnodekinds != info->m_nnodekinds || nelemkinds != info->m_nelemkinds )
        {
            GLIM_FILTER_LOG( FilterLogger::Error,
                             "Step %d of %s has %" PRId64 " node and %" PRId64 " element values, the model %d and %d.\n",
                             step, path.c_str(), nnodekinds, nelemkinds, info->m_nnodekinds, info->m_nelemkinds );
            return 255;
        }
        slot = UcdStepSlot( *info, step, path.c_str() );
        if ( slot < 0 ) return 255;
        if ( nelemkinds > 0 && !UcdNodeElementsValid( *info ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The node-to-element lists of the model do not fit it.\n" );
            return 255;
        }
    }
    ComponentBlock node_block, element_block;
    std::vector<float> node_values, element_values;
    if ( nnodekinds > 0 )
    {
        if ( !ReadComponents( lines, nnodekinds, node_block, "node data", path ) ) return 255;
        if ( !info->m_ids.allocate( info->m_nnodes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(info->m_ids).\n" );
            return 255;
        }
        if ( values ) node_values.assign( static_cast<size_t>( info->m_nnodes * nnodekinds ), 0.0f );
        if ( !ReadValueLines( lines, info->m_nnodes, nnodekinds, info->m_ids.get(), values ? node_values.data() : nullptr,
                              "node", path ) )
            return 255;
    }
    if ( nelemkinds > 0 )
    {
        if ( !ReadComponents( lines, nelemkinds, element_block, "element data", path ) ) return 255;
        if ( !info->m_elem_ids.allocate( info->m_nelements ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(fvalues).\n" );
            return 255;
        }
        if ( values ) element_values.assign( static_cast<size_t>( info->m_nelements * nelemkinds ), 0.0f );
        if ( !ReadValueLines( lines, info->m_nelements, nelemkinds, info->m_elem_ids.get(),
                              values ? element_values.data() : nullptr, "element", path ) )
            return 255;
    }

    info->m_nnodekinds = static_cast<int32_t>( nnodekinds );
    info->m_nelemkinds = static_cast<int32_t>( nelemkinds );
    info->m_nkinds = static_cast<int32_t>( nnodekinds + nelemkinds );
    info->m_nnodecomponents = static_cast<int32_t>( node_block.veclens.size() );
    info->m_nelemcomponents = static_cast<int32_t>( element_block.veclens.size() );
    info->m_ncomponents = info->m_nnodecomponents + info->m_nelemcomponents;
    if ( info->m_ncomponents > 0 )
    {
        if ( !info->m_comp_names.allocate( info->m_ncomponents ) || !info->m_comp_units.allocate( info->m_ncomponents ) ||
             !info->m_veclens.allocate( info->m_ncomponents ) || !info->m_nullflag.allocate( info->m_nkinds ) ||
             !info->m_nulldata.allocate( info->m_nkinds ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(fvalues).\n" );
            return 255;
        }
        int32_t c = 0;
        for ( const ComponentBlock* block : { &node_block, &element_block } )
        {
            for ( size_t i = 0; i < block->veclens.size(); ++i, ++c )
            {
                info->m_comp_names[c] = block->names[i];
                info->m_comp_units[c] = block->units[i];
                info->m_veclens[c] = block->veclens[i];
            }
        }
    }
    if ( !values ) return 0;

    const int64_t stride = info->m_nkinds;
    float* rows = info->m_values.get();
    for ( int64_t j = 0; j < info->m_nnodes && nnodekinds > 0; ++j )
        std::memcpy( rows + j * stride, node_values.data() + j * nnodekinds, sizeof( float ) * nnodekinds );
    if ( nelemkinds > 0 )
        UcdAverageOntoNodes( *info, element_values.data(), static_cast<int32_t>( nelemkinds ),
                             static_cast<int32_t>( nnodekinds ) );
    if ( stride > 0 ) UcdStepRanges( *info, slot );
    return 0;
}

} // end of namespace filter
} // end of namespace glim
