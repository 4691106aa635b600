#ifndef GLIM_FILTER_DRIVER_UCD_INPUT_READER_H
#define GLIM_FILTER_DRIVER_UCD_INPUT_READER_H

#include "filter/chain/InputReader.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace glim
{
namespace filter
{

// AVS UCD input, text series through a `ucd_inp` list or one binary file per step. The list is
// opened for each read and closed after it; a later step continues the search where the step read
// before it ended instead of reading the series again from its top.
class UcdInputReader : public InputReader
{
public:
    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    void restart( GlimFilterInfo& info ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;

private:
    // Where the block after the last step read begins, in the list of that path.
    std::string m_path;
    int32_t m_step = 0;
    off_t m_offset = -1;
};

} // end of namespace filter
} // end of namespace glim

#endif
