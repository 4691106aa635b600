// The rejection sampler's bound is complete only once every thread has finished the first loop: no
// thread may start the second one before.

#include "server/particle/SamplingFrame.h"
#include "tests/server/particle/ParticleTestFixture.h"
#include "tests/server/particle/SharedGenerators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

TEST( SamplingFrameTwoPasses, NoCellOfTheSecondLoopBeforeTheFirstLoopIsDone )
{
    const particle_test::SeveralThreads threads;
    glim::UnstructuredVolumeObject volume;
    particle_test::TetraGrid( volume, 2 );
    const uint32_t ncells = static_cast<uint32_t>( volume.numberOfCells() );
    const auto synthesizer = particle_test::MakeSynthesizer();
    glim::SamplingFrame frame( volume, *synthesizer, false, "TwoPasses", 0 );
    glim::PointObject output;
    ASSERT_EQ( frame.prepare( output ), glim::SamplingFrame::Ready );

    std::atomic<uint32_t> first_done( 0 );
    std::atomic<bool> second_started( false );
    std::atomic<uint32_t> early( 0 );
    std::atomic<uint32_t> second_done( 0 );
    frame.runTwoPasses(
        [&]( glim::SamplingFrame::Slot&, const uint32_t c ) {
#ifndef GLIM_SERIAL_BUILD
            if ( c == 0 )
            {
                // The thread of cell 0 stays in the first loop while the others run out of its cells. A thread
                // that went on would take a cell of the second loop, which no other thread holds back, so it
                // shows well within the wait; with the barrier nothing does, and the wait only bounds the test.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( 250 );
                while ( !second_started.load() && std::chrono::steady_clock::now() < deadline ) std::this_thread::yield();
            }
#else
            (void)c;
#endif
            first_done.fetch_add( 1 );
        },
        [&]( glim::SamplingFrame::Slot&, const uint32_t ) {
            second_started.store( true );
            if ( first_done.load() < ncells ) early.fetch_add( 1 );
            second_done.fetch_add( 1 );
        } );
    EXPECT_EQ( early.load(), 0u );
    EXPECT_EQ( first_done.load(), ncells );
    EXPECT_EQ( second_done.load(), ncells );
    testing::internal::CaptureStdout();
    frame.finish( output );
    testing::internal::GetCapturedStdout();
}

} // namespace
