#ifndef GLIM_PARTICLE_SAMPLER_RANDOM_H
#define GLIM_PARTICLE_SAMPLER_RANDOM_H

#include "server/cell/Xorshift128.h"

#include <cstdint>

namespace glim
{

// The samplers' own generator for particle counts and acceptance tests: one xorshift128 sequence from
// the published seeds for the life of the process, never reseeded. The points inside cells come from
// the cells' generators, not from this one.
//
// In the OpenMP build, with thread streams on (the default), a draw made inside a parallel region
// comes from the calling thread's own stream, so that threads do not queue on a lock; with them off
// every draw takes one lock. Stream k starts 2^64 k steps into the published sequence, so no two threads ever
// share seeds or overlap. The draw order of a parallel run depends on the schedule anyway; draws
// outside parallel regions, and every draw of the serial build, follow the published sequence.
class SamplerRandom
{
public:
    static uint32_t next();
    // In [0, 1]: the word rounded to float, times 2^-32; 1 exactly when the word rounds up to 2^32.
    static float uniform() { return ToUniform( next() ); }
    // v truncated, plus 1 when its fraction exceeds one uniform draw. Always exactly one draw; a
    // negative or NaN v gives 0.
    static uint64_t stochasticRound( float v ) { return StochasticRound( v, uniform() ); }

    static float ToUniform( uint32_t word ) { return static_cast<float>( word ) * 2.3283064365386963e-10f; }
    static uint64_t StochasticRound( float v, float u );

    // The state the next draw outside a parallel region starts from; tests put it back to a fresh
    // sequence.
    static Xorshift128 State();
    static void SetState( const Xorshift128& state );

    // On at start in the OpenMP build; tests switch it off to pin the shared sequences. Has no effect
    // in the serial build.
    static void SetThreadStreams( bool on );
    static bool ThreadStreams();

    // With thread streams on and inside a parallel region, the calling thread's own stream for its
    // cells' random points (see CellRandomStream), made at first use from the same jumps as the
    // samplers' streams, so it overlaps none of them; else null, and the cells keep their shared
    // generators. Lives as long as the thread.
    static Xorshift128* CellStream();

    // While one lives on a thread, that thread's draws come from its own stream (as they would inside a
    // parallel region with thread streams on), found once for a whole loop instead of at every draw.
    // Installs nothing where the draws would take the shared sequence: outside parallel regions, with
    // thread streams off, and always in the serial build.
    class StreamScope
    {
    public:
        StreamScope();
        ~StreamScope();
        StreamScope( const StreamScope& ) = delete;
        StreamScope& operator=( const StreamScope& ) = delete;

    private:
        Xorshift128* m_previous;
    };

    // The state 2^exponent steps further along, computed with the generator's linear map.
    static Xorshift128 JumpPowerOfTwo( const Xorshift128& state, unsigned exponent );
};

} // end of namespace glim

#endif
