/*
 * Checks, in child processes started by gtest's exit assertions, that the installed handlers turn
 * SIGINT, SIGTERM and SIGABRT into a set flag while the process runs on, and that SIGUSR1 still
 * kills it.
 */
#include "server/app/Signal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <type_traits>
#include <unistd.h>

namespace
{

static_assert( std::is_same<decltype( SignalFlag ), volatile std::sig_atomic_t>::value,
               "the flag a handler may set is a volatile sig_atomic_t" );

// The flag is process-wide and never cleared: every case runs in a process of its own.
class SignalCase : public testing::TestWithParam<int>
{
};

TEST_P( SignalCase, SetsTheFlagAndTheProcessGoesOn )
{
    // Each failure has its own exit code: 2 flag set too early, 3 installation failed, 4 another
    // handler in place, 5 flag still clear after the raise.
    const int signal_number = GetParam();
    EXPECT_EXIT(
        {
            if ( SignalReceived() ) _exit( 2 );
            if ( !InstallSignalHandlers() ) _exit( 3 );
            struct sigaction installed;
            sigaction( signal_number, nullptr, &installed );
            if ( installed.sa_handler != onSignal ) _exit( 4 );
            raise( signal_number );
            _exit( SignalReceived() ? 0 : 5 );
        },
        testing::ExitedWithCode( 0 ), "" );
}

INSTANTIATE_TEST_SUITE_P( ServerSignals, SignalCase, testing::Values( SIGINT, SIGTERM, SIGABRT ) );

TEST( Signal, OtherSignalsKeepTheirHandling )
{
    // Status 0 is reached only if the signal does not kill the child, which fails the expectation.
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            raise( SIGUSR1 );
            _exit( 0 );
        },
        testing::KilledBySignal( SIGUSR1 ), "" );
}

} // namespace
