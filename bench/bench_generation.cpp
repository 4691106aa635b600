// A generation request on a data set of 1,000,000 tetrahedra in four subvolumes with a particle limit
// of 10,000,000: the server program as a child on loopback, timed at the client from the request's
// first byte to the final reply's last byte, beside the same imports and sampling run in this process
// through the generator slots. Rounds alternate which goes first, so both see the same machine load;
// prints both times, their ratio (goal: the server adds at most 10 %) and particles per second.
#include "server/app/Argument.h"
#include "server/app/GeneratorSlot.h"
#include "server/app/SubpixelLevelEstimate.h"
#include "server/data/FilterInformationList.h"
#include "server/protocol/ServerMessage.h"
#include "server/protocol/testing/ViewerCodec.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the server
// inherits this process's environment.
extern char** environ;

namespace
{

const int Subvolumes = 4;
// Cubes per subvolume along x, y, z; five tetrahedra each: 250,000 cells per subvolume.
const int Nx = 50, Ny = 40, Nz = 25;
// Edge length of a cube. The whole box is 4 * 50 * 0.02 = 4.0 long in x, 0.8 in y and 0.5 in z.
const float Side = 0.02f;
// Goes into the request and into the in-process Argument alike; both sides must work under the
// same limit for their levels and counts to be comparable.
const int32_t Limit = 10000000;
// An odd number, so the median is a measured ratio: the fifth of nine after sorting.
const int Rounds = 9;

double Seconds()
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now().time_since_epoch() ).count();
}

// Appends the raw bytes of v in the machine's byte order. The argument's type sets the width of
// the field, which is why callers cast integers to int32_t or uint32_t.
template <typename T>
void Put( std::string& out, T v )
{
    out.append( reinterpret_cast<const char*>( &v ), sizeof( v ) );
}

// The aggregate layout (file type 1): one information file and one data file for all subvolumes.
// The node value is (x + y) over the box, so colour and opacity vary across the data set.
std::string WriteDataSet( const std::filesystem::path& dir )
{
    // 51 * 41 * 26 = 54,366 nodes per subvolume. Nodes on the face between two subvolumes are
    // stored in both.
    const int nodes = ( Nx + 1 ) * ( Ny + 1 ) * ( Nz + 1 );
    const int cells = 5 * Nx * Ny * Nz;
    const float box[6] = { 0, 0, 0, Subvolumes * Nx * Side, Ny * Side, Nz * Side };
    std::string gvi;
    // Nine 32-bit integers, with the node and cell totals first and the number of subvolumes last.
    // The fields carry no names in the file, so their order is the format.
    for ( int32_t v : { Subvolumes * nodes, Subvolumes * cells, 4, 1, 1, 1, 0, 0, Subvolumes } ) Put( gvi, v );
    for ( float v : box ) Put( gvi, v );
    for ( int j = 0; j < Subvolumes; ++j ) Put( gvi, int32_t( nodes ) );
    for ( int j = 0; j < Subvolumes; ++j ) Put( gvi, int32_t( cells ) );
    for ( int j = 0; j < Subvolumes; ++j )
    {
        // Subvolumes are slabs side by side along x, sharing the full y and z extent: number 1
        // covers x from 1.0 to 2.0.
        for ( float v : { j * Nx * Side, 0.0f, 0.0f, ( j + 1 ) * Nx * Side, box[4], box[5] } ) Put( gvi, v );
    }
    // These two equal the smallest and largest node value written below: 0 at the origin and 1 at
    // the far corner, where ( 4.0 + 0.8 ) / 4.8 = 1.
    Put( gvi, 0.0f );
    Put( gvi, 1.0f );
    std::ofstream( dir / "bench.gvi", std::ios::binary ) << gvi;

    std::string data;
    Put( data, int32_t( 0 ) );
    Put( data, int32_t( Subvolumes - 1 ) );
    // Node index within one subvolume, from 0, with i fastest: node( 1, 2, 3 ) = 1 + 51 * ( 2 + 41
    // * 3 ) = 6376. The coordinate loops below must write nodes in this order.
    const auto node = [&]( int i, int j, int k ) { return uint32_t( i + ( Nx + 1 ) * ( j + ( Ny + 1 ) * k ) ); };
    // Values are held back here because they follow the connections and coordinates of the last
    // subvolume in the file.
    std::vector<float> values;
    for ( int s = 0; s < Subvolumes; ++s )
    {
        for ( int k = 0; k < Nz; ++k )
            for ( int j = 0; j < Ny; ++j )
                for ( int i = 0; i < Nx; ++i )
                {
                    uint32_t v[8];
                    // The bits of c choose the corner: c = 6 is binary 110, so it is (i, j + 1, k
                    // + 1).
                    for ( int c = 0; c < 8; ++c ) v[c] = node( i + ( c & 1 ), j + ( ( c >> 1 ) & 1 ), k + ( c >> 2 ) );
                    // Four tetrahedra cut off corners 0, 3, 5 and 6, each a sixth of the cube; the
                    // last one takes the remaining third in the middle.
                    const int tets[5][4] = { { 0, 1, 2, 4 }, { 3, 2, 1, 7 }, { 5, 1, 4, 7 }, { 6, 2, 4, 7 }, { 1, 2, 4, 7 } };
                    for ( const auto& t : tets )
                        for ( int c : t ) Put( data, v[c] );
                }
        for ( int k = 0; k <= Nz; ++k )
            for ( int j = 0; j <= Ny; ++j )
                for ( int i = 0; i <= Nx; ++i )
                {
                    // The column is counted across the whole data set before scaling. Column 50 of
                    // subvolume 0 and column 0 of subvolume 1 thus both compute 50 * Side, and the
                    // shared faces coincide exactly.
                    const float x = ( s * Nx + i ) * Side;
                    const float y = j * Side;
                    Put( data, x );
                    Put( data, y );
                    Put( data, k * Side );
                    values.push_back( ( x + y ) / ( box[3] + box[4] ) );
                }
    }
    for ( float v : values ) Put( data, v );
    std::ofstream( dir / "bench_0000001_0000001.dat", std::ios::binary ) << data;
    return ( dir / "bench.gvi" ).string();
}

// Builds both the load and the generation request, and InProcess feeds its synthesizer from the
// same function, so server and reference use one transfer function.
viewer::ViewerRequest Request( const std::string& gvi, int32_t kind )
{
    viewer::ViewerRequest r = kind == ClientMessage::LoadKind ? viewer::ViewerRequest::Load( gvi )
                                                              : viewer::ViewerRequest::Generate( gvi, 'u', 0, 1, Limit );
    // The names "tc" and "to" tie the table to the expressions on the next line; both colour and
    // opacity follow q1. The range 0 to 1 covers the node values.
    r.addTableFunction( "T", "tc", "to", 256, 0.0f, 1.0f );
    r.variableExpressions() = { { "tc", "q1" }, { "to", "q1" } };
    r.setColorSynthesis( "T" );
    r.setOpacitySynthesis( "T" );
    return r;
}

// The viewer's side: requests out, replies read to their last byte (the particles into one buffer
// that is reused, not parsed).
class Client
{
public:
    // The server needs time to start listening, so the connection is tried up to 200 times, 50 ms
    // apart, about ten seconds in all. If none succeeds, ok() is false.
    explicit Client( int port )
    {
        m_socket = ::socket( AF_INET, SOCK_STREAM, 0 );
        sockaddr_in to;
        std::memset( &to, 0, sizeof( to ) );
        to.sin_family = AF_INET;
        to.sin_port = htons( uint16_t( port ) );
        to.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        for ( int attempt = 0; attempt < 200; ++attempt )
        {
            if ( ::connect( m_socket, reinterpret_cast<sockaddr*>( &to ), sizeof( to ) ) == 0 ) return;
            ::poll( nullptr, 0, 50 );
        }
        ::close( m_socket );
        // Marks the closed socket so that the destructor does not close the descriptor a second
        // time.
        m_socket = -1;
    }
    ~Client()
    {
        if ( m_socket >= 0 ) ::close( m_socket );
    }
    bool ok() const { return m_socket >= 0; }

    bool send( viewer::ViewerRequest request )
    {
        const std::vector<unsigned char> bytes = request.bytes();
        size_t at = 0;
        while ( at < bytes.size() )
        {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the server into an error return instead of a SIGPIPE that would
            // end the benchmark.
            const ssize_t n = ::send( m_socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL );
            if ( n <= 0 ) return false;
            at += size_t( n );
        }
        return true;
    }

    // One whole reply; its bytes stay in buffer(). False when the connection ends first.
    bool reply( size_t& size )
    {
        size = 0;
        // The length of a reply is not known in advance. Reading starts with ErrorReplySize bytes,
        // then ReplySize works out the length from what has arrived and the loop goes on until
        // that much is there.
        int64_t want = ServerMessage::ErrorReplySize;
        while ( int64_t( size ) < want )
        {
            // The buffer grows but does not shrink, so later rounds reuse its memory instead of
            // timing new allocations.
            if ( m_buffer.size() < size_t( want ) ) m_buffer.resize( size_t( want ) );
            // At most the missing bytes are asked for, so that the start of the next reply stays
            // in the socket.
            const ssize_t n = ::recv( m_socket, m_buffer.data() + size, size_t( want ) - size, 0 );
            if ( n <= 0 ) return false;
            size += size_t( n );
            want = viewer::ReplySize( m_buffer.data(), size );
            if ( want < 0 ) return false;
        }
        return true;
    }
    // Valid until the next reply(), which overwrites the bytes and may move the buffer.
    const unsigned char* buffer() const { return m_buffer.data(); }

private:
    int m_socket = -1;
    std::vector<unsigned char> m_buffer;
};

// Result of one timed run, for the server and for the in-process reference. ok starts false, so an
// early return from Generate counts as a failure.
struct ServerRun
{
    double seconds = 0;
    uint64_t particles = 0;
    int32_t level = 0;
    bool ok = false;
};

// One generation request: header, one reply per subvolume, the final reply.
ServerRun Generate( Client& client, const std::string& gvi )
{
    ServerRun run;
    const double t0 = Seconds();
    if ( !client.send( Request( gvi, ClientMessage::GenerateKind ) ) ) return run;
    size_t size = 0;
    if ( !client.reply( size ) ) return run;
    viewer::Reply header;
    viewer::ParseReply( client.buffer(), size, header );
    for ( int32_t i = 0; i < header.subvolumeCount; ++i )
    {
        if ( !client.reply( size ) ) return run;
        int32_t count = 0;
        // The count is copied straight from its place in the reply, 16 bytes after the first
        // ErrorReplySize bytes, which spares the timed section a full parse. memcpy needs no
        // alignment.
        std::memcpy( &count, client.buffer() + ServerMessage::ErrorReplySize + 16, 4 );
        run.particles += uint64_t( count );
    }
    if ( !client.reply( size ) ) return run;
    // The clock stops before the final reply is parsed; the checks below are not part of the
    // measured time.
    run.seconds = Seconds() - t0;
    viewer::Reply last;
    viewer::ParseReply( client.buffer(), size, last );
    run.level = last.subpixelLevel;
    run.ok = last.serverStatus == 0 && last.histogramFlag == 1;
    return run;
}

// The same imports and sampling in this process, through the slots the server uses.
struct InProcess
{
    FilterInformationList list;
    std::vector<std::string> words{ "bench_generation" };
    // Points into the strings of words, so words must not change while argv is in use.
    std::vector<char*> argv;
    std::unique_ptr<Argument> argument;
    TransferFunctionSynthesizerCreator creator;
    std::unique_ptr<TransferFunctionSynthesizer> synthesizer;
    GeneratorSlot slot;
    qiv::Camera camera;

    // Does the untimed setup. The list comes first because the component count, the sampling step
    // and the level estimate are taken from it; the estimate comes after the other settings
    // because it is given the Argument that holds them.
    explicit InProcess( const std::string& gvi )
    {
        list.load( gvi );
        for ( std::string& w : words ) argv.push_back( &w[0] );
        argv.push_back( nullptr );
        argument.reset( new Argument( int( words.size() ), argv.data() ) );
        creator.setNumberOfComponents( *list.files().front() );
        const viewer::ViewerRequest request = Request( gvi, ClientMessage::GenerateKind );
        creator.setRequest( request );
        synthesizer.reset( creator.createSynthesizer() );
        synthesizer->removeUnusedTransferFunctions();
        // argument gets a plain pointer; the synthesizer stays owned by this object.
        argument->setSynthesizer( synthesizer.get() );
        argument->setSamplingMethod( 'u' );
        argument->setParticleLimit( Limit );
        argument->setSamplingStep( computeSamplingStep( list ) );
        SubpixelLevelEstimate estimate;
        argument->setSubpixelLevel( estimate.estimate( *argument, list, camera ) );
        slot.setInformationFile( list.files().front().get() );
    }

    ServerRun run()
    {
        ServerRun r;
        const double t0 = Seconds();
        for ( int j = 0; j < Subvolumes; ++j )
        {
            // The subvolumes are generated one after another through the same slot. A null object
            // adds no particles, and each object is counted before the slot releases it.
            glim::PointObject* object = slot.generate( *argument, camera, 0, j );
            r.particles += object ? object->numberOfVertices() : 0;
            slot.releaseObject();
        }
        r.seconds = Seconds() - t0;
        r.level = int32_t( argument->subpixelLevel() );
        r.ok = true;
        return r;
    }
};

// Standard output of this process goes to /dev/null while the generators print their progress.
class QuietOutput
{
public:
    QuietOutput()
    {
        // Text still buffered belongs to the real output and must be written before descriptor 1
        // is redirected.
        std::fflush( stdout );
        m_saved = ::dup( 1 );
        const int null = ::open( "/dev/null", O_WRONLY );
        ::dup2( null, 1 );
        ::close( null );
    }
    ~QuietOutput()
    {
        // Flushed first, while descriptor 1 is still /dev/null; otherwise leftover progress text
        // would appear among the results.
        std::fflush( stdout );
        ::dup2( m_saved, 1 );
        ::close( m_saved );
    }

private:
    int m_saved;
};

// Binding to port 0 lets the system choose a free port, and getsockname tells which. The socket is
// closed again so that the server can bind the port itself.
int FreePort()
{
    const int s = ::socket( AF_INET, SOCK_STREAM, 0 );
    sockaddr_in local;
    std::memset( &local, 0, sizeof( local ) );
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
    socklen_t length = sizeof( local );
    ::bind( s, reinterpret_cast<sockaddr*>( &local ), sizeof( local ) );
    ::getsockname( s, reinterpret_cast<sockaddr*>( &local ), &length );
    ::close( s );
    return ntohs( local.sin_port );
}

} // end of namespace

int main()
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ( "glim_bench_generation_" + std::to_string( ::getpid() ) );
    std::filesystem::create_directories( dir );
    const std::string gvi = WriteDataSet( dir );

    const int port = FreePort();
    const std::string program = GLIM_SERVER_PROGRAM;
    std::vector<std::string> words = { program, "-p", std::to_string( port ) };
    std::vector<char*> argv;
    for ( std::string& w : words ) argv.push_back( &w[0] );
    argv.push_back( nullptr );
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    // Silences the child only; this process keeps its own output.
    posix_spawn_file_actions_addopen( &actions, 1, "/dev/null", O_WRONLY, 0 );
    posix_spawn_file_actions_addopen( &actions, 2, "/dev/null", O_WRONLY, 0 );
    pid_t pid = -1;
    // posix_spawn returns an error number, with 0 for success, and takes the program's path as it
    // stands without searching PATH.
    const int spawned = posix_spawn( &pid, program.c_str(), &actions, nullptr, argv.data(), environ );
    posix_spawn_file_actions_destroy( &actions );
    // Becomes 0 only after the results are printed, so any earlier failure gives a failing exit
    // status.
    int status = 1;
    if ( spawned == 0 )
    {
        Client client( port );
        size_t size = 0;
        if ( client.ok() && client.send( Request( gvi, ClientMessage::LoadKind ) ) && client.reply( size ) )
        {
            // Held by pointer so that it can be built while output is silenced and still outlive
            // that block.
            std::unique_ptr<InProcess> made;
            {
                QuietOutput quiet;
                made.reset( new InProcess( gvi ) );
            }
            InProcess& local = *made;
            // The first request after a load measures the cells' volumes once.
            const ServerRun first = Generate( client, gvi );
            std::vector<double> ratios;
            ServerRun best_server, best_local;
            best_server.seconds = best_local.seconds = 1e30;
            bool ok = first.ok;
            for ( int round = 0; round < Rounds && ok; ++round )
            {
                ServerRun s, l;
                if ( round % 2 == 0 ) s = Generate( client, gvi );
                {
                    QuietOutput quiet;
                    l = local.run();
                }
                if ( round % 2 == 1 ) s = Generate( client, gvi );
                // The same level; the counts differ only by the random rounding of each cell's count.
                const double drift = std::fabs( double( s.particles ) - double( l.particles ) );
                // Both sides must reach the same level and agree to 0.5 % in particles: with
                // 8,000,000 in process, a difference of up to 40,000 passes. Otherwise the times
                // would compare different work.
                ok = s.ok && s.level == l.level && drift <= 0.005 * double( l.particles );
                if ( !ok )
                {
                    std::printf( "mismatch: server %llu particles at level %d, in-process %llu at level %d\n",
                                 (unsigned long long)s.particles, s.level, (unsigned long long)l.particles, l.level );
                }
                // The ratio is formed within a round, where both runs saw nearly the same machine
                // load.
                ratios.push_back( s.seconds / l.seconds );
                if ( s.seconds < best_server.seconds ) best_server = s;
                if ( l.seconds < best_local.seconds ) best_local = l;
            }
            // Sent after a mismatch as well. The results are ignored because the child is killed
            // and reaped below in any case.
            client.send( viewer::ViewerRequest::Terminate() );
            client.reply( size );
            if ( ok )
            {
                std::sort( ratios.begin(), ratios.end() );
                std::printf( "generation request, %d cells in %d subvolumes, particle limit %d, level %d, %llu particles\n",
                             Subvolumes * 5 * Nx * Ny * Nz, Subvolumes, Limit, best_server.level,
                             (unsigned long long)best_server.particles );
                std::printf( "  first request after the load (volumes measured): %.3f s\n", first.seconds );
                std::printf( "  server, first byte of the request to last byte of the final reply: %.3f s (best of %d), "
                             "%.2f M particles/s\n",
                             best_server.seconds, Rounds, best_server.particles / best_server.seconds / 1e6 );
                std::printf( "  in-process imports and sampling, no server:                       %.3f s (best of %d), "
                             "%.2f M particles/s\n",
                             best_local.seconds, Rounds, best_local.particles / best_local.seconds / 1e6 );
                // A median of 1.080 means the server took 8 % longer than the bare imports and
                // sampling. The goal is only printed and does not affect the exit status.
                std::printf( "  server / in-process: median of the paired rounds %.3f, best against best %.3f (goal <= 1.10)\n",
                             ratios[ratios.size() / 2], best_server.seconds / best_local.seconds );
                status = 0;
            }
        }
        else
        {
            std::printf( "the server could not be reached or did not load the data set\n" );
        }
        ::kill( pid, SIGKILL );
        ::waitpid( pid, nullptr, 0 );
    }
    // Comes after the child has been reaped, so the server is no longer using the data set.
    std::filesystem::remove_all( dir );
    return status;
}
