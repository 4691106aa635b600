#ifndef GLIM_TRANSFER_PARTICLE_TRANSFER_SERVER_H
#define GLIM_TRANSFER_PARTICLE_TRANSFER_SERVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class ClientMessage;
class ServerMessage;

// The server's end of the single TCP connection to the viewer: a listening socket, one viewer at a
// time, one framed request in and one reply out per call. Blocking sockets, main thread only.
class ParticleTransferServer
{
public:
    enum
    {
        DefaultStallMilliseconds = 30000 // a message that stops arriving midway ends the connection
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
    // One request, unpacked into request; 0, or -1 when no whole, well-formed message arrived (the
    // caller then ends the connection). The declared size is kept in the request either way.
    int receive( ClientMessage& request );
    // One reply, its particle arrays sent from where they are; 0, or -1 when the connection failed.
    // A reply whose messageSize differs from its byte size stops the program: a caller's fault.
    int send( const ServerMessage& reply );
    // One whole message, head included, into message; 0, or -1 when the viewer closed the
    // connection, the connection failed, the head is not a request's (protocol word, a size in
    // [19, 64 MiB]) or the message stopped arriving for longer than the stall time.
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
    // How long a started message or a reply may make no progress (0 or less: no limit); read when a
    // viewer is accepted and at every receive.
    void setStallMilliseconds( int milliseconds ) { m_stall_milliseconds = milliseconds; }

private:
    int receiveMessage( std::vector<uint8_t>& message, int32_t& size );
    bool readUntil( std::vector<uint8_t>& message, size_t size );
    void failConnection();

    int m_listen_socket;
    int m_client_socket;
    int m_stall_milliseconds;
};

#endif
