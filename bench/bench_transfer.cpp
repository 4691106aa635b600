// Replies of 1,000,000 particles over loopback to a client that reads them: the transfer server's
// send path against a plain loop of send() over the same bytes on the same connection, run after
// run in turn, so both see the same machine load. Prints bytes per second of each and their ratio.
#include "server/protocol/ServerMessage.h"
#include "server/transfer/ParticleTransferServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const size_t Particles = 1000000;
const int Runs = 31;

// Reads replies of a known size and reports each one complete.
class Reader
{
public:
    Reader( int socket, size_t replyBytes ): m_socket( socket ), m_reply( replyBytes ), m_thread( [this] { run(); } ) {}
    ~Reader()
    {
        ::shutdown( m_socket, SHUT_RDWR );
        m_thread.join();
    }
    void waitForReplies( int count )
    {
        std::unique_lock<std::mutex> lock( m_mutex );
        m_done.wait( lock, [&] { return m_replies >= count || m_failed; } );
    }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        std::vector<char> buffer( 1 << 20 );
        size_t inReply = 0;
        for ( ;; )
        {
            const ssize_t n = ::recv( m_socket, buffer.data(), buffer.size(), 0 );
            if ( n <= 0 ) break;
            inReply += static_cast<size_t>( n );
            while ( inReply >= m_reply )
            {
                inReply -= m_reply;
                std::lock_guard<std::mutex> lock( m_mutex );
                m_replies++;
                m_done.notify_all();
            }
        }
        std::lock_guard<std::mutex> lock( m_mutex );
        m_failed = true;
        m_done.notify_all();
    }

    int m_socket;
    size_t m_reply;
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_replies = 0;
    bool m_failed = false;
    std::thread m_thread;
};

int Connect( int port )
{
    const int s = ::socket( AF_INET, SOCK_STREAM, 0 );
    sockaddr_in to;
    std::memset( &to, 0, sizeof( to ) );
    to.sin_family = AF_INET;
    to.sin_port = htons( static_cast<uint16_t>( port ) );
    to.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
    if ( ::connect( s, reinterpret_cast<sockaddr*>( &to ), sizeof( to ) ) != 0 ) return -1;
    return s;
}

// The reference: one buffer, send() until every byte is written.
bool PlainSend( int socket, const std::vector<char>& bytes )
{
    size_t done = 0;
    while ( done < bytes.size() )
    {
        const ssize_t n = ::send( socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL );
        if ( n <= 0 ) return false;
        done += static_cast<size_t>( n );
    }
    return true;
}

double Median( std::vector<double> v )
{
    std::sort( v.begin(), v.end() );
    return v[v.size() / 2];
}

} // end of namespace

int main()
{
    // The server's progress lines would drown the figures.
    std::fflush( stdout );
    const int saved = ::dup( 1 );
    std::FILE* quiet = std::freopen( "/dev/null", "w", stdout );
    (void)quiet;

    ParticleTransferServer server;
    if ( server.init( 0 ) != 0 ) return 1;
    const int client = Connect( server.port() );
    if ( client < 0 || server.accept() != 0 ) return 1;

    std::vector<float> coords( 3 * Particles, 0.25f ), normals( 3 * Particles, -1.0f );
    std::vector<uint8_t> colors( 3 * Particles, 200 );
    ServerMessage reply;
    reply.setStatusCode( ServerMessage::GenerateCode );
    reply.setParticles( static_cast<int32_t>( Particles ), coords.data(), normals.data(), colors.data() );
    reply.setMessageSize( static_cast<int32_t>( reply.byteSize() ) );
    const qiv::ByteBuffer packed = reply.pack();
    const std::vector<char> whole( packed.data(), packed.data() + packed.size() );

    Reader reader( client, whole.size() );
    std::vector<double> serverRates, plainRates, ratios;
    int replies = 0;
    auto timed = [&]( auto send ) {
        const auto start = std::chrono::steady_clock::now();
        if ( !send() ) return -1.0;
        reader.waitForReplies( ++replies );
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return reader.failed() ? -1.0 : whole.size() / took.count();
    };
    // One warm-up each, then runs in turn.
    for ( int run = -1; run < Runs; run++ )
    {
        // Which goes first alternates, so neither always finds the connection warmed by the other.
        auto viaServer = [&] { return timed( [&] { return server.send( reply ) == 0; } ); };
        auto plain = [&] { return timed( [&] { return PlainSend( server.clientSocket(), whole ); } ); };
        double s, p;
        if ( run % 2 == 0 )
        {
            s = viaServer();
            p = plain();
        }
        else
        {
            p = plain();
            s = viaServer();
        }
        if ( s < 0 || p < 0 ) return 1;
        if ( run < 0 ) continue;
        serverRates.push_back( s );
        plainRates.push_back( p );
        // Neighbouring runs see the same load: their ratio is steadier than a ratio of medians.
        ratios.push_back( s / p );
    }
    server.closeClient();
    server.terminate();

    std::fflush( stdout );
    ::dup2( saved, 1 );
    const double s = Median( serverRates ), p = Median( plainRates );
    std::printf( "reply of %zu particles: %zu bytes, median of %d runs each\n", Particles, whole.size(), Runs );
    std::printf( "server send path : %8.1f MB/s\n", s / 1e6 );
    std::printf( "plain send() loop: %8.1f MB/s\n", p / 1e6 );
    std::printf( "ratio            : %8.3f (median of the runs' ratios; goal >= 0.9)\n", Median( ratios ) );
    return 0;
}
