#ifndef GLIM_PARTICLE_CLOCK_MILLISECONDS_H
#define GLIM_PARTICLE_CLOCK_MILLISECONDS_H

namespace glim
{

// Whole milliseconds of a monotonic wall clock: the process CPU clock would sum all threads' time.
double ClockMilliseconds();

} // end of namespace glim

#endif
