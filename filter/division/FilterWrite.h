#ifndef GLIM_FILTER_DIVISION_FILTER_WRITE_H
#define GLIM_FILTER_DIVISION_FILTER_WRITE_H

#include "filter/division/FilterDivision.h"
#include "filter/division/SubvolumeFileSet.h"
#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
//
// With the parameter block's write_files set (the server never sets it) the same passes also write
// the subvolume files into out_dir: file type 0 (a description, coordinate, connection and value
// files per subvolume), 1 (out_num aggregate data files) or 2 (step-aggregate files), and the
// ".gvi" information file. They appear under their names only when write_gvi_value has written the
// last value ranges; a writer that fails leaves no file of the data set behind.
class FilterWrite
{
public:
    // files false: gather into memory only, whatever the parameter block says (a step read again
    // for the server must not rewrite the data set).
    FilterWrite( GlimFilterInfo* info, FilterDivision* division, bool files = true ):
        info( info ), division( division ), m_may_write( files )
    {
    }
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

    // The subvolume files of file type 0 and their descriptions.
    int32_t write_qivml_xmls( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes );
    int32_t write_qivml_xmls_multi( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes );
    int32_t write_value_file( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset );
    int32_t write_value_components( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset );
    // The information file's header (model box, subvolume counts and boxes from the tree leaves) and,
    // after the last step, its value ranges; both log what they hold whether or not a file is written.
    int32_t write_gvi( const float min[3], const float max[3] );
    // Commits the written data set once its ranges are there.
    int32_t write_gvi_value();
    // Multi-block input: totals, counts, boxes and ranges are merged block by block (the first block
    // starts afresh) and logged and written once, at the last block.
    int32_t write_gvi_multi( const float min[3], const float max[3] );
    int32_t write_gvi_value_multi();

    // File type 1: subvolumes dealt in turn to out_num data files (out_num := m_nvolumes when 0),
    // each file the consecutive range m_vol_num gives it: the range, then every subvolume's
    // connections and coordinates, then per step every subvolume's values.
    int32_t write_geom_aggregate();
    int32_t write_value_per_vol( int32_t step );
    // File type 2: coordinates and connections of every subvolume in two files, the values of each
    // step in one file.
    int32_t write_geom_step_aggregate();
    int32_t write_value_step_aggregate( int32_t step );

    // Subvolume position i is gathered by this process; none is without a division bound to a model.
    bool ownsSubvolume( int64_t i ) const { return division && division->info && info && info->ownsSubvolume( i ); }

    GlimFilterInfo* info;     // not owned
    FilterDivision* division; // not owned

private:
    bool ready() const { return info && info->param; }
    bool writesFiles() const { return m_may_write && info->param->write_files != 0; }
    // False with a level-0 record when the per-subvolume tables do not cover the subvolumes.
    bool subvolumeTables() const;
    // The files of the data set being written; created at the first use.
    SubvolumeFileSet& files();
    // False with a record when the files of this input cannot be written.
    bool filesWritable() const;
    // Grid blocks converted one after the other into the same subvolume files.
    bool multiBlock() const;
    // out_prefix and the printf-style rest of a file name.
    std::string leaf( const char* rest, ... ) const __attribute__( ( format( printf, 2, 3 ) ) );
    // Writes count 4-byte words, byte-swapped under the model's big-endian flag.
    bool writeWords( std::FILE* file, const void* words, size_t count, const std::string& leaf );
    // The slots gathered of every node: those of the chosen component, or every slot.
    bool valueSlots( int32_t nkinds, int64_t component, int64_t& first, int64_t& count ) const;
    // Gathers one subvolume's coordinates into m_gathered_coords and appends its connections to
    // m_subvolume_connect and their count to m_subvolume_nconnect.
    int32_t set_geom( int32_t id, int64_t nelems, int64_t nnodes, uint64_t node_offset, uint64_t elem_offset );
    // The subvolume's coordinates (none when it has no node) and the connections set_geom added last;
    // the aggregate layout puts the connections first.
    bool writeGeometry( std::FILE* coords, const std::string& coords_leaf, std::FILE* connections,
                        const std::string& connections_leaf, int64_t nnodes, bool connections_first = false,
                        int64_t node_offset = 0 );
    // set_node_in_subvolume and set_geom for subvolume i; log_error names the failure.
    int32_t gatherSubvolume( int32_t i, uint64_t node_offset, uint64_t elem_offset );
    // The values of the step of one subvolume, gathered afresh and written to the file.
    int32_t write_value_aggregate( std::FILE* file, int64_t nnodes, uint64_t node_offset );
    // What the information file says of the subvolumes, of one block or merged over the blocks.
    struct GviSummary
    {
        int64_t nnodes = 0;
        int64_t nelements = 0;
        float min[3] = {};
        float max[3] = {};
        std::vector<uint32_t> counts; // node counts, then element counts
        std::vector<float> boxes;     // min x, y, z, max x, y, z per subvolume
    };
    bool gviTree() const;
    bool gviRanges() const;
    GviSummary summary( const float min[3], const float max[3] ) const;
    void logGvi( const GviSummary& s ) const;
    // The information file's header, and its value ranges appended after the last step; then the
    // data set is committed.
    int32_t writeGviHeader( const GviSummary& s );
    int32_t writeGviValues( const float* min, const float* max );
    bool firstBlock() const { return info->m_block <= 0; }
    bool lastBlock() const { return info->m_block >= info->m_nblocks - 1; }
    // False with a record when a file could not be written and closed; the file is closed.
    bool closeFile( std::FILE* file, const std::string& leaf, bool written );

    bool m_may_write;
    std::unique_ptr<SubvolumeFileSet> m_files;
    std::string m_value_leaf; // the file gather_values writes to, for its record
    // Merged over the blocks of one multi-block conversion, from its first block to its last.
    std::unique_ptr<GviSummary> m_merged;
    std::vector<float> m_merged_min, m_merged_max;
    std::vector<int64_t> m_summed_nodes, m_summed_elems; // per subvolume, for the descriptions
};

} // end of namespace filter
} // end of namespace glim

#endif
