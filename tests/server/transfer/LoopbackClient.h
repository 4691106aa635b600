#ifndef GLIM_TESTS_SERVER_TRANSFER_LOOPBACK_CLIENT_H
#define GLIM_TESTS_SERVER_TRANSFER_LOOPBACK_CLIENT_H

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A viewer's end of a loopback connection for the tests: blocking writes, reads bounded by a
// deadline.
class LoopbackClient
{
public:
    explicit LoopbackClient( int port ): m_socket( ::socket( AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0 ) )
    {
        sockaddr_in to;
        std::memset( &to, 0, sizeof( to ) );
        to.sin_family = AF_INET;
        to.sin_port = htons( static_cast<uint16_t>( port ) );
        to.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        // The kernel completes the handshake from the listen backlog, so a single-threaded test
        // can connect here first and call the server's accept afterwards.
        m_connected = m_socket >= 0 && ::connect( m_socket, reinterpret_cast<sockaddr*>( &to ), sizeof( to ) ) == 0;
        // Without this, small writes could be held back until earlier ones are acknowledged.
        const int one = 1;
        ::setsockopt( m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof( one ) );
    }
    ~LoopbackClient() { close(); }
    // A copy would close the same descriptor a second time.
    LoopbackClient( const LoopbackClient& ) = delete;
    LoopbackClient& operator=( const LoopbackClient& ) = delete;

    bool connected() const { return m_connected; }

    bool send( const std::string& bytes ) const
    {
        size_t done = 0;
        while ( done < bytes.size() )
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE
            // would end the whole test program.
            const ssize_t n = ::send( m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL );
            if ( n < 0 && errno == EINTR ) continue;
            if ( n <= 0 ) return false;
            done += static_cast<size_t>( n );
        }
        return true;
    }

    // Exactly size bytes, or false when the deadline passes or the connection ends first.
    bool read( size_t size, std::string& out, int milliseconds = 10000 ) const
    {
        out.clear();
        // One deadline covers the whole read, however many pieces it arrives in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( milliseconds );
        char chunk[65536];
        while ( out.size() < size )
        {
            if ( !waitReadable( deadline ) ) return false;
            // Never asks for more than is still missing, so bytes of a following reply stay in the
            // socket for the next read.
            const size_t want = std::min( sizeof( chunk ), size - out.size() );
            const ssize_t n = ::recv( m_socket, chunk, want, 0 );
            if ( n < 0 && errno == EINTR ) continue;
            if ( n <= 0 ) return false;
            out.append( chunk, static_cast<size_t>( n ) );
        }
        return true;
    }

    // True when the server closes the connection before the deadline, with nothing more to read.
    bool closedByPeer( int milliseconds = 10000 ) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds( milliseconds );
        char c;
        for ( ;; )
        {
            if ( !waitReadable( deadline ) ) return false;
            const ssize_t n = ::recv( m_socket, &c, 1, 0 );
            if ( n < 0 && errno == EINTR ) continue;
            // A byte that arrives makes n 1 and the answer false; a reset counts as closed.
            return n == 0 || ( n < 0 && errno == ECONNRESET );
        }
    }

    // Closes with a reset, as a crashed viewer does.
    void reset()
    {
        // Lingering for zero seconds makes close drop unsent data and send a reset.
        linger hard = { 1, 0 };
        ::setsockopt( m_socket, SOL_SOCKET, SO_LINGER, &hard, sizeof( hard ) );
        close();
    }

    void close()
    {
        if ( m_socket >= 0 ) ::close( m_socket );
        m_socket = -1;
    }

private:
    bool waitReadable( std::chrono::steady_clock::time_point deadline ) const
    {
        for ( ;; )
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>( deadline -
                                                                                      std::chrono::steady_clock::now() );
            // Also keeps negative values from poll, which would take them as no time limit.
            if ( left.count() <= 0 ) return false;
            pollfd wait = { m_socket, POLLIN, 0 };
            const int ready = ::poll( &wait, 1, static_cast<int>( left.count() ) );
            // Hang-ups and errors count as ready too; the recv that follows reports them.
            if ( ready > 0 ) return true;
            if ( ready < 0 && errno != EINTR ) return false;
        }
    }

    int m_socket;
    bool m_connected;
};

#endif
