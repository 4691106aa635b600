/*
 * Keeps a converted model consistent while it is built, copied, emptied between passes and
 * queried. The count fields govern the arrays, so copying takes the counts first and then sizes
 * each block by them. Freeing is layered: releaseStepWork drops working data, reset calls it and
 * also clears counts and results, and release drops a few arrays that reset keeps before calling
 * reset. The size queries share one summing helper, which asks ownsSubvolume when only this
 * process's part is wanted.
 */
#include "filter/model/GlimFilterInfo.h"

#include <algorithm>

namespace glim
{
namespace filter
{

bool SetComponentLabel( ComponentLabel& label, const std::string& text )
{
    // Tested before the fill, so a refused text leaves the old label intact. Exactly 16 characters
    // still fit, since no terminator is stored.
    if ( text.size() > label.size() ) return false;
    // Blanks go in first so that a shorter text leaves no tail of an earlier label: "Pressure"
    // gives 8 letters and 8 blanks, and an empty text gives 16 blanks.
    label.fill( ' ' );
    std::copy( text.begin(), text.end(), label.begin() );
    return true;
}

// The parameter block is created here and reset does not touch it, so it lives through later
// passes. m_nodes_per_type stays null at this point, although a fresh FilterParam already has the
// format AvsInput.
GlimFilterInfo::GlimFilterInfo(): param( std::make_unique<FilterParam>() )
{
    this->reset();
}

// The members are copied by hand, so a new field must be added here as well or the copy keeps its
// initial value.
GlimFilterInfo::GlimFilterInfo( const GlimFilterInfo& other )
{
    this->reset();
    if ( other.param ) param = std::make_unique<FilterParam>( *other.param );
    // The table is chosen from the copied input format, not taken from the source's pointer. With
    // another format, or without a parameter block, it stays null.
    if ( param && param->input_format == FilterParam::AvsInput ) m_nodes_per_type = UcdNodesPerType;
    else if ( param && param->input_format == FilterParam::VtkInput ) m_nodes_per_type = VtkNodesPerType;

    // The counts must be set before the arrays: the copyFrom calls below read this object's own
    // counts, and a count still at 0 would leave its array absent.
    m_element_type = other.m_element_type;
    m_tree_size = other.m_tree_size;
    m_path = other.m_path;
    m_path2 = other.m_path2;
    m_nsteps = other.m_nsteps;
    m_nvolumes = other.m_nvolumes;
    m_title = other.m_title;
    m_step_no = other.m_step_no;
    m_step_time = other.m_step_time;
    m_nnodes = other.m_nnodes;
    m_nelements = other.m_nelements;
    m_elemcoms = other.m_elemcoms;
    m_connectsize = other.m_connectsize;
    m_ncomponents = other.m_ncomponents;
    m_nnodecomponents = other.m_nnodecomponents;
    m_nelemcomponents = other.m_nelemcomponents;
    m_nkinds = other.m_nkinds;
    m_nnodekinds = other.m_nnodekinds;
    m_nelemkinds = other.m_nelemkinds;
    m_desctype = other.m_desctype;
    m_datatype = other.m_datatype;
    m_gathered_ncoords = other.m_gathered_ncoords;
    m_gathered_nconnections = other.m_gathered_nconnections;
    mype = other.mype;
    numpe = other.numpe;
    mype_geom = other.mype_geom;
    numpe_geom = other.numpe_geom;
    mype_spare = other.mype_spare;
    numpe_spare = other.numpe_spare;
    mype_div = other.mype_div;
    numpe_div = other.numpe_div;
    mpidiv_s = other.mpidiv_s;
    mpidiv_v = other.mpidiv_v;
    m_big_endian = other.m_big_endian;
    m_subvolume_nodes_size = other.m_subvolume_nodes_size;
    m_subvolume_elems_size = other.m_subvolume_elems_size;
    m_node_elems_size = other.m_node_elems_size;
    m_last_step = other.m_last_step;
    m_types = other.m_types;
    m_filesize = other.m_filesize;
    m_headfoot = other.m_headfoot;
    m_multi_element = other.m_multi_element;
    m_ucd_cycle = other.m_ucd_cycle;
    m_ucdbin = other.m_ucdbin;
    m_block = other.m_block;
    m_nblocks = other.m_nblocks;
    m_max = other.m_max;
    m_min = other.m_min;
    m_out_min = other.m_out_min;
    m_out_max = other.m_out_max;
    m_element_type_num = other.m_element_type_num;
    m_nvalues = other.m_nvalues;

    // Each block is sized by its count field; a failed allocation leaves that array absent.
    const int64_t nnodes = m_nnodes;
    const int64_t nelements = m_nelements;
    const int64_t nvolumes = m_nvolumes;
    // Widened before multiplying, because the product can pass 32 bits: 100000 steps of 30000
    // slots make 3000000000 entries.
    const int64_t per_step = static_cast<int64_t>( m_nsteps ) * m_nkinds;
    // Where the source block is shorter than the count, copyFrom fills the rest with zeros: 8
    // entries under a count of 10 become 10 with two zeros at the end. An absent source stays
    // absent whatever the count says.
    m_tree.copyFrom( other.m_tree, m_tree_size );
    m_ids.copyFrom( other.m_ids, nnodes );
    m_coords.copyFrom( other.m_coords, nnodes * 3 );
    m_elem_ids.copyFrom( other.m_elem_ids, nelements );
    m_materials.copyFrom( other.m_materials, nelements );
    m_elem_types.copyFrom( other.m_elem_types, nelements );
    m_connections.copyFrom( other.m_connections, m_connectsize );
    m_elem_base.copyFrom( other.m_elem_base, nelements );
    m_values.copyFrom( other.m_values, m_nvalues );
    m_comp_names.copyFrom( other.m_comp_names, m_ncomponents );
    m_comp_units.copyFrom( other.m_comp_units, m_ncomponents );
    m_veclens.copyFrom( other.m_veclens, m_ncomponents );
    m_nullflag.copyFrom( other.m_nullflag, m_nkinds );
    m_nulldata.copyFrom( other.m_nulldata, m_nkinds );
    m_elems_per_subvolume.copyFrom( other.m_elems_per_subvolume, nvolumes );
    m_conns_per_subvolume.copyFrom( other.m_conns_per_subvolume, nvolumes );
    m_nodes_per_subvolume.copyFrom( other.m_nodes_per_subvolume, nvolumes );
    m_type2_table.copyFrom( other.m_type2_table, nvolumes );
    m_subvolume_num.copyFrom( other.m_subvolume_num, nelements );
    m_nodeflag.copyFrom( other.m_nodeflag, nnodes );
    m_nodes_trans.copyFrom( other.m_nodes_trans, nnodes );
    m_node_leaf.copyFrom( other.m_node_leaf, nnodes );
    m_subvolume_nodes.copyFrom( other.m_subvolume_nodes, m_subvolume_nodes_size );
    m_subvolume_trans.copyFrom( other.m_subvolume_trans, m_subvolume_nodes_size );
    m_subvolume_elems.copyFrom( other.m_subvolume_elems, m_subvolume_elems_size );
    m_gathered_coords.copyFrom( other.m_gathered_coords, m_gathered_ncoords );
    m_gathered_connections.copyFrom( other.m_gathered_connections, m_gathered_nconnections );
    m_value_max.copyFrom( other.m_value_max, per_step );
    m_value_min.copyFrom( other.m_value_min, per_step );
    mt_nullflag.copyFrom( other.mt_nullflag, per_step );
    mt_nulldata.copyFrom( other.mt_nulldata, per_step );
    m_node_nelems.copyFrom( other.m_node_nelems, nnodes );
    m_node_elem_start.copyFrom( other.m_node_elem_start, nnodes );
    m_node_elems.copyFrom( other.m_node_elems, m_node_elems_size );
    // Read from the copied parameter block. Without one the count is 0, which leaves all three
    // arrays absent.
    const int64_t out_num = param ? param->out_num : 0;
    m_vol_num.first.copyFrom( other.m_vol_num.first, out_num );
    m_vol_num.last.copyFrom( other.m_vol_num.last, out_num );
    m_vol_num.count.copyFrom( other.m_vol_num.count, out_num );
    m_block_node_offset.copyFrom( other.m_block_node_offset, nvolumes );
    m_elems_per_multivolume.copyFrom( other.m_elems_per_multivolume, ElementTypeSlots );
    m_conns_per_multivolume.copyFrom( other.m_conns_per_multivolume, ElementTypeSlots );
    m_nodes_per_multivolume.copyFrom( other.m_nodes_per_multivolume, ElementTypeSlots );
    // This array has no count field, so its length is rebuilt from the per-type counts, with a
    // negative one taken as 0: 4, -1 and 6 give 10. The source's table is summed, so the length
    // stays right even if copying that table failed.
    int64_t multivolume_nodes = 0;
    for ( size_t t = 0; t < other.m_nodes_per_multivolume.size(); ++t )
        multivolume_nodes += std::max( other.m_nodes_per_multivolume[t], 0 );
    m_multivolume_nodes.copyFrom( other.m_multivolume_nodes, multivolume_nodes );

    // Vectors carry their own lengths and need no count. Unlike the blocks above, they throw
    // std::bad_alloc when memory runs out.
    m_subvolume_connect = other.m_subvolume_connect;
    m_subvolume_nconnect = other.m_subvolume_nconnect;
    m_subvolume_ids = other.m_subvolume_ids;
    m_gathered_values = other.m_gathered_values;
}

GlimFilterInfo::~GlimFilterInfo()
{
    this->release();
}

int32_t GlimFilterInfo::reset()
{
    // Tree size and tree go together, since a leaf's index is computed from m_tree_size;
    // m_nvolumes, the other part of that sum, is kept.
    m_tree_size = 0;
    m_tree.release();
    m_step_no = 0;
    m_step_time = 0.0f;
    m_nnodes = 0;
    m_nelements = 0;
    m_elemcoms = 0;
    m_ncomponents = 0;
    m_nnodecomponents = 0;
    m_nelemcomponents = 0;
    m_nkinds = 0;
    m_nnodekinds = 0;
    m_nelemkinds = 0;
    m_desctype = 0;
    m_datatype = 0;
    // Arrays are freed, not only forgotten: a pass that starts over on a used model must not leak.
    this->releaseStepWork();
    m_elem_ids.release();
    m_materials.release();
    m_elem_types.release();
    m_values.release();
    m_comp_names.release();
    m_comp_units.release();
    m_veclens.release();
    m_nullflag.release();
    m_nulldata.release();
    m_elems_per_subvolume.release();
    m_conns_per_subvolume.release();
    m_nodes_per_subvolume.release();
    m_subvolume_nodes.release();
    m_gathered_coords.release();
    m_value_max.release();
    m_value_min.release();
    m_gathered_ncoords = 0;
    m_gathered_nconnections = 0;
    m_node_nelems.release();
    m_node_elem_start.release();
    m_node_elems.release();
    m_node_elems_size = 0;
    m_subvolume_nodes_size = 0;
    m_subvolume_elems_size = 0;
    m_last_step = 0;
    m_filesize = 0;
    m_headfoot = 0;
    // Destroying the slots closes the files they hold.
    m_value_files.clear();
    m_block = 0;
    m_nblocks = 0;
    m_nvalues = 0;
    m_element_type_num = 0;
    m_elems_per_multivolume.release();
    m_conns_per_multivolume.release();
    m_nodes_per_multivolume.release();
    m_multivolume_nodes.release();
    m_read_count = 0;
    // Goes back to 1, its initial value, not to 0 like its neighbours.
    m_ucdbin = 1;
    // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
    std::vector<uint32_t>().swap( m_subvolume_connect );
    std::vector<uint32_t>().swap( m_subvolume_nconnect );
    std::vector<uint32_t>().swap( m_subvolume_ids );
    return 0;
}

// The arrays named here survive a plain reset, so this is the call that drops them between passes.
// The parameter block stays even now.
int32_t GlimFilterInfo::release()
{
    m_subvolume_elem_lists.clear();
    m_vol_num.first.release();
    m_vol_num.last.release();
    m_vol_num.count.release();
    m_block_node_offset.release();
    return this->reset();
}

// Only storage goes; the counts keep their values. Afterwards m_nnodes may be positive while m_ids
// and m_coords are absent, so test the array itself before indexing it.
int32_t GlimFilterInfo::releaseStepWork()
{
    m_coord_files.clear();
    m_node_leaf.release();
    m_ids.release();
    m_coords.release();
    m_connections.release();
    m_connections_old.release();
    m_elem_base.release();
    mt_nullflag.release();
    mt_nulldata.release();
    m_subvolume_num.release();
    m_nodeflag.release();
    m_nodes_trans.release();
    m_type2_table.release();
    m_gathered_connections.release();
    m_subvolume_trans.release();
    m_subvolume_elems.release();
    return 0;
}

// The first slot is the sum of the vector lengths before the component: with lengths 1, 3, 1,
// component 1 gives first 1 and count 3. A component of -1, or one past the last, gives first 0
// and all nkinds slots.
bool GlimFilterInfo::valueSlots( int32_t nkinds, int64_t component, int64_t& first, int64_t& count ) const
{
    first = 0;
    count = nkinds;
    if ( component < 0 || component >= m_ncomponents ) return true;
    // A short or absent length table would be read past its end below. On this false, first and
    // count already hold the all-slots answer and should not be used.
    if ( m_veclens.size() < static_cast<size_t>( m_ncomponents ) ) return false;
    for ( int64_t c = 0; c < component; ++c ) first += m_veclens[c];
    count = m_veclens[component];
    return true;
}

bool GlimFilterInfo::ownsSubvolume( int64_t i ) const
{
    // Subvolumes are dealt out in turn: with numpe_div 4, process 1 owns 1, 5, 9 and so on.
    // Testing numpe_div first also prevents a division by zero.
    return numpe_div >= 1 && i % numpe_div == mype_div;
}

// With node counts 10, 20, 30, 40, numpe_div 2 and mype_div 1, the owned sum is 20 + 40 = 60 and
// the full sum 100. The sum is 64 bits wide because the 32-bit entries can exceed their own range
// together.
uint64_t GlimFilterInfo::subvolumeNodes( bool owned_only ) const
{
    // The table may be shorter than the count says; only what it holds is summed.
    const size_t n = std::min( m_nodes_per_subvolume.size(), static_cast<size_t>( std::max( m_nvolumes, 0 ) ) );
    uint64_t total = 0;
    for ( size_t i = 0; i < n; ++i )
        if ( !owned_only || this->ownsSubvolume( static_cast<int64_t>( i ) ) ) total += m_nodes_per_subvolume[i];
    return total;
}

int64_t GlimFilterInfo::totalSubvolumeNodes() const
{
    return static_cast<int64_t>( this->subvolumeNodes( false ) );
}

uint64_t GlimFilterInfo::ownedSubvolumeNodes() const
{
    return this->subvolumeNodes( true );
}

int64_t GlimFilterInfo::ownedValueCount() const
{
    // The choice depends on mype, while ownership depends on mype_div: process 0 counts every
    // subvolume, the others only their own. With 100 nodes in all, 60 owned and 3 slots, that is
    // 300 values on process 0 and 180 elsewhere.
    const int64_t nodes = mype != 0 ? static_cast<int64_t>( this->ownedSubvolumeNodes() ) : this->totalSubvolumeNodes();
    // Without value slots the plain node count is returned, not 0.
    return m_nkinds > 0 ? nodes * m_nkinds : nodes;
}

} // end of namespace filter
} // end of namespace glim
