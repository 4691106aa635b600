#ifndef GLIM_FILTER_AVS_FIELD_INPUT_READER_H
#define GLIM_FILTER_AVS_FIELD_INPUT_READER_H

#include "filter/chain/InputReader.h"

namespace glim
{
namespace filter
{

// Structured AVS field input: the header gives the grid, its coordinates come from the header's
// coordinate files or the geometry file (a uniform field computes them), and the values of each
// step from a per-step file (in_prefix) or the header's value files, which stay open between the
// steps of a series.
class FieldInputReader : public InputReader
{
public:
    // A per-step load of a converted model reads the header's step table again.
    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    int32_t readGridCoordinates( GlimFilterInfo& info ) override;
    void restart( GlimFilterInfo& info ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;
};

} // end of namespace filter
} // end of namespace glim

#endif
