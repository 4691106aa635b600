#ifndef GLIM_FILTER_AVS_FILTER_IO_AVS_H
#define GLIM_FILTER_AVS_FILTER_IO_AVS_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>

namespace glim
{
namespace filter
{

// The AVS reader of the conversion filter, bound to the model under conversion: its parameter block
// (info->param) names the input, and everything read goes into the model. Every operation returns 0,
// or 255 with a level-0 record; a file that is short, counts that disagree with each other or with
// the model, and node numbers outside the model all fail, never read or write past an array.
class FilterIoAvs
{
public:
    explicit FilterIoAvs( GlimFilterInfo* info ): info( info ) {}
    virtual ~FilterIoAvs() = default;

    FilterIoAvs( const FilterIoAvs& ) = delete;
    FilterIoAvs& operator=( const FilterIoAvs& ) = delete;

    // UCD text series: the `ucd_inp` list in in_dir, a step count, a cycle word ("data_geom" 1,
    // "data" 2, "geom" 3) and a block per step headed "step<number>". Opening the list closes any
    // list opened before; it stays open in m_ucd_inp_file, after the cycle line, until
    // close_ucd_inp_file.
    int32_t read_ucd_inp_file();
    void close_ucd_inp_file();
    // Moves forward in the open list to just after the line holding "step<step>"; 255 when no
    // such line follows.
    int32_t find_ucd_step( int32_t step );
    // The geometry section at the current position of the list.
    int32_t read_ucd_ascii_geom();
    // Passes over a geometry section, whose counts must be those of the model.
    int32_t skip_ucd_ascii_geom();
    // The data section at the current position: the components, and with a step of 0 or more that
    // step's values (element values averaged onto the nodes) and value ranges.
    int32_t read_ucd_ascii_data( int32_t step );

    // UCD binary: one file per step, named by stepFileName. The geometry file is that of start_step.
    int32_t read_ucdbin_geom();
    int32_t read_ucdbin_data( int32_t step );
    // Shrinks the model to the `nelements` elements of type `type` and the `nnodes` nodes listed in
    // m_subvolume_nodes, renumbered through m_nodes_trans. Writes no file.
    int32_t write_ucdbin( int32_t type, int64_t nelements, int64_t nnodes );

    // Input of several element types, converted type by type. The whole geometry is read each time
    // (text list or binary files, as for one type), its node ids renumbered to positions at once.
    // Per type code: its elements, node entries and distinct nodes, and the nodes themselves
    // (ascending positions, type after type) in m_multivolume_nodes.
    int32_t read_elementtypes();
    // The model shrunk to the elements of `type`, their nodes renumbered 1, 2, ... in ascending order.
    int32_t read_unstructure_multi( int32_t type );
    // The values of `step` of the model shrunk to `type`: the whole model's step is read with the
    // geometry's own node count (types share nodes), element values averaged over every element
    // that uses a node, and the rows of the type's nodes kept. The step's ranges are those of the
    // kept rows.
    int32_t read_unstructer_multi_value( int32_t type, int32_t step );

    // Structured AVS field. The header (in_dir/field_file) fills the header fields and the step
    // table of the parameter block and sets the grid's sizes in the model. Counts that are not
    // positive, component numbers outside their table and a grid of more nodes than a 32-bit
    // number holds refuse the header.
    int32_t read_filter_fld();
    // Reads the header again for a model that has been converted (a later per-step load): the
    // parameter block gets its fields and step table back, the model keeps its sizes, which the
    // header must still describe.
    int32_t reread_filter_fld();
    int32_t allocate_step_files();
    // The coordinates of a field: the binary geometry file (geom_file), or the coordinate files of
    // step 0 of the table (interleaved, per axis of a rectilinear grid, or per node of an
    // irregular one). Every coordinate must be there: a short file fails.
    int32_t read_geom_file();
    int32_t read_coord_files();
    // The values of one step: the per-step file of `step` (in_prefix), or the header's value
    // files for step index s, continuing in the files kept open since the last index read.
    // Short files fail; a failure closes the kept files, so the next read starts over.
    int32_t read_variables_per_step( int32_t step );
    int32_t read_variables_3( int32_t s );
    // Closes the value files kept between steps; the next read starts from the top of its files.
    void close_value_files();

    GlimFilterInfo* info; // not owned

private:
    bool ready() const { return info && info->param; }
    int32_t read_field_header( bool set_sizes );
    int32_t set_field_sizes( bool set );
};

// Entries through which a conversion reads UCD input, text list or binary files alike: a `ucd_inp`
// list selects the text readers (unless the model is split by element type), else the binary files
// are read. A list that is not open is opened for the one read and closed after it. The
// parameter block is the model's own (info.param), since the readers write nodesearch and
// mult_element_type back into it.
//
// The geometry and the components of the model: the block of step 1 of the list (the list is then
// rewound), or the binary file of start_step.
int32_t ReadUcdGeometry( GlimFilterInfo& info );
// The values of one step into m_values (m_nnodes x m_nkinds floats) and its value ranges.
int32_t ReadUcdStep( GlimFilterInfo& info, int32_t step );
// True when the model's UCD input is read through the text list.
bool UsesUcdList( const GlimFilterInfo& info );
// The same with the form given: the text list (text) or the binary files.
int32_t ReadUcdGeometry( GlimFilterInfo& info, bool text );
int32_t ReadUcdStep( GlimFilterInfo& info, int32_t step, bool text );

} // end of namespace filter
} // end of namespace glim

#endif
