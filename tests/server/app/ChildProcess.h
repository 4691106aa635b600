#ifndef GLIM_TESTS_APP_CHILD_PROCESS_H
#define GLIM_TESTS_APP_CHILD_PROCESS_H

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace app_test
{

struct ChildResult
{
    // The exit status, or -1 when the program did not exit normally (signal, timeout, no start).
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs a program with its own standard output and error captured and waits at most the timeout
// for it to end; a program still running then is killed, so no test leaves one behind. A non-empty
// directory becomes the program's working directory.
inline ChildResult RunProgram( const std::string& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds( 20000 ),
                               const std::string& directory = std::string() )
{
    ChildResult result;
    int out[2];
    int err[2];
    if ( pipe2( out, O_CLOEXEC ) != 0 ) return result;
    if ( pipe2( err, O_CLOEXEC ) != 0 )
    {
        close( out[0] );
        close( out[1] );
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    posix_spawn_file_actions_adddup2( &actions, out[1], 1 );
    posix_spawn_file_actions_adddup2( &actions, err[1], 2 );
    if ( !directory.empty() ) posix_spawn_file_actions_addchdir_np( &actions, directory.c_str() );

    std::vector<std::string> words( 1, program );
    words.insert( words.end(), arguments.begin(), arguments.end() );
    std::vector<char*> argv;
    for ( std::string& w : words ) argv.push_back( &w[0] );
    argv.push_back( nullptr );

    pid_t pid = -1;
    const int spawned = posix_spawn( &pid, program.c_str(), &actions, nullptr, argv.data(), environ );
    posix_spawn_file_actions_destroy( &actions );
    close( out[1] );
    close( err[1] );
    if ( spawned != 0 )
    {
        close( out[0] );
        close( err[0] );
        result.err = std::string( "spawn failed: " ) + std::strerror( spawned );
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    struct pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    int open_count = 2;
    while ( open_count > 0 )
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>( deadline - std::chrono::steady_clock::now() );
        if ( left.count() <= 0 )
        {
            result.timedOut = true;
            break;
        }
        const int ready = poll( fds, 2, static_cast<int>( left.count() ) );
        if ( ready < 0 && errno == EINTR ) continue;
        if ( ready <= 0 ) continue;
        for ( int i = 0; i < 2; ++i )
        {
            if ( fds[i].fd < 0 || !( fds[i].revents & ( POLLIN | POLLHUP | POLLERR ) ) ) continue;
            char buffer[4096];
            const ssize_t n = read( fds[i].fd, buffer, sizeof( buffer ) );
            if ( n > 0 )
            {
                sinks[i]->append( buffer, static_cast<size_t>( n ) );
            }
            else if ( n == 0 || errno != EINTR )
            {
                close( fds[i].fd );
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for ( const struct pollfd& f : fds )
    {
        if ( f.fd >= 0 ) close( f.fd );
    }
    // Both streams are closed: the program has ended or is about to; it still gets only the time left.
    int status = 0;
    while ( !result.timedOut )
    {
        const pid_t done = waitpid( pid, &status, WNOHANG );
        if ( done == pid ) break;
        if ( done < 0 && errno != EINTR ) return result;
        if ( std::chrono::steady_clock::now() >= deadline )
        {
            result.timedOut = true;
            break;
        }
        poll( nullptr, 0, 5 );
    }
    if ( result.timedOut )
    {
        kill( pid, SIGKILL );
        while ( waitpid( pid, &status, 0 ) < 0 && errno == EINTR )
        {
        }
        return result;
    }
    if ( WIFEXITED( status ) ) result.status = WEXITSTATUS( status );
    return result;
}

} // namespace app_test

#endif
