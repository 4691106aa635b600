/*
 * Checks that a block starts zeroed, keeps its contents when resized, refuses a size it cannot
 * get, and is duplicated by copyFrom but handed over by a move.
 */
#include "filter/model/FilterArray.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

using glim::filter::FilterArray;

TEST( FilterArrayTest, BlocksStartZeroedAndGrowWithZeroedTails )
{
    FilterArray<float> a;
    EXPECT_TRUE( a.empty() );
    ASSERT_TRUE( a.allocate( 4 ) );
    for ( size_t i = 0; i < 4; ++i ) EXPECT_EQ( a[i], 0.0f );
    a[3] = 2.5f;
    ASSERT_TRUE( a.resize( 6 ) );
    EXPECT_EQ( a[3], 2.5f );
    EXPECT_EQ( a[5], 0.0f );
    ASSERT_TRUE( a.resize( 2 ) );
    EXPECT_EQ( a.size(), 2u );
    ASSERT_TRUE( a.allocate( 0 ) );
    EXPECT_TRUE( a.empty() );
    // The byte count for this many floats cannot be met, so allocate returns false and the array
    // stays empty.
    EXPECT_FALSE( a.allocate( INT64_MAX ) );
    EXPECT_TRUE( a.empty() );
}

TEST( FilterArrayTest, CopiesAreSeparateAndMovesHandOverTheBlock )
{
    FilterArray<int32_t> source;
    ASSERT_TRUE( source.allocate( 3 ) );
    source[0] = 7;
    FilterArray<int32_t> copy;
    // The count may be smaller than the source: two of its three entries are taken.
    ASSERT_TRUE( copy.copyFrom( source, 2 ) );
    EXPECT_NE( copy.get(), source.get() );
    EXPECT_EQ( copy.size(), 2u );
    EXPECT_EQ( copy[0], 7 );
    // A count of zero empties a copy that held entries before.
    ASSERT_TRUE( copy.copyFrom( source, 0 ) );
    EXPECT_TRUE( copy.empty() );

    const int32_t* block = source.get();
    FilterArray<int32_t> moved( std::move( source ) );
    EXPECT_EQ( moved.get(), block );
    EXPECT_TRUE( source.empty() );
    copy = std::move( moved );
    EXPECT_EQ( copy.get(), block );
}

} // end of namespace
