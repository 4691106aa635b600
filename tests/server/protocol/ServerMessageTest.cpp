/*
 * Checks the bytes a ServerMessage packs into, and that the viewer-side parser reads them back.
 * Each test fills a message through its setters, then compares byteSize, packedSize and the packed
 * bytes with a sequence built by hand in WireBytes, so a mistake in packing is not repeated in the
 * expectation. Sizes are written as sums of the fixed parts: 26 bytes of head, 88 of description
 * and 4 of histogram flag make 118, and two empty range tables add 16. The parser tests then take
 * packed replies, parse them and pack the result again.
 */
#include "server/protocol/ServerMessage.h"
#include "server/protocol/testing/ViewerCodec.h"
#include "tests/server/protocol/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Copies the packed buffer into a vector so that gtest can compare it whole. A refused pack gives
// a buffer of size 0 and so an empty vector.
Bytes Pack( const ServerMessage& m )
{
    const qiv::ByteBuffer b = m.pack();
    return Bytes( b.data(), b.data() + b.size() );
}

// A reply whose description fields all differ: time step 5 .. step count 13, box (1,2,3)-(4,5,6),
// values -1..2, nodes 100, elements 40, element type 4, file type 2, components 3.
ServerMessage Described( int code )
{
    // The particle count is left out because setParticles supplies it; 9 is skipped in the
    // numbering where that field sits on the wire.
    ServerMessage m;
    m.setStatusCode( code );
    m.setTimeStep( 5 );
    m.setSubpixelLevel( 6 );
    m.setRepeatLevel( 7 );
    m.setLevelIndex( 8 );
    m.setSubvolumeCount( 10 );
    m.setStartStep( 11 );
    m.setEndStep( 12 );
    m.setStepCount( 13 );
    m.setMinCoord( 1, 2, 3 );
    m.setMaxCoord( 4, 5, 6 );
    m.setMinValue( -1 );
    m.setMaxValue( 2 );
    m.setNodeCount( 100 );
    m.setElementCount( 40 );
    m.setElementType( 4 );
    m.setFileType( 2 );
    m.setComponentCount( 3 );
    return m;
}

// Two particles.
const float Coords[6] = { 0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f };
// Coordinates, normals and colours hold different values, so arrays packed in the wrong order
// would show up in the byte comparison.
const float Normals[6] = { 1, 0, 0, 0, 0, -1 };
const uint8_t Colors[6] = { 255, 128, 0, 1, 2, 3 };

// The wire form of the fields set by Described, in wire order: nine int32, eight floats and five
// int32, 36 + 32 + 20 = 88 bytes. The particle count comes fifth, between the level index and the
// subvolume count. A new value in Described needs the same change here.
WireBytes DescriptionBytes( int32_t particles )
{
    WireBytes b;
    b.i32( 5 ).i32( 6 ).i32( 7 ).i32( 8 ).i32( particles ).i32( 10 ).i32( 11 ).i32( 12 ).i32( 13 );
    b.f32( 1 ).f32( 2 ).f32( 3 ).f32( 4 ).f32( 5 ).f32( 6 ).f32( -1 ).f32( 2 );
    b.i32( 100 ).i32( 40 ).i32( 4 ).i32( 2 ).i32( 3 );
    return b;
}

} // end of namespace

// Particles, histograms and a range are all set on purpose: none of them may add to the size or
// the bytes of an error reply. What remains is the 18-byte status line, the size and the server
// status, 18 + 4 + 4 = 26.
TEST( ServerMessageTest, ErrorReplyIsTwentySixBytesWhateverElseItHolds )
{
    const float coords[3] = { 1, 2, 3 };
    const uint8_t colors[3] = { 1, 2, 3 };
    ServerMessage m = Described( 899 );
    m.setParticles( 1, coords, coords, colors );
    m.setHistogramFlag( 1 );
    m.allocateHistograms( 2 );
    VariableRange range;
    range.update( "a", 1.0f );
    m.setVariableRange( range );
    m.setServerStatus( 1 );
    m.setMessageSize( static_cast<int32_t>( m.byteSize() ) );
    const Bytes expected = { 'V', 'Q', 'M', 'P', ' ', '/', '1', '.', '0', ' ', '8', '9', '9', ' ', 'O', 'K', '\r', '\n',
                             26, 0, 0, 0, 1, 0, 0, 0 };
    EXPECT_EQ( 26, m.byteSize() );
    EXPECT_EQ( 26, m.packedSize() );
    EXPECT_EQ( expected, Pack( m ) );
}

// byteSize counts the reply up to the particle arrays, while packedSize includes them. The size
// field carries the first of the two, so a reader has to add the arrays from the particle count.
TEST( ServerMessageTest, DataReplyCarriesTheDescriptionThenTheParticles )
{
    // No particles and an empty range: 118 + 16 bytes.
    ServerMessage empty = Described( 0 );
    empty.setMessageSize( 134 );
    EXPECT_EQ( 134, empty.byteSize() );
    WireBytes e;
    // After the description come the entry counts of the minimum and maximum tables, both 0, and
    // then the histogram flag.
    e.raw( "VQMP /1.0 000 OK\r\n" ).i32( 134 ).i32( 0 ).append( DescriptionBytes( 0 ) ).i64( 0 ).i64( 0 ).i32( 0 );
    EXPECT_EQ( e.bytes, Pack( empty ) );

    // Two particles and two range entries in byte order of their names.
    ServerMessage m = Described( 100 );
    m.setParticles( 2, Coords, Normals, Colors );
    VariableRange range;
    range.update( "b_var_o", 4.0f );
    range.update( "B_var_c", -2.0f );
    range.update( "B_var_c", 3.0f );
    range.update( "b_var_o", 5.0f );
    m.setVariableRange( range );
    // An entry takes 8 bytes of length, the 7 characters of the name, a zero byte and a 4-byte
    // float, 20 in all. Two entries in each of two tables add 80, so the size is 214.
    const int32_t size = 118 + 16 + 2 * ( 13 + 7 ) * 2;
    EXPECT_EQ( size, m.byteSize() );
    // A particle takes 12 bytes of coordinates, 12 of normal and 3 of colour, so two particles add
    // 54.
    EXPECT_EQ( size + 54, m.packedSize() );
    m.setMessageSize( size );
    WireBytes d;
    d.raw( "VQMP /1.0 100 OK\r\n" ).i32( size ).i32( 0 ).append( DescriptionBytes( 2 ) );
    // The minima of all names come first, then the maxima in a table of their own. Upper case
    // sorts before lower case, so B_var_c leads although b_var_o was updated first.
    d.i64( 2 ).counted( "B_var_c" ).f32( -2.0f ).counted( "b_var_o" ).f32( 4.0f );
    d.i64( 2 ).counted( "B_var_c" ).f32( 3.0f ).counted( "b_var_o" ).f32( 5.0f );
    d.i32( 0 );
    // The arrays follow one another whole; they are not interleaved per particle.
    for ( float f : Coords ) d.f32( f );
    for ( float f : Normals ) d.f32( f );
    for ( uint8_t c : Colors ) d.u8( c );
    EXPECT_EQ( d.bytes, Pack( m ) );

    // The head alone is the packed reply up to the arrays, even with the arrays missing.
    std::vector<unsigned char> head( size );
    m.setParticles( 2, nullptr, nullptr, nullptr );
    // The count stays 2, so the description is unchanged. A buffer one byte too small gives 0
    // instead of a partial head.
    EXPECT_EQ( size, m.packHead( head.data(), head.size() ) );
    EXPECT_EQ( 0, m.packHead( head.data(), head.size() - 1 ) );
    EXPECT_TRUE( std::equal( head.begin(), head.end(), d.bytes.begin() ) );
}

// A histogram entry has two int64 bin counts, 2 * 256 int64 bins and two names. With empty names
// that is 16 + 4096 + 2 * 9 = 4130 bytes, or 34 + 4096, and the table count before the entries
// takes 4 more.
TEST( ServerMessageTest, HistogramReplyCarriesTheTablesInEntryOrder )
{
    // One transfer function with empty names: 118 + 16 + 4 + 34 + 4096 bytes.
    ServerMessage one = Described( 100 );
    one.setHistogramFlag( 1 );
    one.allocateHistograms( 1 );
    EXPECT_EQ( 4268, one.byteSize() );
    EXPECT_EQ( 4268, one.packedSize() );
    EXPECT_EQ( 4268u, Pack( one ).size() );

    // Two entries; colour sums for "T2" only, opacity sums for "T1" and "T2" in the synthesizer's order.
    std::vector<uint64_t> color( 256 ), opacity( 512 );
    for ( uint64_t i = 0; i < 256; ++i ) color[i] = 1000 + i;
    for ( uint64_t i = 0; i < 512; ++i ) opacity[i] = 5000 + i;
    ServerMessage m = Described( 100 );
    m.setHistogramFlag( 1 );
    m.allocateHistograms( 2 );
    const std::vector<std::string> request = { "T1", "T2" };
    m.setColorHistograms( 1, color.data(), request, { "T2" } );
    // The sums lie in blocks of 256 in the order of the last argument, not of the request: bins 0
    // to 255 belong to T2 and 256 to 511 to T1.
    m.setOpacityHistograms( 2, opacity.data(), request, { "T2", "T1" } );
    const int32_t size = 118 + 16 + 4 + 2 * ( 34 + 8 * 512 ) + 2 + 2 + 2;
    EXPECT_EQ( size, m.byteSize() );
    m.setMessageSize( size );

    WireBytes h;
    h.raw( "VQMP /1.0 100 OK\r\n" ).i32( size ).i32( 0 ).append( DescriptionBytes( 0 ) ).i64( 0 ).i64( 0 ).i32( 1 );
    // Entries follow the request, so T1 comes first. It got no colour sums and still sends 256
    // zero bins with an empty name.
    h.i32( 2 );
    h.i64( 256 );
    for ( int i = 0; i < 256; ++i ) h.i64( 0 );
    h.i64( 256 );
    for ( int i = 0; i < 256; ++i ) h.i64( 5256 + i ); // the second opacity sum belongs to T1
    h.counted( "" ).counted( "T1" );
    h.i64( 256 );
    for ( int i = 0; i < 256; ++i ) h.i64( 1000 + i );
    h.i64( 256 );
    for ( int i = 0; i < 256; ++i ) h.i64( 5000 + i );
    h.counted( "T2" ).counted( "T2" );
    EXPECT_EQ( h.bytes, Pack( m ) );

    // After the final reply the histograms go; the next reply is a data reply again.
    m.releaseHistograms();
    EXPECT_EQ( 0, m.histogramFlag() );
    EXPECT_EQ( 0, m.histogramCount() );
    EXPECT_EQ( 134, m.byteSize() );
}

// A block of sums finds its entry by name, and only the first match within the allocated tables
// takes it. Other entries keep 256 zero bins and an empty name, and names without an entry are
// dropped.
TEST( ServerMessageTest, HistogramsGoToTheFirstEntryOfTheirName )
{
    struct Case
    {
        const char* what;
        std::vector<std::string> request;
        std::vector<std::string> names;
        int32_t allocated;
        std::vector<std::string> expected; // colour name per entry; "" for a zero histogram
    };
    const Case cases[] = {
        { "twice in the request", { "A", "B", "A" }, { "A" }, 3, { "A", "", "" } },
        { "not in the request", { "A", "B" }, { "Z" }, 2, { "", "" } },
        { "reordered", { "A", "B", "C" }, { "C", "A" }, 3, { "A", "", "C" } },
        { "entry beyond the tables", { "A", "B", "C" }, { "C", "A" }, 2, { "A", "" } },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        std::vector<uint64_t> sums( 256 * c.names.size() );
        // Bin 7 of block j holds j + 1, which tells the blocks apart. In the reordered case C has
        // 1 and A has 2, so entry 0 must show 2 and entry 2 must show 1.
        for ( size_t j = 0; j < c.names.size(); ++j ) sums[256 * j + 7] = j + 1;
        ServerMessage m;
        m.allocateHistograms( c.allocated );
        m.setColorHistograms( static_cast<int32_t>( c.names.size() ), sums.data(), c.request, c.names );
        ASSERT_EQ( c.expected, m.colorHistogramNames() );
        for ( size_t i = 0; i < c.expected.size(); ++i )
        {
            uint64_t expected_bin = 0;
            for ( size_t j = 0; j < c.names.size(); ++j )
            {
                if ( c.names[j] == c.expected[i] ) expected_bin = j + 1;
            }
            EXPECT_EQ( expected_bin, m.colorHistograms()[i][7] ) << i;
            EXPECT_EQ( 256u, m.colorHistograms()[i].size() );
            EXPECT_EQ( 256u, m.colorBinCounts()[i] );
        }
        // The opacity side is not touched.
        EXPECT_EQ( std::vector<std::string>( static_cast<size_t>( c.allocated ) ), m.opacityHistogramNames() );
    }
}

// One particle makes the reply 134 + 27 = 161 bytes. A buffer of 160, a null array with a positive
// count, or a negative count each give 0.
TEST( ServerMessageTest, PackRefusesWhatItCannotWriteWhole )
{
    const float coords[3] = { 1, 2, 3 };
    const uint8_t colors[3] = { 1, 2, 3 };
    ServerMessage m = Described( 100 );
    m.setParticles( 1, coords, coords, colors );
    unsigned char buffer[200];
    EXPECT_EQ( 134 + 27, m.pack( buffer, sizeof( buffer ) ) );
    EXPECT_EQ( 0, m.pack( buffer, 134 + 26 ) );
    m.setParticles( 1, coords, nullptr, colors );
    EXPECT_EQ( 0, m.pack( buffer, sizeof( buffer ) ) );
    m.setParticles( -1, coords, coords, colors );
    EXPECT_EQ( 0, m.pack( buffer, sizeof( buffer ) ) );
    EXPECT_EQ( 0u, m.pack().size() );
    // A histogram reply sends no particles whatever the count says.
    m.setHistogramFlag( 1 );
    // With the flag set and no tables the reply is 134 + 4 = 138 bytes, though the particle count
    // is still -1.
    m.allocateHistograms( 0 );
    EXPECT_EQ( 138, m.pack( buffer, sizeof( buffer ) ) );
}

TEST( ServerMessageTest, StatusLines )
{
    for ( int code : { 0, 100, 130, 899, 999 } )
    {
        ServerMessage m;
        m.setStatusCode( code );
        // 18 characters and the terminating zero of snprintf. Code 0 has to come out as 000, which
        // keeps the line at a fixed length.
        char expected[19];
        std::snprintf( expected, sizeof( expected ), "VQMP /1.0 %03d OK\r\n", code );
        EXPECT_EQ( std::string( expected, 18 ), std::string( m.statusLine(), 18 ) );
    }
}

TEST( ViewerCodecTest, ParsesEveryReplyShape )
{
    ServerMessage data = Described( 100 );
    data.setParticles( 2, Coords, Normals, Colors );
    VariableRange range;
    range.update( "x_var_c", 1.0f );
    range.update( "x_var_c", 3.0f );
    data.setVariableRange( range );
    data.setMessageSize( static_cast<int32_t>( data.byteSize() ) );

    ServerMessage histogram = Described( 100 );
    histogram.setHistogramFlag( 1 );
    histogram.allocateHistograms( 1 );
    std::vector<uint64_t> sums( 256, 3 );
    histogram.setOpacityHistograms( 1, sums.data(), { "T" }, { "T" } );
    histogram.setMessageSize( static_cast<int32_t>( histogram.byteSize() ) );

    ServerMessage error = Described( 899 );
    error.setServerStatus( 1 );
    error.setMessageSize( 26 );

    // Each reply arrives after another's bytes; ReplySize tells how far to read.
    for ( const ServerMessage* m : { &data, &histogram, &error } )
    {
        const Bytes bytes = Pack( *m );
        int64_t need = viewer::ReplySize( bytes.data(), 0 );
        EXPECT_EQ( 26, need );
        uint64_t have = 0;
        // ReplySize is asked again with the bytes it last wanted, until it wants no more. The head
        // alone settles an error reply at 26 bytes; the others need more rounds as counts become
        // readable.
        while ( have < static_cast<uint64_t>( need ) )
        {
            have = static_cast<uint64_t>( need );
            ASSERT_LE( have, bytes.size() );
            need = viewer::ReplySize( bytes.data(), have );
        }
        EXPECT_EQ( bytes.size(), have );

        viewer::Reply reply;
        std::string why;
        ASSERT_EQ( bytes.size(), viewer::ParseReply( bytes.data(), bytes.size(), reply, &why ) ) << why;
        EXPECT_EQ( m->messageSize(), reply.messageSize );
        EXPECT_EQ( m->serverStatus(), reply.serverStatus );
        if ( m == &error )
        {
            EXPECT_EQ( 899, reply.code() );
            // An error reply ends after its head, so there is no description to compare.
            continue;
        }
        EXPECT_EQ( 100, reply.code() );
        EXPECT_EQ( 13, reply.stepCount );
        EXPECT_EQ( 6.0f, reply.maxCoord[2] );
        EXPECT_EQ( 3, reply.componentCount );
        EXPECT_EQ( m->histogramFlag(), reply.histogramFlag );
        // The parsed reply packs back to the same bytes.
        ServerMessage again = Described( 100 );
        again.setMessageSize( reply.messageSize );
        again.setVariableRange( reply.variableRange );
        again.setHistogramFlag( reply.histogramFlag );
        again.setParticles( reply.particleCount, reply.coords.data(), reply.normals.data(), reply.colors.data() );
        if ( reply.histogramFlag == 1 )
        {
            ASSERT_EQ( 1u, reply.histograms.size() );
            EXPECT_EQ( "T", reply.histograms[0].opacityName );
            again.allocateHistograms( 1 );
            again.setOpacityHistograms( 1, reply.histograms[0].opacity.data(), { "T" }, { "T" } );
        }
        EXPECT_EQ( bytes, Pack( again ) );
    }

    // A size field that differs from the reply's bytes, and a reply cut short, are not replies.
    Bytes bytes = Pack( data );
    viewer::Reply reply;
    std::string why;
    EXPECT_EQ( 0u, viewer::ParseReply( bytes.data(), bytes.size() - 1, reply, &why ) );
    // Byte 18 is the lowest byte of the little-endian size field, right after the status line. The
    // size goes from 174 to 175 while the bytes stay the same.
    bytes[18] += 1;
    EXPECT_EQ( 0u, viewer::ParseReply( bytes.data(), bytes.size(), reply, &why ) );
    EXPECT_EQ( "the size field differs from the bytes of the reply", why );
}
