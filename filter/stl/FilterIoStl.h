#ifndef GLIM_FILTER_STL_FILTER_IO_STL_H
#define GLIM_FILTER_STL_FILTER_IO_STL_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>

namespace glim
{
namespace filter
{

// The STL reader of the conversion filter, bound to the model under conversion: the file is
// in_dir + "/" + geom_file of the model's parameter block. The facets become triangles with three
// nodes of their own each; nothing is shared between facets. Every operation returns 0, or 255 with
// a level-0 record.
//
// What a read accepts: text keywords may be indented; a facet holds exactly three vertices of three
// finite numbers each; the first "endsolid" ends the data; a binary file holds at least the
// 84 + 50 n bytes its count n asks for. A file with no facet fails, since a model without nodes has
// no box to start from.
class FilterIoStl
{
public:
    explicit FilterIoStl( GlimFilterInfo* info ): info( info ) {}
    virtual ~FilterIoStl() = default;

    FilterIoStl( const FilterIoStl& ) = delete;
    FilterIoStl& operator=( const FilterIoStl& ) = delete;

    // The facets of the text or the binary form into m_coords (9 floats per facet); facet_count is
    // the number of facets read.
    int32_t stl_ascii_read_geom();
    int32_t stl_bin_read_geom();
    // The triangle elements, node ids, box and per-type counts of the facets read.
    int32_t setup_stl_geom();

    GlimFilterInfo* info; // not owned
    int32_t facet_count = 0;

    // Most facets a model can hold: node numbers 1 .. 3n are 32-bit.
    static constexpr int64_t FacetLimit = INT32_MAX / 3;

    // The box of the nodes read so far, widened as they are read, so that setting up the triangles
    // needs no second pass over the coordinates.
    struct Box
    {
        float lo[3] = { 0, 0, 0 };
        float hi[3] = { 0, 0, 0 };
        int64_t nodes = 0;
        // Widens the box by n nodes (x, y, z each); false when a coordinate is not a finite number.
        bool add( const float* xyz, int64_t n );
    };

private:
    bool ready() const { return info && info->param; }
    Box m_box;
};

// The value of every node of STL input in every step: the smallest positive normal float.
float StlNodeValue();

// The conversion's entries for STL input (input_format 2 text, 3 binary), on the model's own
// parameter block. The geometry: the file read and set up as triangles, with the chain's log lines.
int32_t ReadStlGeometry( GlimFilterInfo& info );
// The values of one step: m_values gets one value per node, all StlNodeValue, and the step's range
// slot (step - start_step) that value, when the range arrays hold it.
int32_t ReadStlStep( GlimFilterInfo& info, int32_t step );

} // end of namespace filter
} // end of namespace glim

#endif
