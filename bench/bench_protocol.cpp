// A data reply of 1,000,000 particles packed by the server and parsed by the viewer codec, each
// timed beside a plain memcpy of the same number of bytes in the same iteration, so both see the
// same machine load. Counters: codec and memcpy rates in GB/s and the codec's share of memcpy.
#include "server/protocol/ServerMessage.h"
#include "server/protocol/testing/ViewerCodec.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

const int32_t Particles = 1000000;

struct Particle
{
    std::vector<float> coords;
    std::vector<float> normals;
    std::vector<uint8_t> colors;
    ServerMessage reply;

    Particle(): coords( 3 * Particles ), normals( 3 * Particles ), colors( 3 * Particles )
    {
        for ( size_t i = 0; i < coords.size(); ++i )
        {
            coords[i] = static_cast<float>( i ) * 0.001f;
            normals[i] = static_cast<float>( i % 7 ) - 3.0f;
            colors[i] = static_cast<uint8_t>( i );
        }
        reply.setStatusCode( ServerMessage::GenerateCode );
        reply.setParticles( Particles, coords.data(), normals.data(), colors.data() );
        reply.setMessageSize( static_cast<int32_t>( reply.byteSize() ) );
    }
};

typedef std::chrono::steady_clock Clock;

double Seconds( Clock::time_point a, Clock::time_point b )
{
    return std::chrono::duration<double>( b - a ).count();
}

// Times body, then a memcpy of bytes, per iteration; reports the body's time.
template <typename Body>
void Measure( benchmark::State& state, uint64_t bytes, Body body )
{
    std::vector<unsigned char> from( bytes, 1 );
    std::vector<unsigned char> to( bytes, 0 );
    double codec = 0.0;
    double copy = 0.0;
    for ( auto _ : state )
    {
        const Clock::time_point t0 = Clock::now();
        body();
        const Clock::time_point t1 = Clock::now();
        std::memcpy( to.data(), from.data(), bytes );
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        codec += Seconds( t0, t1 );
        copy += Seconds( t1, t2 );
        state.SetIterationTime( Seconds( t0, t1 ) );
    }
    const double total = static_cast<double>( bytes ) * static_cast<double>( state.iterations() );
    state.SetBytesProcessed( static_cast<int64_t>( total ) );
    state.counters["codec_GBps"] = total / codec / 1e9;
    state.counters["memcpy_GBps"] = total / copy / 1e9;
    state.counters["of_memcpy"] = copy / codec;
}

void EncodeReply( benchmark::State& state )
{
    Particle p;
    const uint64_t size = static_cast<uint64_t>( p.reply.packedSize() );
    std::vector<unsigned char> buffer( size );
    Measure( state, size, [&] {
        benchmark::DoNotOptimize( p.reply.pack( buffer.data(), buffer.size() ) );
        benchmark::ClobberMemory();
    } );
}

// As the server sends it: a fresh buffer of exactly the reply's size every time.
void EncodeReplyIntoNewBuffer( benchmark::State& state )
{
    Particle p;
    Measure( state, static_cast<uint64_t>( p.reply.packedSize() ), [&] {
        qiv::ByteBuffer packed = p.reply.pack();
        benchmark::DoNotOptimize( packed.data() );
        benchmark::ClobberMemory();
    } );
}

void DecodeReply( benchmark::State& state )
{
    Particle p;
    const qiv::ByteBuffer packed = p.reply.pack();
    viewer::Reply reply;
    Measure( state, packed.size(), [&] {
        benchmark::DoNotOptimize( viewer::ParseReply( packed.data(), packed.size(), reply ) );
        benchmark::ClobberMemory();
    } );
    if ( reply.particleCount != Particles ) state.SkipWithError( "the reply did not parse" );
}

} // end of namespace

BENCHMARK( EncodeReply )->UseManualTime()->Unit( benchmark::kMillisecond );
BENCHMARK( EncodeReplyIntoNewBuffer )->UseManualTime()->Unit( benchmark::kMillisecond );
BENCHMARK( DecodeReply )->UseManualTime()->Unit( benchmark::kMillisecond );

BENCHMARK_MAIN();
