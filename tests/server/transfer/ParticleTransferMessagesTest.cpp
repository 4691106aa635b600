/*
 * Checks how the server's requests and replies look on the wire, with the viewer's own codec at
 * the other end of a real loopback connection. Requests built by ViewerRequest go through
 * LoopbackClient into receive, which unpacks them into one reused ClientMessage. Replies go the
 * other way: a test fills a ServerMessage, sets its size from byteSize last, and the helper sent
 * measures what arrives. The final test needs no connection, as it checks that a wrong size stops
 * the program.
 */
#include "TransferServerFixture.h"

#include "server/protocol/ClientMessage.h"
#include "server/protocol/ServerMessage.h"
#include "server/protocol/testing/ViewerCodec.h"

#include <cstring>

namespace
{

std::string Bytes( viewer::ViewerRequest request )
{
    const std::vector<unsigned char> b = request.bytes();
    return std::string( b.begin(), b.end() );
}

class ParticleTransferMessagesTest : public ParticleTransferServerTest
{
protected:
    void SetUp() override
    {
        ParticleTransferServerTest::SetUp();
        // Connecting comes before accept because both run on this thread, and accept waits for a
        // viewer.
        m_viewer.reset( new LoopbackClient( m_server.port() ) );
        ASSERT_TRUE( m_viewer->connected() );
        ASSERT_EQ( 0, m_server.accept() );
    }

    // Sends the reply, then a marker reply, and returns what the viewer read before the marker.
    std::string sent( const ServerMessage& reply, size_t expected )
    {
        ServerMessage marker;
        marker.setStatusCode( 999 );
        marker.setServerStatus( 1 );
        // The size is taken after the other fields are set, since send insists that it matches the
        // message.
        marker.setMessageSize( static_cast<int32_t>( marker.byteSize() ) );
        EXPECT_EQ( 0, m_server.send( reply ) );
        EXPECT_EQ( 0, m_server.send( marker ) );
        std::string got, end;
        // Reading exactly the expected count exposes both errors: a longer reply leaves its tail
        // in front of the marker, and a shorter one lets this read swallow the marker's first
        // bytes.
        EXPECT_TRUE( m_viewer->read( expected, got ) );
        EXPECT_TRUE( m_viewer->read( 26, end ) );
        EXPECT_EQ( 0u, end.find( "VQMP /1.0 999 OK\r\n" ) ) << "the reply was not " << expected << " bytes long";
        return got;
    }

    // Replaced by a new client whenever a test has made the server drop the connection.
    std::unique_ptr<LoopbackClient> m_viewer;
};

} // end of namespace

TEST_F( ParticleTransferMessagesTest, RequestsUnpackIntoTheOneRecord )
{
    const std::string load = Bytes( viewer::ViewerRequest::Load( "data/run.gvi", "" ) );
    const std::string held = Bytes( viewer::ViewerRequest::GenerateHeld( 5 ) );
    // Both requests travel in one write, so the first receive must stop at the end of the load and
    // leave the second whole.
    ASSERT_TRUE( m_viewer->send( load + held ) );
    ClientMessage request;
    ASSERT_EQ( 0, m_server.receive( request ) );
    EXPECT_EQ( ClientMessage::LoadKind, request.initParam() );
    EXPECT_EQ( int32_t( load.size() ), request.messageSize() );
    EXPECT_EQ( "data/run.gvi", request.inputPath() );
    ASSERT_EQ( 0, m_server.receive( request ) );
    EXPECT_EQ( ClientMessage::GenerateHeldKind, request.initParam() );
    EXPECT_EQ( 31, request.messageSize() );
    EXPECT_EQ( 5, request.step() );
    // The second request brings no path, so the one from the load has to survive in the reused
    // record.
    EXPECT_EQ( "data/run.gvi", request.inputPath() );
}

TEST_F( ParticleTransferMessagesTest, RefusedRequestsEndTheConnectionAndKeepTheRecord )
{
    ClientMessage request;
    ASSERT_TRUE( m_viewer->send( Bytes( viewer::ViewerRequest::Load( "kept.gvi", "" ) ) ) );
    ASSERT_EQ( 0, m_server.receive( request ) );

    // A load whose path runs past the message: the size field is cut with the bytes.
    std::string cut = Bytes( viewer::ViewerRequest::Load( "a/long/path.gvi", "" ) );
    cut.resize( cut.size() - 12 );
    const int32_t cutSize = static_cast<int32_t>( cut.size() );
    // The size sits at offset 11, after the nine-byte protocol word and two more bytes. Rewriting
    // it makes the cut message complete as a frame, so the refusal must come from the path inside
    // it.
    std::memcpy( &cut[11], &cutSize, 4 );
    std::string word = Bytes( viewer::ViewerRequest::Leave() );
    word[4] = 'X';
    struct Case
    {
        const char* what;
        std::string bytes;
        int32_t declared;
    };
    const Case cases[] = { { "a path past the end", cut, cutSize }, { "wrong protocol word", word, 19 } };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        ASSERT_TRUE( m_viewer->send( c.bytes ) );
        EXPECT_EQ( -1, m_server.receive( request ) );
        // The size field takes the refused message's value, while the kind and path below still
        // belong to the earlier load.
        EXPECT_EQ( c.declared, request.messageSize() );
        EXPECT_EQ( ClientMessage::LoadKind, request.initParam() );
        EXPECT_EQ( "kept.gvi", request.inputPath() );
        // A refused request ends the connection, so the next case needs a fresh viewer and another
        // accept.
        m_server.closeClient();
        m_viewer.reset( new LoopbackClient( m_server.port() ) );
        ASSERT_EQ( 0, m_server.accept() );
    }
}

TEST_F( ParticleTransferMessagesTest, DataReplyIsItsSizePlus27BytesPerParticle )
{
    const int32_t n = 1000;
    std::vector<float> coords( 3 * n ), normals( 3 * n );
    std::vector<uint8_t> colors( 3 * n );
    for ( int i = 0; i < 3 * n; i++ )
    {
        // Values change with position and differ between arrays, so swapped or shifted data fails
        // the comparisons below. Colors wrap after 255.
        coords[i] = 0.5f * i;
        normals[i] = -1.0f * i;
        colors[i] = static_cast<uint8_t>( i );
    }
    ServerMessage reply;
    reply.setStatusCode( 100 );
    reply.setTimeStep( 7 );
    reply.setParticles( n, coords.data(), normals.data(), colors.data() );
    reply.setMessageSize( static_cast<int32_t>( reply.byteSize() ) );
    // The declared size leaves the particles out. Each adds 12 bytes of coordinates, 12 of normals
    // and 3 of colors, so 1000 particles add 27000 bytes.
    const size_t size = reply.messageSize() + 27 * size_t( n );
    const std::string got = sent( reply, size );

    viewer::Reply parsed;
    std::string error;
    ASSERT_EQ( size, viewer::ParseReply( reinterpret_cast<const unsigned char*>( got.data() ), got.size(), parsed,
                                         &error ) )
        << error;
    EXPECT_EQ( 100, parsed.code() );
    EXPECT_EQ( 7, parsed.timeStep );
    ASSERT_EQ( size_t( 3 * n ), parsed.coords.size() );
    EXPECT_EQ( 0, std::memcmp( coords.data(), parsed.coords.data(), 12 * n ) );
    EXPECT_EQ( 0, std::memcmp( normals.data(), parsed.normals.data(), 12 * n ) );
    EXPECT_EQ( 0, std::memcmp( colors.data(), parsed.colors.data(), 3 * n ) );
}

TEST_F( ParticleTransferMessagesTest, ErrorAndHistogramRepliesCarryNoParticles )
{
    std::vector<float> coords( 30 ), normals( 30 );
    std::vector<uint8_t> colors( 30 );
    ServerMessage error;
    error.setStatusCode( 899 );
    error.setServerStatus( 1 );
    // Ten particles would add 270 bytes; the total of 26 shows that an error status keeps them off
    // the wire.
    error.setParticles( 10, coords.data(), normals.data(), colors.data() );
    error.setMessageSize( static_cast<int32_t>( error.byteSize() ) );
    EXPECT_EQ( 26u, sent( error, 26 ).size() );

    ServerMessage histograms;
    histograms.setStatusCode( 100 );
    histograms.setParticles( 10, coords.data(), normals.data(), colors.data() );
    histograms.allocateHistograms( 1 );
    // Particles are set here as well, yet with the flag on only the 4268 bytes of the message
    // itself may arrive.
    histograms.setHistogramFlag( 1 );
    histograms.setMessageSize( static_cast<int32_t>( histograms.byteSize() ) );
    EXPECT_EQ( 4268u, sent( histograms, 4268 ).size() );
}

TEST( ParticleTransferSendDeathTest, MisstatedReplySizeStopsTheProgram )
{
    ServerMessage reply;
    reply.setStatusCode( 130 );
    // One byte too many is enough. The server was never initialized, so the expected text shows
    // that the size check is what stopped it. EXPECT_DEATH runs the statement in a child process,
    // and the test program goes on.
    reply.setMessageSize( static_cast<int32_t>( reply.byteSize() ) + 1 );
    ParticleTransferServer server;
    EXPECT_DEATH( server.send( reply ), "m_message_size == message.m_message_size" );
}
