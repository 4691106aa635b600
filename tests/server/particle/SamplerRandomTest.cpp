/*
 * Checks the random source the samplers draw from: the 32-bit word sequence, its conversion to a
 * float, and the stochastic rounding built on both. Pure helpers are fed fixed inputs, while calls
 * that advance the shared generator are compared with a separate Xorshift128 stepped alongside.
 * The OpenMP cases cover both modes, a stream per thread and one sequence shared by all threads.
 */
#include "server/particle/SamplerRandom.h"

#include "tests/server/particle/ParticleTestFixture.h"
#include "tests/server/particle/SharedGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

using glim::SamplerRandom;

#ifdef GLIM_SERIAL_BUILD
TEST( SamplerRandom, PublishedSequenceFromTheInitialState )
{
    particle_test::FreshGenerators fresh;
    const uint32_t expected[6] = { 3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u, 2377269574u };
    for ( uint32_t w : expected ) EXPECT_EQ( SamplerRandom::next(), w );
}

TEST( SamplerRandom, EveryRoundTakesExactlyOneDraw )
{
    particle_test::FreshGenerators fresh;
    // The second word of the sequence follows whatever the first round was given.
    const float values[] = { 2.0f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f };
    glim::Xorshift128 reference;
    for ( float v : values )
    {
        // Steps once per value, even for whole, negative and NaN input. If stochasticRound skipped
        // its draw for 2.0, say, the final comparison would be one word off.
        reference.next();
        SamplerRandom::stochasticRound( v );
    }
    EXPECT_EQ( SamplerRandom::next(), reference.next() );
}

TEST( SamplerRandom, UniformIsTheWordTimesTwoToTheMinus32 )
{
    particle_test::FreshGenerators fresh;
    // The cast rounds 3701687786 to 3701687808, as floats this large are 256 apart; scaling by a
    // power of two then adds no further error.
    EXPECT_EQ( SamplerRandom::uniform(), static_cast<float>( 3701687786u ) * 0x1p-32f );
}
#endif

TEST( SamplerRandom, UniformConversion )
{
    uint32_t bits = 0;
    const float scale = 0x1p-32f;
    std::memcpy( &bits, &scale, sizeof( bits ) );
    // Exponent field 95 less the bias 127 gives -32, with a zero mantissa, so the scale is exact.
    EXPECT_EQ( bits, 0x2F800000u );
    EXPECT_EQ( SamplerRandom::ToUniform( 0u ), 0.0f );
    // Rounded to nearest first: the largest words reach 1 exactly.
    EXPECT_EQ( SamplerRandom::ToUniform( 0xFFFFFFFFu ), 1.0f );
    EXPECT_EQ( SamplerRandom::ToUniform( 0x80000000u ), 0.5f );
}

TEST( SamplerRandom, StochasticRoundCases )
{
    struct Case
    {
        float v;
        float u;
        uint64_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The result goes up only when u is strictly below the fraction: 2.25 gives 3 at u = 0.24 but
    // 2 at 0.25. Strictness also keeps 2.0 at 2 when u is 0. Negative, NaN and infinite values
    // give 0, and 1e10 needs the 64-bit result.
    const Case cases[] = {
        { 2.0f, 0.0f, 2 },   { 2.0f, 0.999f, 2 },  { 0.0f, 0.0f, 0 },    { 0.0f, 1.0f, 0 },
        { 2.25f, 0.24f, 3 }, { 2.25f, 0.25f, 2 },  { 2.25f, 0.5f, 2 },   { 2.25f, 0.0f, 3 },
        { -3.0f, 0.0f, 0 },  { -0.5f, 0.0f, 0 },   { nan, 0.0f, 0 },     { 1.0e10f, 0.5f, 10000000000ull },
        { std::numeric_limits<float>::infinity(), 0.0f, 0 },
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( SamplerRandom::StochasticRound( c.v, c.u ), c.expected ) << c.v << " " << c.u;
    }
}

TEST( SamplerRandom, QuarterFractionRoundsUpAboutAQuarterOfTheTime )
{
    const int n = 100000;
    int ups = 0;
    // Each call returns 0 or 1, so the sum counts the round-ups. The tolerance below is about five
    // standard deviations.
    for ( int i = 0; i < n; ++i ) ups += static_cast<int>( SamplerRandom::stochasticRound( 0.25f ) );
    // Binomial sd is 137; a wrong comparison or conversion is far outside.
    EXPECT_NEAR( ups, n / 4, 700 );
}

TEST( SamplerRandom, JumpMatchesStepping )
{
    const unsigned exponents[] = { 0, 1, 5, 10 };
    for ( unsigned e : exponents )
    {
        glim::Xorshift128 stepped;
        for ( uint64_t i = 0; i < ( uint64_t( 1 ) << e ); ++i ) stepped.next();
        glim::Xorshift128 jumped = SamplerRandom::JumpPowerOfTwo( glim::Xorshift128(), e );
        // Four equal words in a row mean equal states, so the generators agree from here on.
        for ( int i = 0; i < 4; ++i ) EXPECT_EQ( jumped.next(), stepped.next() ) << e;
    }
}

#ifdef _OPENMP
TEST( SamplerRandom, ThreadsOfAParallelRegionDrawFromStreamsOfTheirOwn )
{
    // On by default in this build.
    ASSERT_TRUE( glim::SamplerRandom::ThreadStreams() );
    std::vector<std::vector<uint32_t>> words( 4 );
#pragma omp parallel num_threads( 4 )
    {
        // The outer vector is sized before the region and each thread touches its own element, so
        // the appends need no lock.
        std::vector<uint32_t>& mine = words[omp_get_thread_num()];
        for ( int i = 0; i < 8; ++i ) mine.push_back( SamplerRandom::next() );
    }
    std::set<uint32_t> all;
    size_t count = 0;
    for ( const auto& w : words )
    {
        count += w.size();
        all.insert( w.begin(), w.end() );
    }
    EXPECT_EQ( all.size(), count );
    // None of them is the sequence drawn outside the region.
    glim::Xorshift128 outside = SamplerRandom::State();
    EXPECT_EQ( all.count( outside.next() ), 0u );
}

TEST( SamplerRandom, WithoutThreadStreamsParallelDrawsFollowTheOneSequence )
{
    particle_test::SharedGenerators pinned;
    const glim::Xorshift128 before = SamplerRandom::State();
    std::vector<uint32_t> words( 64 );
#pragma omp parallel for num_threads( 4 )
    // Threads interleave freely, so words[i] need not be the i-th draw; the check below looks for
    // membership, not position. A word drawn twice would leave one of the 64 expected words
    // missing.
    for ( int i = 0; i < 64; ++i ) words[i] = SamplerRandom::next();
    std::set<uint32_t> drawn( words.begin(), words.end() );
    glim::Xorshift128 reference = before;
    for ( int i = 0; i < 64; ++i ) EXPECT_EQ( drawn.count( reference.next() ), 1u );
}
#endif
