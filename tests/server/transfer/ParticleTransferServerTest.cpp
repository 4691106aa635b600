/*
 * Exercises the transfer server over real loopback sockets: framing of incoming messages, ordered
 * sending of chunks, start and shutdown, and recovery from peers that misbehave. Most tests follow
 * one path: connect a LoopbackClient, accept it, exchange bytes, and call closeClient before the
 * next viewer is accepted. The failure tests finish with expectServed, which proves that a later
 * viewer still gets a full exchange. The last test forks a child that runs out of descriptors,
 * because that limit and its signal handler must not touch the test program itself.
 */
#include "TransferServerFixture.h"

#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>


TEST_F( ParticleTransferServerTest, OneByteWritesGiveTheSameMessageAsOneWrite )
{
    const std::string request = Message( 300, 1 );
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );

    // Each byte is sent once the server has taken the one before, so every read sees one byte.
    const int serverSide = m_server.clientSocket();
    // Writing needs its own thread because receiveMessage blocks this one until all 300 bytes are
    // in.
    std::thread writer( [&] {
        for ( char c : request )
        {
            if ( !viewer.send( std::string( 1, c ) ) ) return;
            // Bounds the wait below, so the writer ends even if the server stops reading early.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 5 );
            int unread = 1;
            while ( unread > 0 && std::chrono::steady_clock::now() < deadline )
            {
                // Asks the server's end of the connection how many bytes are still unread; zero
                // means the last one was taken.
                if ( ::ioctl( serverSide, FIONREAD, &unread ) != 0 ) return;
                std::this_thread::yield();
            }
        }
    } );
    std::vector<uint8_t> trickled;
    const int result = m_server.receiveMessage( trickled );
    // Joined before the first assertion that can return, as destroying a running std::thread
    // terminates the program.
    writer.join();
    ASSERT_EQ( 0, result );
    EXPECT_EQ( request, Text( trickled ) );

    ASSERT_TRUE( viewer.send( request ) );
    std::vector<uint8_t> whole;
    ASSERT_EQ( 0, m_server.receiveMessage( whole ) );
    EXPECT_EQ( trickled, whole );
}

TEST_F( ParticleTransferServerTest, SeveralMessagesInOneWriteAreFramedOneByOne )
{
    // Size 19 is a message with no filler, so the list mixes bare heads with longer bodies.
    const std::string messages[] = { Message( 19, -1 ), Message( 35, 0 ), Message( 19, -2 ), Message( 4096, 1 ) };
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );
    ASSERT_TRUE( viewer.send( messages[0] + messages[1] + messages[2] + messages[3] ) );
    for ( const std::string& m : messages )
    {
        std::vector<uint8_t> got;
        // Each call must stop at the declared size and leave the rest for the next one.
        ASSERT_EQ( 0, m_server.receiveMessage( got ) );
        EXPECT_EQ( m, Text( got ) );
    }
}

TEST_F( ParticleTransferServerTest, BadPeersNeverHoldTheNextViewer )
{
    struct Case
    {
        const char* what;
        std::function<void( LoopbackClient& )> act;
    };
    // The 19-byte head holds the size at offsets 11 to 14. Ten bytes therefore end before the
    // size, while 30 bytes give the whole head and 11 of the 21 body bytes. The bad sizes lie
    // around the limits: 18 is one less than a head, and 64 MiB + 1 is one more than the size used
    // by the last case. The last two peers stay connected and silent, so the server has to give up
    // waiting by itself.
    const Case cases[] = {
        { "closes within the head", []( LoopbackClient& c ) { c.send( Message( 40 ).substr( 0, 10 ) ); c.close(); } },
        { "closes within the body", []( LoopbackClient& c ) { c.send( Message( 40 ).substr( 0, 30 ) ); c.close(); } },
        { "resets within the body", []( LoopbackClient& c ) { c.send( Message( 40 ).substr( 0, 30 ) ); c.reset(); } },
        { "wrong protocol word", []( LoopbackClient& c ) { c.send( "VQMP /2.0" + Message( 40 ).substr( 9 ) ); } },
        { "declares 0", []( LoopbackClient& c ) { c.send( Message( 19, -1, 0 ) ); } },
        { "declares 18", []( LoopbackClient& c ) { c.send( Message( 19, -1, 18 ) ); } },
        { "declares -19", []( LoopbackClient& c ) { c.send( Message( 19, -1, -19 ) ); } },
        { "declares 2^31 - 1", []( LoopbackClient& c ) { c.send( Message( 19, -1, INT_MAX ) ); } },
        { "declares 64 MiB + 1", []( LoopbackClient& c ) { c.send( Message( 19, -1, 64 * 1024 * 1024 + 1 ) ); } },
        { "stops within the head", []( LoopbackClient& c ) { c.send( Message( 40 ).substr( 0, 9 ) ); } },
        { "stops within 64 MiB", []( LoopbackClient& c ) { c.send( Message( 100, 1, 64 * 1024 * 1024 ) ); } },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        LoopbackClient bad( m_server.port() );
        ASSERT_TRUE( bad.connected() );
        ASSERT_EQ( 0, m_server.accept() );
        // The next viewer is already waiting in the backlog.
        LoopbackClient next( m_server.port() );
        c.act( bad );
        // Fresh for each case, so its capacity reflects this receive alone.
        std::vector<uint8_t> got;
        EXPECT_EQ( -1, m_server.receiveMessage( got ) );
        // The buffer grew with what arrived, not with what was declared.
        EXPECT_LT( got.capacity(), size_t( 1 << 20 ) );
        // The bad connection must be given up first, since expectServed begins by accepting the
        // waiting viewer.
        m_server.closeClient();
        expectServed( next );
    }
}

TEST_F( ParticleTransferServerTest, PeerGoneBeforeTheReplyLeavesTheServerRunning )
{
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );
    ASSERT_TRUE( viewer.send( Message( 31, 0 ) ) );
    std::vector<uint8_t> got;
    ASSERT_EQ( 0, m_server.receiveMessage( got ) );
    // The reset comes only after the message was received, because a reset can discard data not
    // yet read.
    viewer.reset();

    // Far more than the socket buffers hold: the write must meet the reset, without SIGPIPE.
    const std::vector<uint8_t> reply( 27 * 1000 * 1000, 0x5a );
    // A chunk is just a pointer and a length, so reply has to outlive the send.
    const ParticleTransferServer::Chunk chunk = { reply.data(), reply.size() };
    EXPECT_EQ( -1, m_server.sendChunks( &chunk, 1 ) );
    // The torn connection ends at the next receive instead of serving after half a reply.
    EXPECT_EQ( -1, m_server.receiveMessage( got ) );
    m_server.closeClient();

    LoopbackClient next( m_server.port() );
    expectServed( next );
}

TEST_F( ParticleTransferServerTest, ViewerThatStopsReadingDoesNotHoldTheServer )
{
    // This viewer stays connected to the end of the test, so no close or reset can end the send;
    // only the server's own stall limit, set to 300 ms by the fixture, can.
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );
    // Far more than both socket buffers hold, to a viewer that never reads.
    const std::vector<uint8_t> reply( 64 * 1024 * 1024, 0x33 );
    const ParticleTransferServer::Chunk chunk = { reply.data(), reply.size() };
    EXPECT_EQ( -1, m_server.sendChunks( &chunk, 1 ) );
    std::vector<uint8_t> got;
    // After a send that failed part way, the server must not take further requests on this
    // connection, even though the viewer is still there.
    EXPECT_EQ( -1, m_server.receiveMessage( got ) );
    m_server.closeClient();
    LoopbackClient next( m_server.port() );
    expectServed( next );
}

TEST_F( ParticleTransferServerTest, ViewerThatLeavesEndsTheNextReceive )
{
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );
    ASSERT_TRUE( viewer.send( Message( 19, -1 ) ) );
    viewer.close();
    std::vector<uint8_t> got;
    // Bytes sent before the close are still delivered; only the following receive meets the end of
    // the connection.
    EXPECT_EQ( 0, m_server.receiveMessage( got ) );
    EXPECT_EQ( -1, m_server.receiveMessage( got ) );
    // The 19 bytes of the first message must not remain in the buffer after a failed receive.
    EXPECT_TRUE( got.empty() );
}

TEST_F( ParticleTransferServerTest, ChunksArriveInOrderAsOneByteStream )
{
    LoopbackClient viewer( m_server.port() );
    ASSERT_EQ( 0, m_server.accept() );
    std::string head( 134, 'h' ), coords( 12 * 100000, 'c' ), normals( 12 * 100000, 'n' ), colors( 3 * 100000, 'r' );
    // Changes every seventh byte, so a lost or repeated piece inside the long run of equal letters
    // shows up.
    for ( size_t i = 0; i < coords.size(); i += 7 ) coords[i] = static_cast<char>( i );
    // The empty chunk in second place must add nothing and must not end the reply early. In total
    // 134 + 1200000 + 1200000 + 300000 = 2700134 bytes go out.
    const ParticleTransferServer::Chunk chunks[] = {
        { head.data(), head.size() }, { nullptr, 0 }, { coords.data(), coords.size() },
        { normals.data(), normals.size() }, { colors.data(), colors.size() } };
    std::string got;
    // Reads while the main thread sends; otherwise a reply of this size could fill the socket
    // buffers and stall the send.
    std::thread reader( [&] { viewer.read( head.size() + coords.size() + normals.size() + colors.size(), got ); } );
    EXPECT_EQ( 0, m_server.sendChunks( chunks, 5 ) );
    // The reader writes to got, so it must be finished before the comparison.
    reader.join();
    EXPECT_TRUE( got == head + coords + normals + colors );
    // Sending no chunks at all counts as success.
    EXPECT_EQ( 0, m_server.sendChunks( chunks, 0 ) );
}

TEST_F( ParticleTransferServerTest, LifecycleLinesAndHandles )
{
    // A separate server is used because the fixture's one was initialized in SetUp, before its
    // output could be captured.
    ParticleTransferServer server;
    EXPECT_EQ( -1, server.listenSocket() );
    EXPECT_EQ( -1, server.clientSocket() );
    ::testing::internal::CaptureStdout();
    // Port 0 lets the system choose a free port, which port() then reports.
    ASSERT_EQ( 0, server.init( 0 ) );
    EXPECT_EQ( "Server initialize done\nServer bind done\nServer listen done\n",
               ::testing::internal::GetCapturedStdout() );

    LoopbackClient viewer( server.port() );
    ::testing::internal::CaptureStdout();
    ASSERT_EQ( 0, server.accept() );
    server.printSockets();
    std::vector<uint8_t> got;
    ASSERT_TRUE( viewer.send( Message( 23, 3 ) ) );
    ASSERT_EQ( 0, server.receiveMessage( got ) );
    // Built while both sockets are open, as closeClient and terminate set the handles to -1.
    const std::string sockets = "Source = " + std::to_string( server.listenSocket() ) +
                                " Destination = " + std::to_string( server.clientSocket() ) + "\n";
    server.closeClient();
    EXPECT_EQ( -1, server.clientSocket() );
    server.terminate();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ( -1, server.listenSocket() );
    // Position 0 ties these lines to the start of the output, in this order; the later lines may
    // appear anywhere.
    EXPECT_EQ( 0u, out.find( "Waiting for connection ...\nConnected from 127.0.0.1\n" + sockets ) ) << out;
    EXPECT_NE( std::string::npos, out.find( "Receive Client Message Size = 23\n" ) ) << out;
    EXPECT_NE( std::string::npos, out.find( "Server terminated\n" ) ) << out;
    EXPECT_TRUE( viewer.closedByPeer() );
    // Nothing to serve once terminated.
    EXPECT_EQ( -1, server.receiveMessage( got ) );
    EXPECT_EQ( -1, server.accept() );
}

TEST_F( ParticleTransferServerTest, PortUsesItsLowSixteenBits )
{
    const int free = m_server.port();
    // Gives up the fixture's port, so that the next server can bind a number known to be usable.
    m_server.terminate();
    ParticleTransferServer wrapped;
    // With a free port of 40000, the argument is 105536, whose low sixteen bits are 40000 again.
    ASSERT_EQ( 0, wrapped.init( 65536 + free ) );
    EXPECT_EQ( free, wrapped.port() );
    // The port is taken now: a second listener fails to bind.
    ParticleTransferServer second;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ( -1, second.init( free ) );
    EXPECT_NE( std::string::npos, ::testing::internal::GetCapturedStdout().find( "Server bind error\n" ) );
    // A failed init must not leave a listening handle behind.
    EXPECT_EQ( -1, second.listenSocket() );
}

TEST_F( ParticleTransferServerTest, ListensOnLoopbackUnlessTheEnvironmentSaysOtherwise )
{
    // Asks the kernel which address the listening socket is bound to, so the check does not depend
    // on what the server reports.
    auto address = []( const ParticleTransferServer& s ) {
        sockaddr_in local;
        socklen_t length = sizeof( local );
        ::getsockname( s.listenSocket(), reinterpret_cast<sockaddr*>( &local ), &length );
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop( AF_INET, &local.sin_addr, text, sizeof( text ) );
        return std::string( text );
    };
    EXPECT_EQ( "127.0.0.1", address( m_server ) );
    ::setenv( "GLIM_LISTEN_ADDRESS", "127.0.0.2", 1 );
    ParticleTransferServer other;
    // EXPECT, not ASSERT, keeps the test running to the unsetenv at its end, so the variable does
    // not leak into later tests.
    EXPECT_EQ( 0, other.init( 0 ) );
    EXPECT_EQ( "127.0.0.2", address( other ) );
    ::setenv( "GLIM_LISTEN_ADDRESS", "every interface", 1 );
    ParticleTransferServer bad;
    // Text that is no address makes init fail; the server does not fall back to loopback.
    EXPECT_EQ( -1, bad.init( 0 ) );
    EXPECT_EQ( -1, bad.listenSocket() );
    ::unsetenv( "GLIM_LISTEN_ADDRESS" );
}

namespace
{

// A global, because a signal handler receives nothing but the signal number.
int g_spare_descriptor = -1;

void FreeSpareDescriptor( int )
{
    ::close( g_spare_descriptor );
}

// What the pipe holds until the deadline; stops early once stop is found or enough bytes came.
std::string Drain( int fd, int milliseconds, const char* stop, size_t enough = SIZE_MAX )
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( milliseconds );
    for ( ;; )
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>( deadline - std::chrono::steady_clock::now() );
        if ( left.count() <= 0 ) return out;
        pollfd wait = { fd, POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to stop.
        if ( ::poll( &wait, 1, static_cast<int>( left.count() ) ) <= 0 ) continue;
        char chunk[512];
        const ssize_t n = ::read( fd, chunk, sizeof( chunk ) );
        // Zero means that every write end of the pipe is closed, so nothing more can come.
        if ( n <= 0 ) return out;
        out.append( chunk, static_cast<size_t>( n ) );
        // Searches all the text gathered so far, so a stop string split between two reads is still
        // found.
        if ( ( stop && out.find( stop ) != std::string::npos ) || out.size() >= enough ) return out;
    }
}

size_t Count( const std::string& text, const std::string& what )
{
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for ( size_t at = text.find( what ); at != std::string::npos; at = text.find( what, at + 1 ) ) n++;
    return n;
}

} // end of namespace

TEST( ParticleTransferServerAcceptTest, FailingAcceptIsRetriedAfterAPauseAndReportedOnce )
{
    // The first pipe carries the child's standard error, the second the port number it listens on.
    int errors[2], ready[2];
    ASSERT_EQ( 0, ::pipe( errors ) );
    ASSERT_EQ( 0, ::pipe( ready ) );
    const pid_t child = ::fork();
    ASSERT_GE( child, 0 );
    if ( child == 0 )
    {
        ::dup2( errors[1], 2 );
        ParticleTransferServer server;
        // Each failure has its own exit code: 2 for init, 3 for reporting the port, 1 for accept.
        // _exit skips the exit handlers copied from the test program.
        if ( server.init( 0 ) != 0 ) ::_exit( 2 );
        const int port = server.port();
        // Out of descriptors: the last one allowed is held back until the parent signals.
        g_spare_descriptor = ::open( "/dev/null", O_RDONLY );
        rlimit limit;
        ::getrlimit( RLIMIT_NOFILE, &limit );
        // The limit is one above the highest number allowed. If the spare is 9, the limit of 10
        // permits 0 to 9. As open returns the lowest free number, all of those are in use, and
        // accept has none left until the spare is closed.
        limit.rlim_cur = g_spare_descriptor + 1;
        ::setrlimit( RLIMIT_NOFILE, &limit );
        struct sigaction action;
        std::memset( &action, 0, sizeof( action ) );
        action.sa_handler = FreeSpareDescriptor;
        ::sigaction( SIGUSR1, &action, nullptr );
        // The port is written only after the handler is installed. The parent signals later than
        // it reads this, and without a handler SIGUSR1 would end the child.
        if ( ::write( ready[1], &port, sizeof( port ) ) != sizeof( port ) ) ::_exit( 3 );
        ::_exit( server.accept() == 0 && server.clientSocket() >= 0 ? 0 : 1 );
    }
    ::close( errors[1] );
    ::close( ready[1] );
    int port = 0;
    // The parent has closed its write ends, so a child that dies early ends this wait at once with
    // too few bytes.
    const std::string portBytes = Drain( ready[0], 10000, nullptr, sizeof( port ) );
    ASSERT_EQ( sizeof( port ), portBytes.size() );
    std::memcpy( &port, portBytes.data(), sizeof( port ) );

    // Connects although the child cannot accept yet, since the kernel completes the handshake from
    // the backlog.
    LoopbackClient viewer( port );
    ASSERT_TRUE( viewer.connected() );
    std::string report = Drain( errors[0], 10000, "\n" );
    EXPECT_NE( std::string::npos, report.find( "Server accept error" ) ) << report;
    // A few retry pauses pass without a second report.
    report += Drain( errors[0], 350, "Server accept error" );
    ::kill( child, SIGUSR1 );
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
    // Checks without blocking, so a child stuck in accept is killed after ten seconds and does not
    // hang the test.
    while ( ::waitpid( child, &status, WNOHANG ) == 0 )
    {
        if ( std::chrono::steady_clock::now() > deadline )
        {
            ::kill( child, SIGKILL );
            ::waitpid( child, &status, 0 );
            break;
        }
        // Polling zero descriptors is simply a pause of 10 ms between checks.
        pollfd none = { -1, 0, 0 };
        ::poll( &none, 0, 10 );
    }
    report += Drain( errors[0], 0, nullptr );
    // Exit code 0 means that accept succeeded once the signal freed the spare descriptor. A child
    // that had to be killed fails here, as it did not exit by itself.
    EXPECT_TRUE( WIFEXITED( status ) && WEXITSTATUS( status ) == 0 ) << status;
    // Counts over the text of all the drains together, so a repeat during the retry pauses would
    // show.
    EXPECT_EQ( 1u, Count( report, "Server accept error" ) ) << report;
    ::close( errors[0] );
    ::close( ready[0] );
}
