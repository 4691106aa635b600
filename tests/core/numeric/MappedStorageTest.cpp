// Reserved space: counted only as far as it is in use, and, once given back, taken again by the next
// reservation of about its size instead of being made anew.

#include "core/numeric/MappedStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{

const size_t MiB = size_t( 1 ) << 20;

TEST( MappedStorage, ReservedSpaceCountsWhatIsInUseAndIsTakenAgain )
{
    const size_t before = qiv::MappedStorage::LiveBytes();
    const size_t space = 512 * MiB;
    char* first = static_cast<char*>( qiv::MappedStorage::ReserveSpace( space ) );
    ASSERT_NE( first, nullptr );
    EXPECT_EQ( before, qiv::MappedStorage::LiveBytes() );
    // Written far past the first huge page, and counted as far as it is said to be in use.
    std::memset( first, 1, 3 * MiB );
    first[99 * MiB] = 2;
    qiv::MappedStorage::SetUsedBytes( first, 100 * MiB );
    EXPECT_EQ( before + 100 * MiB, qiv::MappedStorage::LiveBytes() );
    qiv::MappedStorage::Free( first );
    EXPECT_EQ( before, qiv::MappedStorage::LiveBytes() );

    // Much smaller: a space of its own. About the same size: the one given back, still writable.
    char* small = static_cast<char*>( qiv::MappedStorage::ReserveSpace( 8 * MiB ) );
    char* again = static_cast<char*>( qiv::MappedStorage::ReserveSpace( space - MiB ) );
    EXPECT_NE( small, first );
    EXPECT_EQ( again, first );
    EXPECT_EQ( before, qiv::MappedStorage::LiveBytes() );
    again[space - MiB - 1] = 3;
    // Its pages kept, not zeroed; a tail made before, past a quarter of the bytes in use (at least
    // 16 MiB), is given back and reads as zeros.
    EXPECT_EQ( 2, again[99 * MiB] );
    qiv::MappedStorage::SetUsedBytes( again, MiB );
    qiv::MappedStorage::ReleaseBeyond( again );
    EXPECT_EQ( 0, again[99 * MiB] );
    EXPECT_EQ( 1, again[0] );
    EXPECT_EQ( 3, again[space - MiB - 1] );
    EXPECT_EQ( before + MiB, qiv::MappedStorage::LiveBytes() );
    qiv::MappedStorage::Free( again );
    qiv::MappedStorage::Free( small );
    EXPECT_EQ( before, qiv::MappedStorage::LiveBytes() );
}

} // namespace
