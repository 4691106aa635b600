#include "server/particle/ParticleBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace
{

// Particle i carries i in every float and i mod 251 in every byte.
void Append( glim::ParticleBlocks& blocks, const uint64_t i )
{
    const float f = static_cast<float>( i );
    const float p[3] = { f, f + 0.25f, f + 0.5f };
    const float n[3] = { -f, -f - 0.25f, -f - 0.5f };
    const unsigned char c[3] = { static_cast<unsigned char>( i % 251 ), static_cast<unsigned char>( i % 7 ),
                                 static_cast<unsigned char>( i % 13 ) };
    blocks.append( p, c, n );
}

// Runs of appends of many sizes, with and without room reserved ahead, one larger than a whole block:
// every particle comes out once, in order, whichever block it landed in, and the store is empty after.
TEST( ParticleBlocks, ParticlesComeOutInOrderAcrossBlocks )
{
    struct Run
    {
        uint64_t count;
        bool reserve;
    };
    const std::vector<Run> runs = { { 1, false },     { 1500, true },  { 700, false },
                                    { 3 * glim::ParticleBlocks::MaxBlock + 5, true }, { 1, true },
                                    { 40000, false }, { 0, true },     { 17, true } };
    glim::ParticleBlocks blocks;
    uint64_t total = 0;
    for ( const Run& r : runs )
    {
        if ( r.reserve ) blocks.reserveMore( r.count );
        for ( uint64_t i = 0; i < r.count; ++i ) Append( blocks, total + i );
        total += r.count;
        ASSERT_EQ( total, blocks.size() );
    }
    glim::PointObject points;
    blocks.output( points );
    EXPECT_EQ( 0u, blocks.size() );
    ASSERT_EQ( 3 * total, points.coords().size() );
    ASSERT_EQ( 3 * total, points.colors().size() );
    ASSERT_EQ( 3 * total, points.normals().size() );
    for ( uint64_t i = 0; i < total; ++i )
    {
        const float f = static_cast<float>( i );
        ASSERT_EQ( f + 0.25f, points.coords()[3 * i + 1] ) << i;
        ASSERT_EQ( -f - 0.5f, points.normals()[3 * i + 2] ) << i;
        ASSERT_EQ( i % 251, points.colors()[3 * i] ) << i;
        ASSERT_EQ( i % 13, points.colors()[3 * i + 2] ) << i;
    }
    // Usable again after being emptied.
    Append( blocks, 9 );
    EXPECT_EQ( 1u, blocks.size() );
}

TEST( ParticleBlocks, ACountNoArrayCanHoldFailsAtOnce )
{
    glim::ParticleBlocks blocks;
    EXPECT_THROW( blocks.reserveMore( UINT64_MAX / 2 ), std::bad_alloc );
    Append( blocks, 1 );
    EXPECT_EQ( 1u, blocks.size() );
}

} // namespace
