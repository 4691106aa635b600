#ifndef GLIM_FILTER_DRIVER_MULTI_ELEMENT_UCD_READER_H
#define GLIM_FILTER_DRIVER_MULTI_ELEMENT_UCD_READER_H

#include "filter/chain/InputReader.h"

namespace glim
{
namespace filter
{

// AVS UCD input of several element types ("multi_element_type"), text list or binary files: one
// pass, and one result, per type present. The per-type tables are counted once per conversion; a
// result that is loaded step by step keeps them.
class MultiElementUcdReader : public InputReader
{
public:
    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t countElementTypes( GlimFilterInfo& info, int32_t& count ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;
};

} // end of namespace filter
} // end of namespace glim

#endif
