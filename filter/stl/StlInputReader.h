#ifndef GLIM_FILTER_STL_STL_INPUT_READER_H
#define GLIM_FILTER_STL_STL_INPUT_READER_H

#include "filter/chain/InputReader.h"

namespace glim
{
namespace filter
{

// STL surfaces, text or binary by input_format, through the conversion's reader interface: the
// facets as triangles, and one constant value per node in every step.
class StlInputReader : public InputReader
{
public:
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;
};

} // end of namespace filter
} // end of namespace glim

#endif
