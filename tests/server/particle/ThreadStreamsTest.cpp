#include "server/cell/CellBase.h"
#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "server/particle/SamplerRandom.h"
#include "tests/server/particle/ParticleTestFixture.h"
#include "tests/server/particle/SharedGenerators.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

using glim::SamplerRandom;
using glim::Xorshift128;

namespace
{

enum Kind
{
    Uniform,
    Metropolis,
    Rejection
};

// Particles of one sampler over a small tetrahedral grid, on four threads in the OpenMP build.
uint64_t SampleGrid( const Kind kind )
{
    glim::UnstructuredVolumeObject volume;
    particle_test::TetraGrid( volume, 3 );
    auto synthesizer = particle_test::MakeSynthesizer();
    const qiv::Camera camera = particle_test::Camera512();
    const CropRegion crop;
    const glim::TransferFunction tf = particle_test::Ramp();
#ifdef _OPENMP
    const int threads = omp_get_max_threads();
    omp_set_num_threads( 4 );
#endif
    std::unique_ptr<glim::PointObject> sampler;
    if ( kind == Uniform )
    {
        sampler.reset( new glim::CellByCellUniformSampling( &camera, &volume, 1, 1.0f, tf, synthesizer.get(), crop, 1.0f,
                                                            false ) );
    }
    else if ( kind == Metropolis )
    {
        sampler.reset( new glim::CellByCellMetropolisSampling( &camera, &volume, 1, 1.0f, tf, synthesizer.get(), crop,
                                                               1.0f, false ) );
    }
    else
    {
        sampler.reset( new glim::CellByCellRejectionSampling( &camera, &volume, 1, 1.0f, tf, synthesizer.get(), crop,
                                                              1.0f, false ) );
    }
#ifdef _OPENMP
    omp_set_num_threads( threads );
#endif
    return sampler->numberOfVertices();
}

bool SharedCellGeneratorMoved( const Kind kind )
{
    const Xorshift128 before = glim::CellBase<float>::RandomGenerator();
    EXPECT_GT( SampleGrid( kind ), 100u ) << kind;
    Xorshift128 a = before;
    Xorshift128 b = glim::CellBase<float>::RandomGenerator();
    return a.next() != b.next() || a.next() != b.next();
}

} // namespace

// The OpenMP build takes every cell point from the threads' own streams by default, and the shared
// generator again once pinned; the serial build always draws the shared sequence.
TEST( ThreadStreams, SamplersDrawCellPointsFromThreadStreamsByDefault )
{
    // Rejection sampling runs on one thread for now, outside any stream.
    for ( const Kind kind : { Uniform, Metropolis } )
    {
#ifdef _OPENMP
        EXPECT_FALSE( SharedCellGeneratorMoved( kind ) ) << kind;
        particle_test::SharedGenerators pinned;
        EXPECT_TRUE( SharedCellGeneratorMoved( kind ) ) << kind;
#else
        EXPECT_TRUE( SharedCellGeneratorMoved( kind ) ) << kind;
#endif
    }
}

#ifdef _OPENMP
// Four consecutive words are the generator's whole state: a window shared by two sequences would mean
// they overlap from there on.
TEST( ThreadStreams, CellAndSamplerStreamsOfThreadsNeverOverlap )
{
    const int nthreads = 4;
    const int nwords = 1 << 15;
    std::vector<std::vector<uint32_t>> words( 2 * nthreads + 1 );
    std::vector<Xorshift128*> cell_streams( nthreads, nullptr );
    std::vector<Xorshift128*> again( nthreads, nullptr );
#pragma omp parallel num_threads( nthreads )
    {
        const int t = omp_get_thread_num();
        cell_streams[t] = SamplerRandom::CellStream();
        again[t] = SamplerRandom::CellStream();
        if ( cell_streams[t] )
        {
            Xorshift128 copy = *cell_streams[t];
            for ( int i = 0; i < nwords; ++i ) words[2 * t].push_back( copy.next() );
        }
        for ( int i = 0; i < nwords; ++i ) words[2 * t + 1].push_back( SamplerRandom::next() );
    }
    EXPECT_EQ( nullptr, SamplerRandom::CellStream() ) << "outside a parallel region";
    std::set<Xorshift128*> distinct;
    for ( int t = 0; t < nthreads; ++t )
    {
        ASSERT_NE( nullptr, cell_streams[t] );
        // A thread keeps its stream from one region to the next.
        EXPECT_EQ( cell_streams[t], again[t] );
        distinct.insert( cell_streams[t] );
    }
    EXPECT_EQ( static_cast<size_t>( nthreads ), distinct.size() );
    // The published sequence, which the shared generators follow, as one more.
    Xorshift128 published;
    for ( int i = 0; i < nwords; ++i ) words.back().push_back( published.next() );

    std::set<std::array<uint32_t, 4>> windows;
    size_t count = 0;
    for ( const auto& w : words )
    {
        for ( size_t i = 0; i + 4 <= w.size(); ++i, ++count ) windows.insert( { w[i], w[i + 1], w[i + 2], w[i + 3] } );
    }
    EXPECT_EQ( count, windows.size() );

    particle_test::SharedGenerators pinned;
    bool any = false;
#pragma omp parallel num_threads( nthreads ) reduction( || : any )
    any = SamplerRandom::CellStream() != nullptr;
    EXPECT_FALSE( any );
}

// A loop's stream scope changes where a draw is found, not where it comes from: inside a parallel
// region the threads keep off the shared sequence; outside one, and with thread streams off, every draw
// still takes it, in order.
TEST( ThreadStreams, StreamScopeTakesTheSharedSequenceWhereDrawsWould )
{
    const auto shared_moves = []( const int threads ) {
        const Xorshift128 before = SamplerRandom::State();
#pragma omp parallel num_threads( threads )
        {
            const SamplerRandom::StreamScope scope;
            for ( int i = 0; i < 8; ++i ) SamplerRandom::next();
        }
        Xorshift128 a = before;
        Xorshift128 b = SamplerRandom::State();
        return a.next() != b.next() || a.next() != b.next();
    };
    EXPECT_FALSE( shared_moves( 4 ) );
    {
        particle_test::SharedGenerators pinned;
        EXPECT_TRUE( shared_moves( 4 ) );
    }

    // One thread is no parallel region: the published sequence, draw by draw.
    Xorshift128 expected = SamplerRandom::State();
    const SamplerRandom::StreamScope scope;
    for ( int i = 0; i < 8; ++i ) EXPECT_EQ( expected.next(), SamplerRandom::next() ) << i;
}
#else
TEST( ThreadStreams, SerialBuildHasNoCellStreams )
{
    SamplerRandom::SetThreadStreams( true );
    EXPECT_FALSE( SamplerRandom::ThreadStreams() );
    EXPECT_EQ( nullptr, SamplerRandom::CellStream() );
}
#endif
