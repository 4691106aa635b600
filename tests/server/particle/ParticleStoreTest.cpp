#include "server/particle/ParticleStore.h"

#include "core/numeric/ValueArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace
{

// Particle i carries i in every float and i mod 251 in every byte.
void Append( glim::ParticleStore& store, const uint64_t i )
{
    const float f = static_cast<float>( i );
    const float p[3] = { f, f + 0.25f, f + 0.5f };
    const float n[3] = { -f, -f - 0.25f, -f - 0.5f };
    const unsigned char c[3] = { static_cast<unsigned char>( i % 251 ), static_cast<unsigned char>( i % 7 ),
                                 static_cast<unsigned char>( i % 13 ) };
    store.append( p, c, n );
}

// Runs of appends of many sizes, with and without room reserved ahead, one larger than the first arrays:
// every particle comes out once, in order, across the growths, and the store is empty after: alone or as
// one of several threads' shares, handed on whole or one component at a time.
TEST( ParticleStore, ParticlesComeOutInOrderAcrossGrowths )
{
    struct Run
    {
        uint64_t count;
        bool reserve;
    };
    const std::vector<Run> runs = { { 1, false },     { 1500, true },  { 700, false },
                                    { 3 * glim::ParticleStore::FirstCapacity + 5, true }, { 1, true },
                                    { 200000, false }, { 0, true },    { 17, true } };
    for ( const int mode : { 0, 1, 2, 3 } )
    {
        const bool share = mode >= 2;
        const bool whole = mode % 2 == 0;
        SCOPED_TRACE( share ? "share" : "alone" );
        SCOPED_TRACE( whole ? "whole" : "by component" );
        glim::ParticleStore store;
        store.setShare( share );
        uint64_t total = 0;
        for ( const Run& r : runs )
        {
            if ( r.reserve ) store.reserveMore( r.count );
            for ( uint64_t i = 0; i < r.count; ++i ) Append( store, total + i );
            total += r.count;
            ASSERT_EQ( total, store.size() );
        }
        glim::PointObject points;
        if ( whole )
        {
            store.output( points );
        }
        else
        {
            qiv::ValueArray<float> coords( 3 * total );
            qiv::ValueArray<unsigned char> colors( 3 * total );
            qiv::ValueArray<float> normals( 3 * total );
            store.moveColors( colors.data() );
            EXPECT_EQ( total, store.size() ); // not empty before every component has gone
            store.moveCoords( coords.data() );
            store.moveNormals( normals.data() );
            points.setCoords( coords );
            points.setColors( colors );
            points.setNormals( normals );
        }
        EXPECT_EQ( 0u, store.size() );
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
        Append( store, 9 );
        EXPECT_EQ( 1u, store.size() );
    }
}

TEST( ParticleStore, ACountNoArrayCanHoldFailsAtOnce )
{
    glim::ParticleStore store;
    EXPECT_THROW( store.reserveMore( UINT64_MAX / 2 ), std::bad_alloc );
    Append( store, 1 );
    EXPECT_EQ( 1u, store.size() );
}

} // namespace
