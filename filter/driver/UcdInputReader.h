#ifndef GLIM_FILTER_DRIVER_UCD_INPUT_READER_H
#define GLIM_FILTER_DRIVER_UCD_INPUT_READER_H

#include "filter/chain/InputReader.h"

namespace glim
{
namespace filter
{

// AVS UCD input, text series through a `ucd_inp` list or one binary file per step. The list stays
// open in the model between the step loads of a driver, so a later step continues the search where
// the earlier one ended instead of reading the series again from its top.
class UcdInputReader : public InputReader
{
public:
    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    void restart( GlimFilterInfo& info ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;
};

} // end of namespace filter
} // end of namespace glim

#endif
