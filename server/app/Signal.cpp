#include "server/app/Signal.h"

#include <cstring>
#include <initializer_list>

volatile std::sig_atomic_t SignalFlag = 0;

extern "C" void onSignal( int )
{
    SignalFlag = 1;
}

bool InstallSignalHandlers()
{
    struct sigaction action;
    std::memset( &action, 0, sizeof( action ) );
    action.sa_handler = onSignal;
    sigemptyset( &action.sa_mask );
    // A blocking receive goes on: the next request that arrives is served as a termination.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for ( const int s : { SIGABRT, SIGTERM, SIGINT } ) ok = sigaction( s, &action, nullptr ) == 0 && ok;
    return ok;
}
