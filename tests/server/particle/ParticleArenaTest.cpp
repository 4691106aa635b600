// Threads' shares written straight into the generation's reserved output: every particle comes out
// once and whole, however the blocks were taken and however full the last ones are.

#include "server/particle/ParticleArena.h"
#include "server/particle/ParticleStore.h"

#include "core/numeric/MappedStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace
{

const uint64_t Block = glim::ParticleArena::BlockParticles;

// Particle id carries id in its floats and id mod 251 in its first byte, so a particle torn apart by a
// move shows.
void Append( glim::ParticleStore& store, const uint64_t id )
{
    const float f = static_cast<float>( id );
    const float p[3] = { f, f + 0.25f, f + 0.5f };
    const float n[3] = { -f, -f - 0.25f, -f - 0.5f };
    const unsigned char c[3] = { static_cast<unsigned char>( id % 251 ), 7, static_cast<unsigned char>( id % 13 ) };
    store.append( p, c, n );
}

struct Share
{
    uint64_t count;
    // Room asked for before the appends; more than is appended leaves blocks taken and empty.
    uint64_t reserved;
};

TEST( ParticleArena, EveryThreadsParticlesComeOutOnceAndWhole )
{
    const std::vector<std::vector<Share>> cases = {
        { { 0, 0 } },
        { { 0, 0 }, { 0, 5000 } },
        { { 1, 0 }, { Block, Block }, { Block - 1, 0 }, { Block + 1, 3 * Block } },
        { { 10000, 0 }, { 3, 0 }, { 2 * Block, 2 * Block }, { 70000, 100 }, { 5, 9000 }, { 0, 0 }, { 12345, 0 },
          { 4097, 0 } },
    };
    for ( const std::vector<Share>& shares : cases )
    {
        SCOPED_TRACE( testing::Message() << shares.size() << " threads" );
        const size_t live_before = qiv::MappedStorage::LiveBytes();
        glim::PointObject points;
        uint64_t total = 0;
        {
            glim::ParticleArena arena;
            ASSERT_TRUE( arena.reserve( 1u << 20 ) );
            std::vector<glim::ParticleStore> stores( shares.size() );
            std::vector<std::thread> threads;
            std::vector<uint64_t> first( shares.size() );
            for ( size_t t = 0; t < shares.size(); ++t )
            {
                first[t] = total;
                total += shares[t].count;
                stores[t].setArena( &arena );
            }
            for ( size_t t = 0; t < shares.size(); ++t )
            {
                threads.emplace_back( [&, t]() {
                    if ( shares[t].reserved > 0 ) stores[t].reserveMore( shares[t].reserved );
                    for ( uint64_t i = 0; i < shares[t].count; ++i )
                    {
                        Append( stores[t], first[t] + i );
                        // Threads take their blocks in turn rather than one after the other.
                        if ( i % 1000 == 0 ) std::this_thread::yield();
                    }
                } );
            }
            for ( std::thread& thread : threads ) thread.join();
            for ( size_t t = 0; t < shares.size(); ++t )
            {
                EXPECT_EQ( shares[t].count, stores[t].size() );
                stores[t].finishIn( arena );
                EXPECT_EQ( 0u, stores[t].size() );
            }
            arena.output( points );
        }
        ASSERT_EQ( 3 * total, points.coords().size() );
        ASSERT_EQ( 3 * total, points.colors().size() );
        ASSERT_EQ( 3 * total, points.normals().size() );
        // Only the particles are held once the arena has gone.
        if ( total > 0 )
        {
            EXPECT_EQ( live_before + 27 * total, qiv::MappedStorage::LiveBytes() );
        }
        std::vector<int> seen( total, 0 );
        for ( uint64_t k = 0; k < total; ++k )
        {
            const float f = points.coords()[3 * k];
            const uint64_t id = static_cast<uint64_t>( f );
            ASSERT_LT( id, total );
            ++seen[id];
            ASSERT_EQ( f + 0.5f, points.coords()[3 * k + 2] ) << k;
            ASSERT_EQ( -f - 0.25f, points.normals()[3 * k + 1] ) << k;
            ASSERT_EQ( id % 251, points.colors()[3 * k] ) << k;
            ASSERT_EQ( id % 13, points.colors()[3 * k + 2] ) << k;
        }
        uint64_t wrong = 0;
        for ( const int s : seen ) wrong += s != 1;
        EXPECT_EQ( 0u, wrong );
    }
}

TEST( ParticleArena, ACountPastTheReservedSpaceFails )
{
    glim::ParticleArena arena;
    ASSERT_TRUE( arena.reserve( 2 * Block ) );
    glim::ParticleStore store;
    store.setArena( &arena );
    // At once, without taking the space first.
    EXPECT_THROW( store.reserveMore( 3 * Block ), std::bad_alloc );
    EXPECT_THROW( store.reserveMore( UINT64_MAX / 2 ), std::bad_alloc );
    for ( uint64_t i = 0; i < 2 * Block; ++i ) Append( store, i );
    EXPECT_THROW( Append( store, 0 ), std::bad_alloc );
    EXPECT_EQ( 2 * Block, store.size() );
    store.finishIn( arena );
    glim::PointObject points;
    arena.output( points );
    EXPECT_EQ( 6 * Block, points.coords().size() );
}

} // namespace
