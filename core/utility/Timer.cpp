#include "core/utility/Timer.h"

#include <cerrno>
#include <ctime>
#include <sys/resource.h>

namespace
{

const uint64_t NanosecondsPerSecond = 1000000000ULL;

// Raise the priority to the highest nice level this process may take. Never a real-time class: the
// parallel samplers would starve the machine. Failure changes nothing and is not reported.
void RaisePriority()
{
    const int saved_errno = errno;

    int lowest_nice = -20;
    struct rlimit limit;
    if ( ::getrlimit( RLIMIT_NICE, &limit ) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 40 )
    {
        lowest_nice = 20 - static_cast<int>( limit.rlim_cur );
    }

    errno = 0;
    const int current = ::getpriority( PRIO_PROCESS, 0 );
    if ( errno == 0 && current > -20 )
    {
        // Privileged processes may go below the soft limit; try the top first.
        if ( ::setpriority( PRIO_PROCESS, 0, -20 ) != 0 && lowest_nice < current )
        {
            ::setpriority( PRIO_PROCESS, 0, lowest_nice );
        }
    }

    errno = saved_errno;
}

} // end of namespace

namespace qiv
{

TimerFrequency TimerFrequency::FromTicksPerSecond( uint64_t ticks_per_second )
{
    TimerFrequency f;
    f.frequency = static_cast<uint32_t>( ticks_per_second & 0xFFFFFFFFULL );
    f.secondsPerTick = 1.0 / static_cast<double>( f.frequency );
    f.millisecondsPerTick = f.secondsPerTick * 1000.0;
    f.microsecondsPerTick = f.millisecondsPerTick * 1000.0;
    return f;
}

TimerFrequency InitializeTimer()
{
    RaisePriority();
    return TimerFrequency::FromTicksPerSecond( NanosecondsPerSecond );
}

uint64_t Timer::Counter()
{
    struct timespec now;
    ::clock_gettime( CLOCK_MONOTONIC, &now );
    return static_cast<uint64_t>( now.tv_sec ) * NanosecondsPerSecond + static_cast<uint64_t>( now.tv_nsec );
}

void Timer::start()
{
    m_start = Counter();
}

void Timer::stop()
{
    m_stop = Counter();
}

double Timer::msec() const
{
    return Milliseconds( m_start, m_stop, TimerStatics.millisecondsPerTick );
}

double Timer::Milliseconds( uint64_t start, uint64_t stop, double milliseconds_per_tick )
{
    return static_cast<double>( stop - start ) * milliseconds_per_tick;
}

} // end of namespace qiv
