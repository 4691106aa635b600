/*
 * Checks the id lookup against a plain linear search: an id maps to the one-based position of its
 * first occurrence, and 0 means that the id is absent. The tests build a map from an array and
 * then probe it, using repeated ids, the ends of the 32-bit range, shuffled sparse ids and regular
 * strides.
 */
#include "filter/model/NodeIdMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace
{

using glim::filter::NodeIdMap;

// What a search from the start of the id list finds.
uint32_t FirstPosition( const std::vector<int32_t>& ids, int64_t id )
{
    for ( size_t n = 0; n < ids.size(); ++n )
        if ( ids[n] == id ) return static_cast<uint32_t>( n + 1 );
    return 0;
}

TEST( NodeIdMapTest, AnIdNamesTheFirstNodeThatHasIt )
{
    const std::vector<int32_t> ids = { 10, 20, 10, -5, 0, INT32_MAX, INT32_MIN, 20 };
    NodeIdMap map;
    ASSERT_TRUE( map.build( ids.data(), static_cast<int64_t>( ids.size() ) ) );
    // Eight nodes hold six different ids, since 10 and 20 each occur twice; size counts ids, not
    // nodes.
    EXPECT_EQ( map.size(), 6 );
    // The last two probes lie just outside int32_t. A lookup that narrowed them would wrap to
    // INT32_MIN and INT32_MAX and give 7 and 6 instead of 0.
    const int64_t probes[] = { 10, 20, -5, 0, INT32_MAX, INT32_MIN, 11, 30, int64_t( INT32_MAX ) + 1,
                               int64_t( INT32_MIN ) - 1 };
    for ( int64_t id : probes ) EXPECT_EQ( map.find( id ), FirstPosition( ids, id ) ) << id;
}

TEST( NodeIdMapTest, SparseAndShuffledIdsAgreeWithASearch )
{
    std::mt19937 random( 7 );
    for ( int64_t count : { 1, 2, 3, 1000, 4097 } )
    {
        std::vector<int32_t> ids;
        // Steps of 1024 land on the same low bits, so a hash of the low bits alone would collide.
        for ( int64_t n = 0; n < count; ++n ) ids.push_back( static_cast<int32_t>( 1024 * n + 3 ) );
        std::shuffle( ids.begin(), ids.end(), random );
        // Overwriting entries creates repeated ids; counts below 10 get none, as count / 10 is 0.
        for ( int64_t n = 0; n < count / 10; ++n ) ids[random() % count] = ids[random() % count];
        NodeIdMap map;
        ASSERT_TRUE( map.build( ids.data(), count ) );
        for ( int64_t n = 0; n < count; ++n )
        {
            EXPECT_EQ( map.find( ids[n] ), FirstPosition( ids, ids[n] ) );
            // Every id leaves 3 modulo 1024, so a value that leaves 4 is always absent.
            EXPECT_EQ( map.find( 1024 * n + 4 ), 0u );
        }
    }
}

TEST( NodeIdMapTest, IdsThatStepByAConstantDoNotPileUp )
{
    // Strides that a multiplicative hash alone packs into ever longer runs.
    for ( int64_t stride : { 1, 2, 7, 1024, 2111, 65535, 1000003 } )
    {
        std::vector<int32_t> ids;
        // The remainder keeps large strides inside int32_t. INT32_MAX is prime, so the ids stay
        // distinct and index 123456 must give 123457.
        for ( int64_t n = 0; n < 200000; ++n ) ids.push_back( static_cast<int32_t>( ( 1 + stride * n ) % INT32_MAX ) );
        NodeIdMap map;
        ASSERT_TRUE( map.build( ids.data(), static_cast<int64_t>( ids.size() ) ) );
        EXPECT_LT( map.meanProbe(), 2.0 ) << stride;
        EXPECT_EQ( map.find( ids[123456] ), 123457u ) << stride;
    }
}

TEST( NodeIdMapTest, AnEmptyOrImpossibleTableFindsNothing )
{
    NodeIdMap map;
    EXPECT_EQ( map.find( 1 ), 0u );
    ASSERT_TRUE( map.build( nullptr, 0 ) );
    EXPECT_EQ( map.find( 0 ), 0u );
    const int32_t one = 1;
    EXPECT_FALSE( map.build( &one, -1 ) );
    EXPECT_FALSE( map.build( &one, NodeIdMap::Limit + 1 ) );
    EXPECT_FALSE( map.build( nullptr, 3 ) );
    // The failed builds must leave nothing behind, although the array they were offered holds 1.
    EXPECT_EQ( map.find( 1 ), 0u );
}

} // end of namespace
