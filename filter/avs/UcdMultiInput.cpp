/*
 * Serves UCD input that mixes element types by working on one type at a time. A first step counts
 * elements, connections and nodes per type and keeps the node lists of the types end to end in
 * m_multivolume_nodes. A second step turns the whole geometry into the model of one type, held as
 * a single subvolume. A third reads a step's values for the whole model into a separate
 * GlimFilterInfo and copies out the rows of the type's nodes. That third step relies on the tables
 * of the first, so read_elementtypes has to run before it.
 */
#include "filter/avs/FilterIoAvs.h"
#include "filter/avs/UcdValues.h"
#include "filter/division/SubvolumeCounting.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// Hands the result straight through, so a chain of these joined by || stops at the first failed
// allocation and logs that one name.
bool Allocated( bool ok, const char* name )
{
    if ( !ok ) GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(%s).\n", name );
    return ok;
}

// The whole geometry (and its components) in the form the parameter block names, its node ids
// renumbered to 1-based positions, so that ids other than 1 .. n serve every pass alike.
int32_t ReadWholeGeometry( GlimFilterInfo& info )
{
    FilterParam& param = *info.param;
    const int8_t multi = param.mult_element_type;
    // Clears the counts of an earlier read, since the callers take m_types as the number of
    // elements per type.
    info.m_types.fill( 0 );
    // The list name alone decides between text and binary here. UsesUcdList would answer false for
    // this input, because it also asks for m_multi_element to be 0.
    int32_t result = ReadUcdGeometry( info, !param.ucd_inp.empty() );
    // The reader says whether it met several kinds; the input stays multi-element for its steps.
    param.mult_element_type = multi;
    // Tested after the type flag is put back, so a failed read leaves the parameter block's flag
    // as it was too.
    if ( result != 0 ) return result;
    if ( info.numpe < 1 ) info.numpe = 1;
    if ( param.nodesearch != 0 )
    {
        if ( connect_osrt( &info ) != 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "connect_osrt error.\n" );
            return 255;
        }
        // Cleared after a successful renumbering; on failure the flag stays set.
        param.nodesearch = 0;
    }
    return 0;
}

// The position in m_multivolume_nodes where the nodes of `type` begin.
int64_t TypeNodeOffset( const GlimFilterInfo& info, int32_t type )
{
    // With 5, 0 and 8 nodes for types 0, 1 and 2, type 2 begins at 5 and type 3 at 13; a type
    // without nodes takes no room.
    int64_t offset = 0;
    for ( int32_t t = 0; t < type; ++t ) offset += info.m_nodes_per_multivolume[t];
    return offset;
}

// TypeNodeOffset and the lookups by type index these tables without a check of their own, so this
// must hold first. read_elementtypes allocates the three at ElementTypeSlots entries.
bool HasTypeTables( const GlimFilterInfo& info )
{
    return info.m_elems_per_multivolume.size() >= size_t( ElementTypeSlots ) &&
           info.m_conns_per_multivolume.size() >= size_t( ElementTypeSlots ) &&
           info.m_nodes_per_multivolume.size() >= size_t( ElementTypeSlots );
}

} // namespace

// Fills the tables per type and the joined node list from one read of the geometry. Failures,
// including the reader's own codes, come back as 255.
int32_t FilterIoAvs::read_elementtypes()
{
    if ( !this->ready() ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| [read_elementtypes] read multi ucd binary data start.\n" );
    if ( ReadWholeGeometry( *info ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "[read_elementtypes] read_ucd_ascii_geom error.\n" );
        return 255;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| [read_elementtypes] read multi ucd binary data end.\n" );
    int32_t present = 0;
    int64_t elements = 0;
    for ( int32_t count : info->m_types )
    {
        present += count > 0 ? 1 : 0;
        elements += count;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "||| [read_elementtypes] rank_elems = %" PRId64 ", multi_count=%d \n",
                     elements, present );
    // The tables have an entry for absent types too, so the type number is the index.
    if ( !Allocated( info->m_elems_per_multivolume.allocate( ElementTypeSlots ), "m_elems_per_multivolume" ) ||
         !Allocated( info->m_conns_per_multivolume.allocate( ElementTypeSlots ), "m_conns_per_multivolume" ) ||
         !Allocated( info->m_nodes_per_multivolume.allocate( ElementTypeSlots ), "m_nodes_per_multivolume" ) ||
         !Allocated( realloc_work( std::max<int64_t>( ( info->m_nnodes / 16 ) * 2, 1 ), info ) == 0, "m_subvolume_nodes" ) )
        return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  param->mult_element_type   = %d\n", info->param->mult_element_type );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  prov_len_e = %" PRId64 "\n", elements );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  count_in_elements start.\n" );
    // Where the next type's nodes begin in m_subvolume_nodes. With 5 nodes for the first type
    // present and 8 for the second, it runs 0, 5, 13, which is the same layout that TypeNodeOffset
    // works out later from the table.
    int64_t position = 0;
    for ( int32_t t = 0; t < ElementTypeSlots; ++t )
    {
        // A new count for each type: a type without elements skips count_in_elements, and its
        // table entries then take the starting values of this object rather than the figures of
        // the type before.
        SubvolumeCount count;
        if ( info->m_types[t] > 0 && count_in_elements( t, count, position, info ) != 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "count_in_subvolume error.\n" );
            return 255;
        }
        // The tables hold 32-bit counts, so larger ones are refused before the casts below.
        if ( count.nodes > INT32_MAX || count.connections > INT32_MAX )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Element type %d has too many nodes.\n", t );
            return 255;
        }
        info->m_elems_per_multivolume[t] = static_cast<int32_t>( count.elements );
        info->m_conns_per_multivolume[t] = static_cast<int32_t>( count.connections );
        info->m_nodes_per_multivolume[t] = static_cast<int32_t>( count.nodes );
        GLIM_FILTER_LOG( FilterLogger::Information, "|||   elem_loop : %7d , multivolume_elems : %7" PRId64 "\n", t,
                         count.elements );
        position += count.nodes;
    }
    // The list needs a copy of its own because read_unstructure_multi sets up m_subvolume_nodes
    // anew and counts a single type into it. By now position is the total over the types.
    if ( !Allocated( info->m_multivolume_nodes.allocate( position ), "m_multivolume_nodes" ) ) return 255;
    for ( int64_t i = 0; i < position; ++i )
        info->m_multivolume_nodes[i] = static_cast<int32_t>( info->m_subvolume_nodes[i] );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  count_in_elements ended.\n" );
    return 0;
}

// Leaves info holding the model of one type. The geometry is read again in full, the type's
// elements are counted into subvolume 0, and set_node_in_subvolume and write_ucdbin then work from
// those counts, so the order of the calls matters.
int32_t FilterIoAvs::read_unstructure_multi( int32_t type )
{
    if ( !this->ready() ) return 255;
    if ( type < 0 || type >= ElementTypeSlots )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Unkown element type : %d\n", type );
        return 255;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| read multi ucd binary data start.\n" );
    // Unlike read_elementtypes, this passes the reader's own code on to the caller.
    if ( const int32_t result = ReadWholeGeometry( *info ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "read_ucd_ascii_geom error.\n" );
        return result;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| read multi ucd binary data end.\n" );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  rank_elems = %d\n", info->m_types[type] );
    // One entry is enough, as the whole type is treated as one subvolume.
    if ( !Allocated( info->m_elems_per_subvolume.allocate( 1 ), "m_elems_per_subvolume" ) ||
         !Allocated( info->m_conns_per_subvolume.allocate( 1 ), "m_conns_per_subvolume" ) ||
         !Allocated( info->m_nodes_per_subvolume.allocate( 1 ), "m_nodes_per_subvolume" ) )
        return 255;
    // The division comes first, so the length is even or 1: 100 nodes give 6 * 2 = 12, and fewer
    // than 16 nodes give 0, which is raised to 1.
    const int64_t prov_len = std::max<int64_t>( ( info->m_nnodes / 16 ) * 2, 1 );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  prov_len = %" PRId64 "\n", prov_len );
    if ( !Allocated( realloc_work( prov_len, info ) == 0, "m_subvolume_nodes" ) ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  param->mult_element_type   = %d\n", info->param->mult_element_type );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  prov_len_e = %d\n", info->m_types[type] );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  count_in_elements start [element_type=%d].\n", type );
    SubvolumeCount count;
    if ( info->m_types[type] > 0 && count_in_elements( type, count, 0, info ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "count_in_subvolume error.\n" );
        return 255;
    }
    info->m_elems_per_subvolume[0] = static_cast<uint32_t>( count.elements );
    info->m_conns_per_subvolume[0] = static_cast<uint32_t>( count.connections );
    info->m_nodes_per_subvolume[0] = static_cast<uint32_t>( count.nodes );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||   elem_loop : %7d , subvolume_elems : %7" PRId64 "\n", 0, count.elements );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||  count_in_elements ended.\n" );
    // A type without elements is no error. It ends here with its counts stored and nothing handed
    // to write_ucdbin.
    if ( count.elements == 0 ) return 0;
    if ( set_node_in_subvolume( count.nodes, 0, info ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "set_node_in_subvolume error.\n" );
        return 255;
    }
    if ( this->write_ucdbin( type, count.elements, count.nodes ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "write_ucdbin error.\n" );
        return 255;
    }
    return 0;
}

// Expects info to hold the model of this type, with value and range arrays allocated for the step.
// The values are read for the whole model, because a step's block is not split by type, and are
// then picked out by node.
int32_t FilterIoAvs::read_unstructer_multi_value( int32_t type, int32_t step )
{
    if ( !this->ready() ) return 255;
    if ( type < 0 || type >= ElementTypeSlots || !HasTypeTables( *info ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "read_unstructer_multi_value->read unstructure multi error.[element_type_num=%d]\n",
                         type );
        return 255;
    }
    // The type's nodes are entries offset to offset + kept - 1 of m_multivolume_nodes.
    const int64_t kept = info->m_nodes_per_multivolume[type];
    const int64_t offset = TypeNodeOffset( *info, type );
    GLIM_FILTER_LOG( FilterLogger::Information, "<><> time_step %d start.\n", step );

    // The whole model of this step, read beside the model of the type, which keeps its geometry and
    // the node lists of its subvolumes.
    GlimFilterInfo whole;
    *whole.param = *info->param;
    // The parameters were copied by value above, so ReadWholeGeometry can clear nodesearch in the
    // copy without touching the caller's block.
    whole.m_nodes_per_type = info->m_nodes_per_type;
    whole.m_big_endian = info->m_big_endian;
    whole.m_nsteps = info->m_nsteps;
    if ( ReadWholeGeometry( whole ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "read_unstructer_multi_value->read unstructure multi error.[element_type_num=%d]\n",
                         type );
        return 255;
    }
    // Rows are copied with one stride for both models, so the number of kinds has to agree, and
    // the type's slice must lie inside the node list.
    if ( whole.m_nkinds != info->m_nkinds || offset + kept > static_cast<int64_t>( info->m_multivolume_nodes.size() ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The geometry of step %d differs from the converted one.\n", step );
        return 255;
    }
    // The ids are 0-based rows of the whole model. They are checked before the copy because each
    // is multiplied straight into an offset: with 3 kinds, node 7 starts at float 21.
    for ( int64_t i = 0; i < kept; ++i )
    {
        const int32_t node = info->m_multivolume_nodes[offset + i];
        if ( node < 0 || node >= whole.m_nnodes )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The geometry of step %d differs from the converted one.\n", step );
            return 255;
        }
    }
    const int64_t nkinds = whole.m_nkinds;
    // One range entry per step and kind: 4 steps of 3 kinds need 12.
    const int64_t slots = int64_t( whole.m_nsteps ) * nkinds;
    if ( !Allocated( whole.m_value_max.allocate( slots ) && whole.m_value_min.allocate( slots ), "m_value_min" ) ||
         !Allocated( whole.m_values.allocate( whole.m_nnodes * nkinds ), "values" ) )
        return 255;
    // Element values reach the nodes through these lists, so they must stand before the step is
    // read.
    if ( whole.m_nelemcomponents > 0 && set_element_in_node( &whole ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "set_element_in_node error.\n" );
        return 255;
    }
    if ( const int32_t result = ReadUcdStep( whole, step, !whole.param->ucd_inp.empty() ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "read_ucdbin_data error.\n" );
        return result;
    }

    // Comes after the read, so a step that can't be read fails for an absent type as well.
    if ( info->m_types[type] == 0 ) return 0;
    // The slot is that of info, where the ranges are written, not of the temporary model.
    // UcdStepSlot vouches for m_nnodes rows in m_values, and the copy below writes kept rows, so
    // the two numbers must be equal.
    const int64_t slot = UcdStepSlot( *info, step, info->m_path.c_str() );
    if ( slot < 0 || info->m_nnodes != kept )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The model of element type %d does not hold its %" PRId64 " nodes.\n", type,
                         kept );
        return 255;
    }
    // Geometry alone has no values to keep (and no value blocks to copy from).
    for ( int64_t i = 0; nkinds > 0 && i < kept; ++i )
        std::memcpy( info->m_values.get() + i * nkinds, whole.m_values.get() + info->m_multivolume_nodes[offset + i] * nkinds,
                     sizeof( float ) * static_cast<size_t>( nkinds ) );
    info->m_nelements = info->m_elems_per_multivolume[type];
    // Ranges are worked out from the copied rows, so they span this type's nodes and not those of
    // the whole model.
    if ( nkinds > 0 ) UcdStepRanges( *info, slot );
    return 0;
}

} // end of namespace filter
} // end of namespace glim
