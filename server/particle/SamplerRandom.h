#ifndef GLIM_PARTICLE_SAMPLER_RANDOM_H
#define GLIM_PARTICLE_SAMPLER_RANDOM_H

#include "server/cell/Xorshift128.h"

#include <cstdint>

namespace glim
{

// The samplers' own generator for particle counts and acceptance tests: one xorshift128 sequence from
// the published seeds for the life of the process, never reseeded. The points inside cells come from
// the cells' generators, not from this one.
class SamplerRandom
{
public:
    // Advances the shared state (under its lock in the parallel build).
    static uint32_t next();
    // In [0, 1]: the word rounded to float, times 2^-32; 1 exactly when the word rounds up to 2^32.
    static float uniform() { return ToUniform( next() ); }
    // v truncated, plus 1 when its fraction exceeds one uniform draw. Always exactly one draw; a
    // negative or NaN v gives 0.
    static uint64_t stochasticRound( float v ) { return StochasticRound( v, uniform() ); }

    static float ToUniform( uint32_t word ) { return static_cast<float>( word ) * 2.3283064365386963e-10f; }
    static uint64_t StochasticRound( float v, float u );

    // The state the next draw starts from; tests put it back to a fresh sequence.
    static Xorshift128 State();
    static void SetState( const Xorshift128& state );
};

} // end of namespace glim

#endif
