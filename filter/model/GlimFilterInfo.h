#ifndef GLIM_FILTER_MODEL_GLIM_FILTER_INFO_H
#define GLIM_FILTER_MODEL_GLIM_FILTER_INFO_H

#include "filter/model/ElementType.h"
#include "filter/model/FilterArray.h"
#include "filter/model/FilterFile.h"
#include "filter/model/TreeNode.h"
#include "filter/param/FilterParam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// A component label or unit: 16 characters, blank padded, no terminator.
using ComponentLabel = std::array<char, 16>;

// Fills the label with the text and blanks; false (label untouched) when the text is longer.
bool SetComponentLabel( ComponentLabel& label, const std::string& text );

// First, last and count of the subvolumes of each output file (out_num entries each).
struct VolumeNumbers
{
    FilterArray<int32_t> first;
    FilterArray<int32_t> last;
    FilterArray<int32_t> count;
};

// The converted model in memory: the mesh as read, its division into subvolumes, per-step value
// ranges and what is gathered for the server. Every array is owned here; results are copied deeply,
// never shared. Per-node arrays have m_nnodes entries, per-element m_nelements, per-subvolume
// m_nvolumes, per-kind m_nkinds (the value slots of all components together).
class GlimFilterInfo
{
public:
    const int32_t* m_nodes_per_type = nullptr; // UcdNodesPerType or VtkNodesPerType; not owned
    int8_t m_element_type = 0;
    int64_t m_tree_size = 0;
    FilterArray<TreeNode> m_tree; // leaf of subvolume i: m_tree_size - m_nvolumes + i
    std::string m_path;           // scratch file names of the readers
    std::string m_path2;
    int32_t m_nsteps = 0;
    int32_t m_nvolumes = 0;
    std::string m_title; // UCD binary title
    int32_t m_step_no = 0;
    float m_step_time = 0.0f;
    int64_t m_nnodes = 0;
    int64_t m_nelements = 0;
    int32_t m_elemcoms = 0; // nodes per element of single-type input
    int64_t m_connectsize = 0;
    int32_t m_ncomponents = 0;
    int32_t m_nnodecomponents = 0;
    int32_t m_nelemcomponents = 0;
    int32_t m_nkinds = 0;
    int32_t m_nnodekinds = 0;
    int32_t m_nelemkinds = 0;
    int32_t m_desctype = 0;
    int32_t m_datatype = 0;
    FilterArray<int32_t> m_ids;
    FilterArray<float> m_coords; // x, y, z per node
    FilterArray<int32_t> m_elem_ids;
    FilterArray<int32_t> m_materials;
    FilterArray<int8_t> m_elem_types;
    FilterArray<uint32_t> m_connections; // 1-based node numbers, m_connectsize entries
    FilterArray<uint32_t> m_connections_old;
    FilterArray<uint32_t> m_elem_base; // structured: 1-based lowest corner node of each cell
    // During conversion node-major (node n slot k at n * m_nkinds + k); after gathering the
    // gathered values of one subvolume, m_nvalues of them.
    FilterArray<float> m_values;
    FilterArray<ComponentLabel> m_comp_names;
    FilterArray<ComponentLabel> m_comp_units;
    FilterArray<int32_t> m_veclens;
    FilterArray<int32_t> m_nullflag;
    FilterArray<float> m_nulldata;
    FilterArray<uint32_t> m_elems_per_subvolume;
    FilterArray<uint32_t> m_conns_per_subvolume;
    FilterArray<uint32_t> m_nodes_per_subvolume;
    FilterArray<uint32_t> m_type2_table;
    FilterArray<uint32_t> m_subvolume_num; // per element
    FilterArray<int8_t> m_nodeflag;
    FilterArray<int32_t> m_nodes_trans;
    FilterArray<int32_t> m_node_leaf;
    FilterArray<uint32_t> m_subvolume_nodes; // m_subvolume_nodes_size entries
    FilterArray<uint32_t> m_subvolume_trans; // same length
    FilterArray<uint32_t> m_subvolume_elems; // m_subvolume_elems_size entries
    FilterArray<float> m_gathered_coords;    // m_gathered_ncoords entries
    FilterArray<int32_t> m_gathered_connections; // m_gathered_nconnections entries
    // Per step and slot: entry (step index s, slot k) at s * m_nkinds + k, m_nsteps * m_nkinds in all.
    FilterArray<float> m_value_max;
    FilterArray<float> m_value_min;
    FilterArray<int32_t> mt_nullflag;
    FilterArray<float> mt_nulldata;
    int64_t m_gathered_ncoords = 0;
    int64_t m_gathered_nconnections = 0;
    int32_t mype = 0;
    int32_t numpe = 0;
    int32_t mype_geom = 0;
    int32_t numpe_geom = 0;
    int32_t mype_spare = 0;
    int32_t numpe_spare = 0;
    int32_t mype_div = 0;
    int32_t numpe_div = 0;
    int32_t mpidiv_s = 0;
    int32_t mpidiv_v = 0;
    FilterArray<int32_t> m_node_nelems;     // per node
    FilterArray<int32_t> m_node_elem_start; // per node
    FilterArray<int32_t> m_node_elems;      // m_node_elems_size entries
    int64_t m_node_elems_size = 0;
    VolumeNumbers m_vol_num; // param->out_num entries each
    std::unique_ptr<FilterParam> param;
    int8_t m_big_endian = 0;
    int64_t m_subvolume_nodes_size = 0;
    int64_t m_subvolume_elems_size = 0;
    std::vector<FilterArray<uint32_t>> m_subvolume_elem_lists; // one list per subvolume, or none
    int32_t m_last_step = 0;
    std::array<int32_t, ElementTypeSlots> m_types = {};
    int64_t m_filesize = 0;
    int8_t m_headfoot = 0;
    int8_t m_multi_element = 0;
    int8_t m_ucd_cycle = 0;
    int8_t m_ucdbin = 1;
    std::vector<FilterFile> m_value_files; // one slot per kind, or none
    std::vector<FilterFile> m_coord_files; // three slots, or none
    FilterFile m_ucd_inp_file;
    int32_t m_block = 0;
    int32_t m_nblocks = 0;
    FilterArray<int64_t> m_block_node_offset; // per subvolume
    std::array<float, 3> m_max = {};
    std::array<float, 3> m_min = {};
    // 0-based local node numbers, subvolume after subvolume; unsigned like the volume's connections.
    std::vector<uint32_t> m_subvolume_connect;
    std::vector<uint32_t> m_subvolume_nconnect;
    std::vector<uint32_t> m_subvolume_ids;
    int64_t m_nvalues = 0;
    std::vector<float> m_gathered_values;
    int32_t m_element_type_num = 0;
    std::array<float, 3> m_out_min = {};
    std::array<float, 3> m_out_max = {};
    FilterArray<int32_t> m_elems_per_multivolume; // ElementTypeSlots entries each
    FilterArray<int32_t> m_conns_per_multivolume;
    FilterArray<int32_t> m_nodes_per_multivolume;
    FilterArray<int32_t> m_multivolume_nodes; // sum of m_nodes_per_multivolume entries
    int32_t m_read_count = 0;

    GlimFilterInfo();
    // A deep copy: the copy owns blocks of its own, sized by the source's count fields. Open files
    // and the division's element lists are not carried over.
    GlimFilterInfo( const GlimFilterInfo& other );
    GlimFilterInfo& operator=( const GlimFilterInfo& ) = delete;
    virtual ~GlimFilterInfo();

    // Empties the model for a new conversion pass. The subvolume count, step count, connection size,
    // boxes, per-type counts, the parameter block, the element lists and the files of the UCD list
    // and the multi-block offsets stay.
    int32_t reset();
    // Frees every array, then reset.
    int32_t release();
    // Frees what only the conversion of a model or a step needs; the gathered data, the
    // per-subvolume tables and the value ranges stay.
    int32_t releaseStepWork();

    int64_t totalSubvolumeNodes() const;
    uint64_t ownedSubvolumeNodes() const;
    // The floats of one step for the owned subvolumes.
    int64_t ownedValueCount() const;

    // Subvolume i belongs to this process when numpe_div >= 1 and i mod numpe_div is mype_div.
    bool ownsSubvolume( int64_t i ) const;

    // The value slots gathered of every node, [first, first + count): those of the chosen
    // component, or all nkinds when `component` names none. False when the components' vector
    // lengths are not known.
    bool valueSlots( int32_t nkinds, int64_t component, int64_t& first, int64_t& count ) const;

    int32_t nodesOfType( int64_t type ) const { return NodesPerType( m_nodes_per_type, type ); }

private:
    uint64_t subvolumeNodes( bool owned_only ) const;
};

} // end of namespace filter
} // end of namespace glim

#endif
