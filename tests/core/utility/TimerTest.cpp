/*
 * Checks the conversion of clock ticks to time, the wall clock timer, the scheduling state the
 * process has after start-up, and the tables of kind names. The conversion tests use fixed tick
 * counts, while the measuring test runs on the real clock and so checks bounds only.
 */
#include "core/utility/NameTables.h"
#include "core/utility/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

TEST( Timer, ConversionFactorsFollowTheFrequency )
{
    const qiv::TimerFrequency f = qiv::TimerFrequency::FromTicksPerSecond( 10000000 );
    EXPECT_EQ( f.frequency, 10000000u );
    EXPECT_DOUBLE_EQ( f.secondsPerTick, 1e-7 );
    EXPECT_DOUBLE_EQ( f.millisecondsPerTick, 0.0001 );
    EXPECT_DOUBLE_EQ( f.microsecondsPerTick, 0.1 );
    // 26000 - 1000 = 25000 ticks at 0.0001 ms each make 2.5 ms.
    EXPECT_DOUBLE_EQ( qiv::Timer::Milliseconds( 1000, 26000, f.millisecondsPerTick ), 2.5 );

    // Only the low 32 bits of the frequency are kept.
    EXPECT_EQ( qiv::TimerFrequency::FromTicksPerSecond( ( 1ULL << 32 ) + 1000 ).frequency, 1000u );
}

TEST( Timer, StartUpStaticsUseTheNanosecondCounter )
{
    EXPECT_EQ( qiv::TimerStatics.frequency, 1000000000u );
    EXPECT_DOUBLE_EQ( qiv::TimerStatics.millisecondsPerTick, 1e-6 );
    EXPECT_DOUBLE_EQ( qiv::TimerStatics.microsecondsPerTick, 1e-3 );
}

TEST( Timer, DifferenceIsUnsignedAndWraps )
{
    EXPECT_EQ( qiv::Timer::Milliseconds( 7, 7, 1.0 ), 0.0 );
    // A stop before the start gives no negative time: 4 - 5 wraps to 2^64 - 1 ticks.
    EXPECT_EQ( qiv::Timer::Milliseconds( 5, 4, 1.0 ), 18446744073709551615.0 );
    EXPECT_EQ( qiv::Timer().msec(), 0.0 );
}

TEST( Timer, MeasuresWallClockTime )
{
    qiv::Timer t;
    t.start();
    t.stop();
    EXPECT_GE( t.msec(), 0.0 );
    // A wide limit, so that a busy machine does not fail the test.
    EXPECT_LT( t.msec(), 1000.0 );

    t.start();
    std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    t.stop();
    // sleep_for lasts at least the time asked, so the lower bound is firm; the wake-up may be
    // late, so there is no upper one.
    EXPECT_GE( t.msec(), 20.0 );
}

TEST( Timer, StartUpNeverSwitchesToARealTimeClass )
{
    const int policy = sched_getscheduler( 0 );
    EXPECT_NE( policy, SCHED_FIFO );
    EXPECT_NE( policy, SCHED_RR );
    // The raise is best effort, but it goes as high as allowed: one step more must be refused.
    const int nice_level = getpriority( PRIO_PROCESS, 0 );
    // -20 is the lowest nice value. A request below it is clamped and succeeds, so a refusal could
    // not be expected there.
    if ( nice_level > -20 )
    {
        EXPECT_NE( setpriority( PRIO_PROCESS, 0, nice_level - 1 ), 0 ) << "nice " << nice_level;
    }
}

TEST( NameTables, KindNamesByIndex )
{
    EXPECT_EQ( std::size( qiv::ObjectTypeNames ), 4u );
    EXPECT_STREQ( qiv::ObjectTypeNames[3], "data_geometry" );
    EXPECT_EQ( std::size( qiv::CellTypeNames ), 11u );
    EXPECT_STREQ( qiv::CellTypeNames[6], "tetrahedra2" );
    EXPECT_STREQ( qiv::CellTypeNames[10], "hexahedra2" );
    EXPECT_EQ( std::size( qiv::GridTypeNames ), 4u );
    EXPECT_STREQ( qiv::GridTypeNames[3], "irregular" );
    EXPECT_EQ( std::size( qiv::ValueTypeNames ), 6u );
    EXPECT_STREQ( qiv::ValueTypeNames[3], "integer" );
}
