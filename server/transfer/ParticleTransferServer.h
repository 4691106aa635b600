#ifndef GLIM_TRANSFER_PARTICLE_TRANSFER_SERVER_H
#define GLIM_TRANSFER_PARTICLE_TRANSFER_SERVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The server's end of the single TCP connection to the viewer: a listening socket, one viewer at a
// time, one framed request in and one reply out per call. Blocking sockets, main thread only.
class ParticleTransferServer
{
public:
    enum
    {
        HeadSize = 15,                      // read before the message size is known
        MinMessageSize = 19,                // the smallest request
        MaxMessageSize = 64 * 1024 * 1024,  // the most a peer may make the server buffer
        DefaultStallMilliseconds = 30000    // a message that stops arriving midway ends the connection
    };

    // One piece of a reply, sent in order with the others.
    struct Chunk
    {
        const void* data;
        size_t size;
    };

    ParticleTransferServer();
    // Closes what is still open.
    ~ParticleTransferServer();
    ParticleTransferServer( const ParticleTransferServer& ) = delete;
    ParticleTransferServer& operator=( const ParticleTransferServer& ) = delete;

    // Listens on the low 16 bits of port (0: a free port, see port()) at 127.0.0.1, or at the
    // address GLIM_LISTEN_ADDRESS names; 0, or -1 with a message.
    int init( int32_t port );
    // Blocks until a viewer connects; 0, or -1 when there is no usable listening socket.
    int accept();
    bool printSockets() const;
    // One whole message, head included, into message; 0, or -1 when the viewer closed the
    // connection, the connection failed, the declared size is outside [MinMessageSize,
    // MaxMessageSize] or the message stopped arriving for longer than the stall time.
    int receiveMessage( std::vector<uint8_t>& message );
    // Writes every chunk in order; 0, or -1 when the connection failed, which also shuts the
    // connection so that the next receive ends it instead of reading after a torn reply.
    int sendChunks( const Chunk* chunks, size_t count );
    int closeClient();
    int terminate();

    // The port the listening socket is bound to; 0 without one.
    int port() const;
    int listenSocket() const { return m_listen_socket; }
    int clientSocket() const { return m_client_socket; }
    // How long a started message or a reply may make no progress.
    void setStallMilliseconds( int milliseconds ) { m_stall_milliseconds = milliseconds; }

private:
    bool readUntil( std::vector<uint8_t>& message, size_t size );
    void failConnection();

    int m_listen_socket;
    int m_client_socket;
    int m_stall_milliseconds;
};

#endif
