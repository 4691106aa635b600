#include "server/particle/SamplerRandom.h"

#include <atomic>
#include <cstring>
#include <mutex>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace glim
{

namespace
{

// The 128 state bits as four words x, y, z, w; the generator is linear over them (GF(2)).
struct Bits
{
    uint32_t w[4];
};

Bits ToBits( const Xorshift128& s )
{
    static_assert( sizeof( Xorshift128 ) == sizeof( Bits ), "xorshift128 holds four words" );
    Bits b;
    std::memcpy( &b, &s, sizeof( b ) );
    return b;
}

Xorshift128 FromBits( const Bits& b )
{
    Xorshift128 s;
    std::memcpy( static_cast<void*>( &s ), &b, sizeof( b ) );
    return s;
}

// A linear map of the state: column i is the image of state bit i.
struct Map
{
    Bits column[128];

    Bits apply( const Bits& v ) const
    {
        Bits r = { { 0, 0, 0, 0 } };
        for ( int i = 0; i < 128; ++i )
        {
            if ( ( v.w[i / 32] >> ( i % 32 ) ) & 1u )
            {
                for ( int k = 0; k < 4; ++k ) r.w[k] ^= column[i].w[k];
            }
        }
        return r;
    }
};

Map StepMap()
{
    Map m;
    for ( int i = 0; i < 128; ++i )
    {
        Bits e = { { 0, 0, 0, 0 } };
        e.w[i / 32] = 1u << ( i % 32 );
        Xorshift128 s = FromBits( e );
        s.next();
        m.column[i] = ToBits( s );
    }
    return m;
}

Map Squared( const Map& m )
{
    Map r;
    for ( int i = 0; i < 128; ++i ) r.column[i] = m.apply( m.column[i] );
    return r;
}

Xorshift128 s_state;
#ifdef _OPENMP
std::mutex s_lock;
std::atomic<bool> s_thread_streams( true );

// Where the next thread's stream starts; stream 0 is the published sequence itself.
Xorshift128 s_next_stream;
bool s_streams_started = false;

Xorshift128 NewStream()
{
    std::lock_guard<std::mutex> guard( s_lock );
    if ( !s_streams_started )
    {
        s_next_stream = Xorshift128();
        s_streams_started = true;
    }
    static const Map jump = []() {
        Map m = StepMap();
        for ( int e = 0; e < 64; ++e ) m = Squared( m );
        return m;
    }();
    s_next_stream = FromBits( jump.apply( ToBits( s_next_stream ) ) );
    return s_next_stream;
}

struct ThreadStream
{
    ThreadStream(): state( NewStream() ) {}
    Xorshift128 state;
};

Xorshift128& OwnStream()
{
    static thread_local ThreadStream stream;
    return stream.state;
}

bool OnOwnStream() { return s_thread_streams.load( std::memory_order_relaxed ) && omp_in_parallel(); }

// The stream a StreamScope installed on this thread; constant-initialised, so a draw reads it without
// an initialisation check or a call into the OpenMP runtime.
thread_local Xorshift128* t_installed = nullptr;
#endif

} // namespace

Xorshift128 SamplerRandom::JumpPowerOfTwo( const Xorshift128& state, const unsigned exponent )
{
    Map m = StepMap();
    for ( unsigned e = 0; e < exponent; ++e ) m = Squared( m );
    return FromBits( m.apply( ToBits( state ) ) );
}

uint32_t SamplerRandom::next()
{
#ifdef _OPENMP
    if ( Xorshift128* installed = t_installed ) return installed->next();
    if ( OnOwnStream() ) return OwnStream().next();
    std::lock_guard<std::mutex> guard( s_lock );
#endif
    return s_state.next();
}

SamplerRandom::StreamScope::StreamScope()
{
#ifdef _OPENMP
    m_previous = t_installed;
    if ( OnOwnStream() ) t_installed = &OwnStream();
#else
    m_previous = nullptr;
#endif
}

SamplerRandom::StreamScope::~StreamScope()
{
#ifdef _OPENMP
    t_installed = m_previous;
#endif
}

Xorshift128* SamplerRandom::CellStream()
{
#ifdef _OPENMP
    if ( OnOwnStream() )
    {
        static thread_local ThreadStream stream;
        return &stream.state;
    }
#endif
    return nullptr;
}

void SamplerRandom::SetThreadStreams( const bool on )
{
#ifdef _OPENMP
    s_thread_streams.store( on );
#else
    (void)on;
#endif
}

bool SamplerRandom::ThreadStreams()
{
#ifdef _OPENMP
    return s_thread_streams.load();
#else
    return false;
#endif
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
