#include "server/particle/ClockMilliseconds.h"

#include <cstdint>
#include <time.h>

namespace glim
{

double ClockMilliseconds()
{
    timespec ts;
    clock_gettime( CLOCK_MONOTONIC, &ts );
    // 64-bit integer arithmetic: no wrap however long the process runs.
    const int64_t ms = static_cast<int64_t>( ts.tv_sec ) * 1000 + static_cast<int64_t>( ts.tv_nsec ) / 1000000;
    return static_cast<double>( ms );
}

} // end of namespace glim
