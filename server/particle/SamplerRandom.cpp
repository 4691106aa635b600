#include "server/particle/SamplerRandom.h"

#include <mutex>

namespace glim
{

namespace
{

Xorshift128 s_state;
#ifdef _OPENMP
std::mutex s_lock;
#endif

} // namespace

uint32_t SamplerRandom::next()
{
#ifdef _OPENMP
    std::lock_guard<std::mutex> guard( s_lock );
#endif
    return s_state.next();
}

uint64_t SamplerRandom::StochasticRound( const float v, const float u )
{
    // Also false for NaN; the float of 2^64 is the first value no count can hold.
    if ( !( v >= 0.0f ) || !( v < 18446744073709551616.0f ) ) return 0;
    uint64_t n = static_cast<uint64_t>( v );
    if ( v - static_cast<float>( n ) > u ) n = n + 1;
    return n;
}

Xorshift128 SamplerRandom::State()
{
#ifdef _OPENMP
    std::lock_guard<std::mutex> guard( s_lock );
#endif
    return s_state;
}

void SamplerRandom::SetState( const Xorshift128& state )
{
#ifdef _OPENMP
    std::lock_guard<std::mutex> guard( s_lock );
#endif
    s_state = state;
}

} // end of namespace glim
