#ifndef GLIM_TESTS_SERVER_APP_RUNNING_SERVER_H
#define GLIM_TESTS_SERVER_APP_RUNNING_SERVER_H

#include "tests/server/data/DataTestDirectory.h"
#include "tests/server/transfer/LoopbackClient.h"

#include "server/protocol/testing/ViewerCodec.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace app_test
{

// A socket bound to a port of 127.0.0.1 that the system chose, with that port; -1 on failure.
inline int BoundLoopbackSocket( int& port )
{
    const int s = ::socket( AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0 );
    sockaddr_in local;
    std::memset( &local, 0, sizeof( local ) );
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
    socklen_t length = sizeof( local );
    if ( s < 0 || ::bind( s, reinterpret_cast<sockaddr*>( &local ), sizeof( local ) ) != 0 ||
         ::getsockname( s, reinterpret_cast<sockaddr*>( &local ), &length ) != 0 )
    {
        if ( s >= 0 ) ::close( s );
        return -1;
    }
    port = ntohs( local.sin_port );
    return s;
}

// The full program when this configuration builds it, else the first one built.
inline std::string ServerProgram()
{
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string path, first;
    while ( std::getline( list, path, ':' ) )
    {
        if ( first.empty() ) first = path;
        if ( path.size() >= 12 && path.compare( path.size() - 12, 12, "/glim_server" ) == 0 ) return path;
    }
    return first;
}

// The serial build, whose particle sequences are exact, else the full program.
inline std::string SerialServerProgram()
{
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string path;
    while ( std::getline( list, path, ':' ) )
        if ( path.size() >= 19 && path.compare( path.size() - 19, 19, "/glim_server_serial" ) == 0 ) return path;
    return ServerProgram();
}

// The 26-byte failure reply.
inline void ExpectFailureReply( const viewer::Reply& r )
{
    EXPECT_EQ( "VQMP /1.0 899 OK\r\n", r.statusLine );
    EXPECT_EQ( 1, r.serverStatus );
    EXPECT_EQ( 26, r.messageSize );
}

// A viewer connected to a running server: requests out, whole replies in, every read bounded.
class Viewer
{
public:
    explicit Viewer( int port ): m_client( port ) {}

    bool connected() const { return m_client.connected(); }
    LoopbackClient& client() { return m_client; }

    bool send( viewer::ViewerRequest request )
    {
        const std::vector<unsigned char> bytes = request.bytes();
        return m_client.send( std::string( bytes.begin(), bytes.end() ) );
    }
    bool sendRaw( const std::string& bytes ) { return m_client.send( bytes ); }

    // One whole reply, parsed; false (with the reason in error) when none arrives in time.
    bool reply( viewer::Reply& reply, std::string* error = nullptr, int milliseconds = 10000 )
    {
        std::string bytes;
        std::string more;
        int64_t want = ServerMessageErrorSize;
        while ( static_cast<int64_t>( bytes.size() ) < want )
        {
            if ( !m_client.read( static_cast<size_t>( want ) - bytes.size(), more, milliseconds ) )
            {
                if ( error ) *error = "no reply before the deadline or the connection closed";
                return false;
            }
            bytes += more;
            want = viewer::ReplySize( reinterpret_cast<const unsigned char*>( bytes.data() ), bytes.size() );
            if ( want < 0 )
            {
                if ( error ) *error = "not a reply";
                return false;
            }
        }
        return viewer::ParseReply( reinterpret_cast<const unsigned char*>( bytes.data() ), bytes.size(), reply,
                                   error ) == bytes.size();
    }

    // Sends the request and reads its one reply.
    viewer::Reply ask( const viewer::ViewerRequest& request )
    {
        viewer::Reply r;
        std::string error;
        EXPECT_TRUE( this->send( request ) );
        EXPECT_TRUE( this->reply( r, &error ) ) << error;
        return r;
    }

    bool closedByServer( int milliseconds = 10000 ) { return m_client.closedByPeer( milliseconds ); }

private:
    static const int64_t ServerMessageErrorSize = 26;
    LoopbackClient m_client;
};

// The real program as a child process on a free loopback port, its standard output and error in
// files of a scratch directory below the working directory (the build tree). The destructor kills
// and reaps a server still running and removes the directory.
class RunningServer
{
public:
    // The directory is made at once, so that a test can write its data set before start.
    explicit RunningServer( const std::string& name ):
        m_dir( std::filesystem::current_path() / ( "loop_" + std::to_string( ::getpid() ) + "_" + name ) )
    {
        std::filesystem::remove_all( m_dir );
        std::filesystem::create_directories( m_dir );
    }

    ~RunningServer()
    {
        if ( m_pid > 0 )
        {
            ::kill( m_pid, SIGKILL );
            int status = 0;
            while ( ::waitpid( m_pid, &status, 0 ) < 0 && errno == EINTR )
            {
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all( m_dir, ignored );
    }

    RunningServer( const RunningServer& ) = delete;
    RunningServer& operator=( const RunningServer& ) = delete;

    std::string path( const std::string& name ) const { return ( m_dir / name ).string(); }

    std::string write( const std::string& name, const std::string& bytes ) const
    {
        WriteTestFile( m_dir / name, bytes );
        return path( name );
    }

    // Extra environment entries ("NAME=value") for the program.
    void setEnvironment( const std::string& entry ) { m_environment.push_back( entry ); }

    // Starts the program with the arguments and "-p <a free port>" unless use_port is false, and
    // waits until it listens. A port taken between the probe and the bind is tried again.
    bool start( const std::string& program, std::vector<std::string> arguments = {}, bool use_port = true )
    {
        for ( int attempt = 0; attempt < 5; attempt++ )
        {
            m_port = use_port ? FreePort() : 60000;
            std::vector<std::string> words = { program };
            words.insert( words.end(), arguments.begin(), arguments.end() );
            if ( use_port )
            {
                words.push_back( "-p" );
                words.push_back( std::to_string( m_port ) );
            }
            if ( !this->spawn( words ) ) return false;
            const std::string seen = this->waitForOutput( { "Waiting for connection ...", "Server bind error" } );
            if ( seen == "Waiting for connection ..." ) return true;
            if ( seen != "Server bind error" || !use_port ) return false;
            this->waitExit();
        }
        return false;
    }

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    std::string out() const { return Read( m_dir / "stdout" ); }
    std::string err() const { return Read( m_dir / "stderr" ); }

    // The first of the texts that the standard output shows within the deadline, or "".
    std::string waitForOutput( const std::vector<std::string>& texts, int milliseconds = 10000 ) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( milliseconds );
        for ( ;; )
        {
            const std::string text = this->out();
            for ( const std::string& t : texts )
            {
                if ( text.find( t ) != std::string::npos ) return t;
            }
            if ( std::chrono::steady_clock::now() >= deadline ) return "";
            ::poll( nullptr, 0, 5 );
        }
    }

    // The exit status once the program ends within the deadline; -1 when it is killed by a signal,
    // still running (it is killed then) or was never started.
    int waitExit( int milliseconds = 10000 )
    {
        if ( m_pid <= 0 ) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( milliseconds );
        int status = 0;
        for ( ;; )
        {
            const pid_t done = ::waitpid( m_pid, &status, WNOHANG );
            if ( done == m_pid ) break;
            if ( done < 0 && errno != EINTR ) return -1;
            if ( std::chrono::steady_clock::now() >= deadline )
            {
                ::kill( m_pid, SIGKILL );
                while ( ::waitpid( m_pid, &status, 0 ) < 0 && errno == EINTR )
                {
                }
                m_pid = -1;
                return -1;
            }
            ::poll( nullptr, 0, 5 );
        }
        m_pid = -1;
        return WIFEXITED( status ) ? WEXITSTATUS( status ) : -1;
    }

    bool running()
    {
        int status = 0;
        return m_pid > 0 && ::waitpid( m_pid, &status, WNOHANG ) == 0;
    }

    std::unique_ptr<Viewer> connect() const { return std::unique_ptr<Viewer>( new Viewer( m_port ) ); }

private:
    static int FreePort()
    {
        int port = 0;
        const int s = BoundLoopbackSocket( port );
        if ( s >= 0 ) ::close( s );
        return port;
    }

    static std::string Read( const std::filesystem::path& p )
    {
        std::ifstream in( p, std::ios::binary );
        return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
    }

    bool spawn( std::vector<std::string> words )
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init( &actions );
        const std::string out = ( m_dir / "stdout" ).string();
        const std::string err = ( m_dir / "stderr" ).string();
        posix_spawn_file_actions_addopen( &actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
        posix_spawn_file_actions_addopen( &actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
        // The program runs in the scratch directory, so that relative data paths resolve there.
        posix_spawn_file_actions_addchdir_np( &actions, m_dir.c_str() );

        std::vector<std::string> environment;
        for ( char** e = environ; *e; ++e )
        {
            const std::string entry( *e );
            if ( entry.compare( 0, 15, "GLIM_DATA_ROOT=" ) == 0 || entry.compare( 0, 20, "GLIM_LISTEN_ADDRESS=" ) == 0 )
                continue;
            environment.push_back( entry );
        }
        environment.insert( environment.end(), m_environment.begin(), m_environment.end() );
        std::vector<char*> envp;
        for ( std::string& e : environment ) envp.push_back( &e[0] );
        envp.push_back( nullptr );
        std::vector<char*> argv;
        for ( std::string& w : words ) argv.push_back( &w[0] );
        argv.push_back( nullptr );

        const int spawned = posix_spawn( &m_pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data() );
        posix_spawn_file_actions_destroy( &actions );
        if ( spawned != 0 ) m_pid = -1;
        return spawned == 0;
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_environment;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace app_test

#endif
