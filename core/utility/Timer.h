#ifndef QIV_UTILITY_TIMER_H
#define QIV_UTILITY_TIMER_H

#include <cstdint>

namespace qiv
{

// Counter conversion factors, computed once before main from the counter frequency (ticks per second,
// low 32 bits kept), each from the one before.
struct TimerFrequency
{
    uint32_t frequency;
    double secondsPerTick;
    double millisecondsPerTick;
    double microsecondsPerTick;

    static TimerFrequency FromTicksPerSecond( uint64_t ticks_per_second );
};

// Start-up work of this header: a best-effort raise of the process priority, then the conversion
// factors of the monotonic counter.
TimerFrequency InitializeTimer();

// Initialised once per process however many sources include this header.
inline const TimerFrequency TimerStatics = InitializeTimer();

// Wall-clock interval from the monotonic counter.
class Timer
{
public:
    Timer(): m_start( 0 ), m_stop( 0 ) {}

    void start();
    void stop();
    double msec() const;

    // (stop - start) as an unsigned, wrapping difference, in milliseconds.
    static double Milliseconds( uint64_t start, uint64_t stop, double milliseconds_per_tick );

    static uint64_t Counter();

private:
    uint64_t m_start;
    uint64_t m_stop;
};

} // end of namespace qiv

#endif
