#ifndef GLIM_FILTER_DIVISION_FILTER_WRITE_H
#define GLIM_FILTER_DIVISION_FILTER_WRITE_H

#include "filter/division/FilterDivision.h"
#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <cstdio>

namespace glim
{
namespace filter
{

// Gathers, for every owned subvolume, what the server needs into the model: the subvolume's node
// coordinates in local node order (m_gathered_coords, the subvolume gathered last), its connections
// as 0-based local node numbers (m_subvolume_connect, every gathered subvolume in turn, with
// m_subvolume_nconnect and m_subvolume_ids), and, per step, its node values (m_gathered_values).
// Local node numbers follow the ascending global order of the subvolume's node list.
//
// Values are gathered component-major: slot after slot, each slot for every node of the subvolume;
// a chosen component gives its own slots only, any other value of `component` every slot.
class FilterWrite
{
public:
    FilterWrite( GlimFilterInfo* info, FilterDivision* division ): info( info ), division( division ) {}
    virtual ~FilterWrite() = default;

    FilterWrite( const FilterWrite& ) = delete;
    FilterWrite& operator=( const FilterWrite& ) = delete;

    // Coordinates and connections of every owned subvolume.
    int32_t write_geom();
    // One subvolume: id is its 1-based number, leaf its tree index; the offsets locate its entries in
    // m_subvolume_nodes and m_subvolume_elems. m_nodes_trans must hold its local numbers.
    int32_t write_geom_per_vol( int32_t id, int32_t nvolumes, int32_t leaf, int64_t nelems, int64_t nnodes,
                                uint64_t node_offset, uint64_t elem_offset );
    // The values of the step (already in m_values, node after node) of every owned subvolume in turn;
    // afterwards m_gathered_values holds those of the last one.
    int32_t write_qivml_step( int32_t step );
    // The values of one subvolume, gathered afresh into m_gathered_values.
    int32_t write_qivml_value( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset );
    // Appends the values of nnodes listed nodes from node_offset to m_gathered_values (and writes each
    // slot's run to the file when one is given). 0, or 255 with a level-0 record.
    int32_t gather_values( std::FILE* file, int32_t nkinds, int64_t component, int64_t nnodes, uint64_t node_offset );

    // The subvolume files and their descriptions; written only when the parameter block's
    // write_files is set, which the server never does.
    int32_t write_qivml_xmls( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes );
    int32_t write_qivml_xmls_multi( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes );
    int32_t write_value_file( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset );
    int32_t write_value_components( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset );
    // The information file's header (model box, subvolume counts and boxes from the tree leaves) and,
    // after the last step, its value ranges; both log what they hold whether or not a file is written.
    int32_t write_gvi( const float min[3], const float max[3] );
    int32_t write_gvi_value();

    // Subvolume position i is gathered by this process; none is without a division bound to a model.
    bool ownsSubvolume( int64_t i ) const { return division && division->info && info && info->ownsSubvolume( i ); }

    GlimFilterInfo* info;     // not owned
    FilterDivision* division; // not owned

private:
    bool ready() const { return info && info->param; }
    bool writesFiles() const { return info->param->write_files != 0; }
    // This build gathers into memory only: asking for files fails rather than writing nothing.
    int32_t filesNotWritten() const;
    // False with a level-0 record when the per-subvolume tables do not cover the subvolumes.
    bool subvolumeTables() const;
};

} // end of namespace filter
} // end of namespace glim

#endif
