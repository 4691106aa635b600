#ifndef GLIM_APP_SIGNAL_H
#define GLIM_APP_SIGNAL_H

#include <csignal>

// The process-wide flag that SIGINT, SIGTERM and SIGABRT set once the server loop has installed
// the handler; the loop serves the next request as a termination. Never cleared.
extern volatile std::sig_atomic_t SignalFlag;

// The handler: stores 1 into the flag and does nothing else.
extern "C" void onSignal( int signal_number );

// Installs onSignal for SIGABRT, SIGTERM and SIGINT through sigaction; false when one could not be
// installed.
bool InstallSignalHandlers();

inline bool SignalReceived()
{
    return SignalFlag != 0;
}

#endif
