/*
 * Serves one viewer at a time over a TCP connection. init opens the listening socket, accept waits
 * for a viewer, and receive and send then exchange whole messages until closeClient or the next
 * accept drops it. Both sockets are plain descriptors in which -1 means none, and one stall limit
 * covers reading and writing. Incoming bytes pass through readUntil, first for the framing and
 * then for the rest; outgoing replies go through sendChunks, which copes with partial writes. A
 * failed send shuts the connection down but leaves closing the descriptor to the later calls.
 */
#include "server/transfer/ParticleTransferServer.h"

#include "server/protocol/ClientMessage.h"
#include "server/protocol/ServerMessage.h"

#include "core/utility/LittleEndian.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cinttypes>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace
{

const char* const DefaultListenAddress = "127.0.0.1";
// A failing accept (out of descriptors, say) is tried again after this pause.
const int AcceptRetryMilliseconds = 100;
// The receive buffer grows by at most this much beyond the bytes that have arrived.
const size_t ReadChunk = 256 * 1024;

// Flushed at once, because stdout is buffered in blocks when it goes to a pipe or file and
// progress lines would appear late.
void Line( const char* text )
{
    std::printf( "%s\n", text );
    std::fflush( stdout );
}

// Takes the descriptor by reference and resets it to -1, so a second call does nothing and cannot
// close a number the system has since given to something else.
void CloseSocket( int& socket )
{
    if ( socket < 0 ) return;
    ::shutdown( socket, SHUT_RDWR );
    ::close( socket );
    socket = -1;
}

// Errors after which accepting again cannot help.
bool IsLastingAcceptError( int error )
{
    // These point to the listening descriptor or the arguments, not to the moment. Calling accept
    // without a successful init ends here, with EBADF for descriptor -1.
    return error == EBADF || error == EINVAL || error == ENOTSOCK || error == EOPNOTSUPP || error == EFAULT;
}

} // end of namespace

ParticleTransferServer::ParticleTransferServer():
    m_listen_socket( -1 ), m_client_socket( -1 ), m_stall_milliseconds( DefaultStallMilliseconds )
{
}

ParticleTransferServer::~ParticleTransferServer()
{
    CloseSocket( m_client_socket );
    CloseSocket( m_listen_socket );
}

// Returns 0 when listening and -1 otherwise; after a failure m_listen_socket is -1. A connected
// client is left alone.
int ParticleTransferServer::init( int32_t port )
{
    // An earlier listener is closed first, so that init can be repeated, even for the same port.
    CloseSocket( m_listen_socket );
    // The server serves any peer without a login: loopback unless the operator opts in.
    const char* env = std::getenv( "GLIM_LISTEN_ADDRESS" );
    const char* address = env && *env ? env : DefaultListenAddress;
    sockaddr_in local;
    std::memset( &local, 0, sizeof( local ) );
    local.sin_family = AF_INET;
    // Only the low 16 bits count: 70000 becomes 4464. With 0 the system picks a free port, which
    // port() then reports.
    local.sin_port = htons( static_cast<uint16_t>( port & 0xffff ) );
    // inet_pton takes dotted IPv4 addresses only, so a host name such as "localhost" is refused.
    if ( ::inet_pton( AF_INET, address, &local.sin_addr ) != 1 )
    {
        std::fprintf( stderr, "GLIM_LISTEN_ADDRESS '%s' is not an IPv4 address\n", address );
        return -1;
    }

    m_listen_socket = ::socket( AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0 );
    if ( m_listen_socket < 0 )
    {
        Line( "Server initialize error" );
        return -1;
    }
    Line( "Server initialize done" );
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt( m_listen_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof( one ) );
    if ( ::bind( m_listen_socket, reinterpret_cast<const sockaddr*>( &local ), sizeof( local ) ) != 0 )
    {
        Line( "Server bind error" );
        CloseSocket( m_listen_socket );
        return -1;
    }
    Line( "Server bind done" );
    if ( ::listen( m_listen_socket, 1 ) != 0 )
    {
        Line( "Server listen error" );
        CloseSocket( m_listen_socket );
        return -1;
    }
    Line( "Server listen done" );
    return 0;
}

// Blocks until a viewer connects. The previous client is dropped first, so at most one is held; -1
// comes back only for a lasting error.
int ParticleTransferServer::accept()
{
    CloseSocket( m_client_socket );
    Line( "Waiting for connection ..." );
    bool reported = false;
    sockaddr_in peer;
    for ( ;; )
    {
        // accept4 overwrites the length, so it is set anew for each attempt.
        socklen_t length = sizeof( peer );
        const int client = ::accept4( m_listen_socket, reinterpret_cast<sockaddr*>( &peer ), &length, SOCK_CLOEXEC );
        if ( client >= 0 )
        {
            m_client_socket = client;
            break;
        }
        // Saved at once, since later library calls may change errno.
        const int error = errno;
        if ( error == EINTR ) continue;
        if ( IsLastingAcceptError( error ) )
        {
            std::fprintf( stderr, "Server accept error: %s\n", std::strerror( error ) );
            return -1;
        }
        // Out of descriptors or memory, or a peer gone before it was taken: say so once, then
        // try again after a pause instead of spinning.
        if ( !reported )
        {
            std::fprintf( stderr, "Server accept error: %s; trying again\n", std::strerror( error ) );
            reported = true;
        }
        std::this_thread::sleep_for( std::chrono::milliseconds( AcceptRetryMilliseconds ) );
    }

    // Small replies follow large ones: do not let them wait for acknowledgements.
    const int one = 1;
    ::setsockopt( m_client_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof( one ) );
    // A viewer that stops reading a reply must not hold the server for ever.
    if ( m_stall_milliseconds > 0 )
    {
        timeval limit;
        // Whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us. A limit
        // of zero or less leaves sending without a timeout.
        limit.tv_sec = m_stall_milliseconds / 1000;
        limit.tv_usec = ( m_stall_milliseconds % 1000 ) * 1000;
        ::setsockopt( m_client_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof( limit ) );
    }

    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop( AF_INET, &peer.sin_addr, text, sizeof( text ) );
    std::printf( "Connected from %s\n", text );
    std::fflush( stdout );
    return 0;
}

bool ParticleTransferServer::printSockets() const
{
    std::printf( "Source = %d Destination = %d\n", m_listen_socket, m_client_socket );
    std::fflush( stdout );
    return true;
}

// size is the total length wanted, counting bytes already in message, so a second call with a
// larger size continues where the first stopped. On failure the bytes received so far stay in
// message.
bool ParticleTransferServer::readUntil( std::vector<uint8_t>& message, size_t size )
{
    while ( message.size() < size )
    {
        // Between messages the viewer may stay silent as long as it likes; a message it has begun
        // must keep coming.
        if ( !message.empty() )
        {
            pollfd wait = { m_client_socket, POLLIN, 0 };
            // The wait starts afresh for each piece, so the limit applies to silence, not to the
            // whole transfer; a slow but steady viewer is not cut off.
            const int ready = ::poll( &wait, 1, m_stall_milliseconds > 0 ? m_stall_milliseconds : -1 );
            if ( ready < 0 && errno == EINTR ) continue;
            if ( ready == 0 )
            {
                std::fprintf( stderr, "Receive stalled after %zu of %zu bytes\n", message.size(), size );
                return false;
            }
            if ( ready < 0 ) return false;
        }
        const size_t have = message.size();
        // Memory follows the data that arrives, not the length announced: for 1000000 bytes the
        // first step reserves 262144.
        const size_t want = std::min( size - have, ReadChunk );
        message.resize( have + want );
        const ssize_t got = ::recv( m_client_socket, message.data() + have, want, 0 );
        // Shrunk back to what really arrived, also on error, because message.size() is the count
        // of received bytes that the loop depends on.
        message.resize( have + ( got > 0 ? static_cast<size_t>( got ) : 0 ) );
        if ( got > 0 ) continue;
        if ( got < 0 && errno == EINTR ) continue;
        // Zero bytes means that the viewer closed its side, which ends the read just as an error
        // does.
        return false;
    }
    return true;
}

int ParticleTransferServer::receiveMessage( std::vector<uint8_t>& message )
{
    int32_t size = 0;
    return this->receiveMessage( message, size );
}

// Reads the fixed framing part, checks it, and only then asks for the rest. If the framing does
// not arrive, size keeps the caller's value.
int ParticleTransferServer::receiveMessage( std::vector<uint8_t>& message, int32_t& size )
{
    message.clear();
    if ( m_client_socket < 0 || !this->readUntil( message, ClientMessage::FramingSize ) ) return -1;
    // Taken straight from the bytes before the check, so the log and the caller see the stated
    // size even when the framing is refused.
    size = qiv::little_endian::Load<int32_t>( message.data() + ClientMessage::HeaderSize );
    int32_t checked = 0;
    const ClientMessage::UnpackError framing = ClientMessage::CheckFraming( message.data(), checked );
    std::printf( "Receive Client Message Size = %d\n", size );
    std::fflush( stdout );
    if ( framing != ClientMessage::NoError )
    {
        std::fprintf( stderr, "Receive Client Message: %s (size %d): connection closed\n",
                      ClientMessage::ErrorText( framing ), size );
        return -1;
    }
    // The stated size includes the framing bytes already read, so they stay at the front of
    // message and only the remainder is fetched.
    return this->readUntil( message, static_cast<size_t>( size ) ) ? 0 : -1;
}

int ParticleTransferServer::receive( ClientMessage& request )
{
    request.setMessageSize( 0 );
    std::vector<uint8_t> message;
    int32_t size = 0;
    const int received = this->receiveMessage( message, size );
    // Set before the result is tested, so a caller can see the announced size of a message that
    // failed.
    request.setMessageSize( size );
    if ( received != 0 ) return -1;
    // unpack reports why it refuses a message.
    return request.unpack( message.data(), message.size() ) == 0 ? -1 : 0;
}

// The message size covers the head only; particle arrays follow it unannounced by that number.
// With 10 particles, 120 bytes of coordinates, 120 of normals and 30 of colours come after the
// head.
int ParticleTransferServer::send( const ServerMessage& reply )
{
    const int64_t size = reply.byteSize();
    // Checked in every build: a reply that misstates its size would desynchronise the viewer.
    if ( size != reply.messageSize() )
    {
        std::fprintf( stderr, "Assertion failed: m_message_size == message.m_message_size (%d != %" PRId64 ")\n",
                      reply.messageSize(), size );
        std::abort();
    }
    std::printf( "Send Server Message Size = %" PRId64 "\nSend Server Particle Size = %d\n", size,
                 reply.particleCount() );
    std::fflush( stdout );

    std::vector<uint8_t> head( static_cast<size_t>( size ) );
    const bool particles = reply.isDataReply() && reply.particleCount() > 0;
    if ( reply.packHead( head.data(), head.size() ) != size ||
         ( particles && !( reply.coords() && reply.normals() && reply.colors() ) ) )
    {
        std::fprintf( stderr, "Send Server Message: the reply cannot be packed\n" );
        // The viewer is waiting for a reply that will not come, so the connection is ended instead
        // of leaving it waiting.
        this->failConnection();
        return -1;
    }
    const size_t n = particles ? 3 * static_cast<size_t>( reply.particleCount() ) : 0;
    // The arrays are sent from the reply's own memory without a copy, so the reply must stay
    // unchanged until sendChunks returns.
    const Chunk chunks[] = { { head.data(), head.size() },
                             { reply.coords(), n * sizeof( float ) },
                             { reply.normals(), n * sizeof( float ) },
                             { reply.colors(), n } };
    return this->sendChunks( chunks, particles ? 4 : 1 );
}

// index and offset mark the first unsent byte: all chunks before index are done, and offset bytes
// of chunk index are sent. Each pass rebuilds the list from there.
int ParticleTransferServer::sendChunks( const Chunk* chunks, size_t count )
{
    if ( m_client_socket < 0 ) return -1;
    size_t index = 0;
    size_t offset = 0;
    while ( index < count )
    {
        iovec parts[64];
        size_t n = 0;
        for ( size_t i = index; i < count && n < 64; i++ )
        {
            const size_t skip = i == index ? offset : 0;
            // Empty chunks, or one already fully sent, add no part. If nothing but such chunks is
            // left, n stays 0 and the loop ends.
            if ( chunks[i].size == skip ) continue;
            parts[n].iov_base = const_cast<char*>( static_cast<const char*>( chunks[i].data ) + skip );
            parts[n].iov_len = chunks[i].size - skip;
            n++;
        }
        if ( n == 0 ) break;
        msghdr header;
        std::memset( &header, 0, sizeof( header ) );
        header.msg_iov = parts;
        header.msg_iovlen = n;
        // A viewer gone away must not end the process through SIGPIPE.
        const ssize_t sent = ::sendmsg( m_client_socket, &header, MSG_NOSIGNAL );
        if ( sent < 0 )
        {
            if ( errno == EINTR ) continue;
            // An expired send timeout arrives here too. Part of the reply may be out already, so
            // the stream cannot be resumed with another message.
            this->failConnection();
            return -1;
        }
        size_t left = static_cast<size_t>( sent );
        // Example with chunks of 100, 0 and 50 bytes and 120 sent: the first takes 100, the empty
        // one takes none, and the remaining 20 become the offset in the third.
        while ( index < count && left >= chunks[index].size - offset )
        {
            left -= chunks[index].size - offset;
            offset = 0;
            index++;
        }
        offset += left;
    }
    return 0;
}

// Shuts down without closing, so m_client_socket keeps its number reserved. The next receive finds
// the stream ended and returns -1, and closeClient or accept then releases the descriptor.
void ParticleTransferServer::failConnection()
{
    ::shutdown( m_client_socket, SHUT_RDWR );
}

// The listener stays open, so accept can take the next viewer.
int ParticleTransferServer::closeClient()
{
    CloseSocket( m_client_socket );
    return 0;
}

int ParticleTransferServer::terminate()
{
    CloseSocket( m_listen_socket );
    CloseSocket( m_client_socket );
    Line( "Server terminated" );
    return 0;
}

// Asks the system for the bound port, which matters after init( 0 ). Returns 0 when there is no
// listener or the query fails.
int ParticleTransferServer::port() const
{
    sockaddr_in local;
    socklen_t length = sizeof( local );
    if ( m_listen_socket < 0 || ::getsockname( m_listen_socket, reinterpret_cast<sockaddr*>( &local ), &length ) != 0 )
        return 0;
    return ntohs( local.sin_port );
}
