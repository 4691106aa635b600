// The parallel loops' schedule hands every cell to exactly one thread, also when threads run out of
// their own ranges at once and take from each other, and when some threads never come.

#include "server/particle/CellSchedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{

struct ScheduleCase
{
    uint32_t ncells;
    int threads;
    // Threads that take cells; the others' ranges are left to them.
    int present;
};

TEST( CellSchedule, EveryCellGoesToExactlyOneThread )
{
    const ScheduleCase cases[] = { { 0, 4, 4 },      { 1, 8, 8 },      { 5, 8, 8 },       { 1023, 2, 2 },
                                   { 100000, 8, 8 }, { 100000, 8, 3 }, { 4097, 3, 1 },    { 300000, 16, 16 } };
    for ( const ScheduleCase& c : cases )
    {
        SCOPED_TRACE( testing::Message() << c.ncells << " cells, " << c.threads << " threads, " << c.present
                                         << " present" );
        glim::CellSchedule schedule( c.ncells, c.threads );
        std::vector<std::atomic<uint32_t>> taken( c.ncells );
        std::atomic<bool> bad_range( false );
        std::vector<std::thread> threads;
        for ( int t = 0; t < c.present; ++t )
        {
            threads.emplace_back( [&, t]() {
                uint32_t first = 0, last = 0;
                while ( schedule.next( t, &first, &last ) )
                {
                    if ( !( first < last && last <= c.ncells ) ) bad_range.store( true );
                    for ( uint32_t i = first; i < last && i < c.ncells; ++i ) taken[i].fetch_add( 1 );
                    // Keeps the threads side by side long enough for them to take from each other.
                    std::this_thread::yield();
                }
            } );
        }
        for ( std::thread& thread : threads ) thread.join();
        EXPECT_FALSE( bad_range.load() );
        uint32_t wrong = 0;
        for ( uint32_t i = 0; i < c.ncells; ++i ) wrong += taken[i].load() != 1;
        EXPECT_EQ( wrong, 0u );
    }
}

TEST( CellSchedule, AThreadWalksItsOwnStretchFirst )
{
    // Alone, thread 1 of 4 takes its own quarter front to back before anything of the others'.
    glim::CellSchedule schedule( 40000, 4 );
    uint32_t first = 0, last = 0, expected = 10000;
    while ( expected < 20000 )
    {
        ASSERT_TRUE( schedule.next( 1, &first, &last ) );
        ASSERT_EQ( first, expected );
        expected = last;
    }
    EXPECT_EQ( expected, 20000u );
    ASSERT_TRUE( schedule.next( 1, &first, &last ) );
    EXPECT_TRUE( first >= 20000 || last <= 10000 );
}

} // namespace
