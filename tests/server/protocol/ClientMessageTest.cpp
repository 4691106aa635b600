/*
 * Checks the viewer protocol codec in both directions against byte strings spelled out by hand.
 * Expected messages come from a body builder wrapped in a 19-byte head, so packing is compared
 * with the layout and not with the decoder's own output. Decoding starts from the same bytes and
 * then reads the record's fields or packs the record again. Generation requests also write into a
 * camera that has to be attached to the record first. Several tests send a series of messages to
 * one record, because what a message leaves untouched matters as much as what it sets.
 */
#include "server/protocol/ClientMessage.h"
#include "server/protocol/testing/ViewerCodec.h"
#include "tests/server/protocol/WireBytes.h"

#include "core/visual/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// A whole message: the head with the size of head and body, then the body.
Bytes Message( int32_t kind, const WireBytes& body )
{
    // The size field counts the head as well: a body of 12 bytes gives 31. Sizes that disagree
    // with the bytes have to be patched in afterwards.
    return RequestHead( static_cast<int32_t>( 19 + body.size() ), kind ).append( body ).bytes;
}

// Returns the number of bytes consumed, or 0 when the record refuses the message. Decoding a
// generation request prints its synthesis texts, so stdout is captured and dropped here.
// GoogleTest allows one stdout capture at a time, so do not call this while another is open.
int64_t Unpack( ClientMessage& record, const Bytes& bytes )
{
    testing::internal::CaptureStdout();
    const int64_t n = record.unpack( bytes.data(), bytes.size() );
    testing::internal::GetCapturedStdout();
    return n;
}

// The record as a sender would pack it now: every carried field at once.
Bytes Repack( const ClientMessage& record )
{
    // The buffer gets exactly the size the record announces, then shrinks to what pack() reports
    // as written. A refused pack returns 0 and gives an empty result, which cannot equal a real
    // message.
    Bytes out( static_cast<size_t>( record.byteSize() ) );
    out.resize( static_cast<size_t>( record.pack( out.data(), out.size() ) ) );
    return out;
}

// Flattens the table to ints, three per entry in red, green, blue order, so that it compares
// directly with a plain list of numbers.
std::vector<int> ColorTable( const qiv::ColorMap& map )
{
    return std::vector<int>( map.table().data(), map.table().data() + map.table().size() );
}

std::vector<float> OpacityTable( const qiv::OpacityMap& map )
{
    return std::vector<float>( map.table().data(), map.table().data() + map.table().size() );
}

} // end of namespace

TEST( ClientMessageTest, HeadOnlyRequestsAreNineteenBytes )
{
    // Nine bytes of protocol word, two zero bytes, then the size at offset 11 and the kind at
    // offset 15, both little-endian 32-bit. FF FF FF FF is -1 and FE FF FF FF is -2.
    const Bytes leave = { 'V', 'Q', 'M', 'P', ' ', '/', '1', '.', '0', 0, 0, 19, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF };
    const Bytes terminate = { 'V', 'Q', 'M', 'P', ' ', '/', '1', '.', '0', 0, 0, 19, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF };
    EXPECT_EQ( leave, viewer::ViewerRequest::Leave().bytes() );
    EXPECT_EQ( terminate, viewer::ViewerRequest::Terminate().bytes() );
    // A negative kind other than -3 carries no block either.
    EXPECT_EQ( 19, viewer::ViewerRequest( -7 ).byteSize() );

    ClientMessage record;
    EXPECT_EQ( 19, Unpack( record, terminate ) );
    EXPECT_EQ( -2, record.initParam() );
    EXPECT_EQ( 19, record.messageSize() );
    // The comparison covers 11 bytes with memcmp because the last two are zeros, which a string
    // comparison would never reach.
    EXPECT_EQ( 0, std::memcmp( record.header(), "VQMP /1.0\0\0", 11 ) );
}

TEST( ClientMessageTest, TimeBlockCarriesWhatItsModeNames )
{
    // One combination of the two selectors with the body it must produce. Mode 0 sends the memory
    // size, 1 sends begin, end and memory size, 2 sends the step, and 3 sends nothing of its own.
    // The level index follows only when transParam is 1; the value 2 in the fourth case adds none.
    struct Case
    {
        int32_t timeParam;
        int32_t transParam;
        WireBytes body;
    };
    // begin 3, end 9, memory 64, step 7, level index 5 in the record; only some go on the wire.
    const Case cases[] = {
        { 2, 0, WireBytes().i32( 2 ).i32( 7 ).i32( 0 ) },
        { 2, 1, WireBytes().i32( 2 ).i32( 7 ).i32( 1 ).i32( 5 ) },
        { 0, 0, WireBytes().i32( 0 ).i32( 64 ).i32( 0 ) },
        { 1, 2, WireBytes().i32( 1 ).i32( 3 ).i32( 9 ).i32( 64 ).i32( 2 ) },
        { 3, 0, WireBytes().i32( 3 ).i32( 0 ) },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( testing::Message() << "timeParam " << c.timeParam << " transParam " << c.transParam );
        viewer::ViewerRequest request( ClientMessage::GenerateHeldKind );
        request.setTimeParam( c.timeParam );
        request.setTransParam( c.transParam );
        // The five values are set in each case, whatever the mode, so a field packed under the
        // wrong mode would lengthen or alter the message.
        request.setBeginTime( 3 );
        request.setEndTime( 9 );
        request.setMemorySize( 64 );
        request.setStep( 7 );
        request.setLevelIndex( 5 );
        const Bytes expected = Message( 0, c.body );
        EXPECT_EQ( expected, request.bytes() );
        EXPECT_EQ( static_cast<int64_t>( expected.size() ), request.byteSize() );

        ClientMessage record;
        ASSERT_EQ( static_cast<int64_t>( expected.size() ), Unpack( record, expected ) );
        // The record received only the fields its mode names, while the request holds all five.
        // Their packed forms still agree, because packing leaves out the same fields that decoding
        // never saw.
        EXPECT_EQ( Repack( request ), Repack( record ) );
    }
    // 19 bytes of head and three 4-byte integers make 31; the level index adds four more for 35.
    EXPECT_EQ( 31u, Message( 0, cases[0].body ).size() );
    EXPECT_EQ( 35u, Message( 0, cases[1].body ).size() );
}

namespace
{

// A load request with one entry of each kind, spelled from the layout: table entries put the
// maximum before the minimum.
WireBytes LoadBody()
{
    // Mirrors LoadRequest() value by value, so a change to one needs the same change in the other.
    WireBytes b;
    // A path is sent as a 64-bit length without its terminator, then the characters, then a zero
    // byte. "data/a.gvi" has length 10 and takes 19 bytes; an empty path takes 9.
    b.path( "data/a.gvi" ).path( "" );
    b.i64( 3 );
    // A counted text includes its terminator in the count, unlike a path: "ca" goes out as 3, 'c',
    // 'a', 0. The variable ranges run minimum first, and the integer at the end is the entry's
    // kind, which decides what follows.
    b.counted( "A" ).counted( "ca" ).f32( 1.5f ).f32( 2.5f ).counted( "oa" ).f32( 3.5f ).f32( 4.5f ).i32( 1 );
    // Kind 1 continues with a table: the entry count 2, maximum 3, minimum -1, two colour triples
    // and then two opacities. That is 8 + 8 + 6 + 8 = 30 bytes.
    b.i64( 2 ).f32( 3.0f ).f32( -1.0f ).u8( 10 ).u8( 20 ).u8( 30 ).u8( 40 ).u8( 50 ).u8( 60 ).f32( 0.25f ).f32( 0.75f );
    b.counted( "B" ).counted( "" ).f32( 0.0f ).f32( 255.0f ).counted( "ob" ).f32( 0.0f ).f32( 1.0f ).i32( 0 );
    // Kind 0 continues with the resolution and four texts in the order red, green, blue, opacity.
    b.i32( 16 ).counted( "x" ).counted( "255-x" ).counted( "0" ).counted( "x/255" );
    // Kind 2 ends with the kind itself, so the next bytes already belong to the list of variable
    // expressions.
    b.counted( "C" ).counted( "cc" ).f32( -2.0f ).f32( 2.0f ).counted( "" ).f32( 5.0f ).f32( 6.0f ).i32( 2 );
    b.i64( 2 ).counted( "ca" ).counted( "q1" ).counted( "oa" ).counted( "q2*X" );
    // Three texts close the block: the reserved one, then the colour synthesis, then the opacity
    // synthesis.
    b.counted( "" ).counted( "A" ).counted( "A*B" );
    return b;
}

viewer::ViewerRequest LoadRequest()
{
    viewer::ViewerRequest r = viewer::ViewerRequest::Load( "data/a.gvi" );
    NamedTransferFunctionParameter a;
    a.setName( "A" );
    a.setColorVariable( "ca" );
    a.setOpacityVariable( "oa" );
    a.setColorRange( 1.5f, 2.5f );
    a.setOpacityRange( 3.5f, 4.5f );
    const unsigned char rgb[6] = { 10, 20, 30, 40, 50, 60 };
    const float opacities[2] = { 0.25f, 0.75f };
    // The arguments take the minimum before the maximum, the reverse of the wire order. Swapping
    // them here would still pack, but with the two floats exchanged.
    a.setTables( 2, -1.0f, 3.0f, rgb, opacities );
    r.transferFunctions().push_back( a );
    r.addExpressionFunction( "B", "", "ob", 16, "x", "255-x", "0", "x/255" );
    // addExpressionFunction() appends its entry, so back() is "B". Its opacity range is not set
    // here and must come out as 0 to 1, the values LoadBody() spells for it.
    r.transferFunctions().back().setColorRange( 0.0f, 255.0f );
    NamedTransferFunctionParameter c;
    c.setName( "C" );
    c.setColorVariable( "cc" );
    c.setKind( 2 );
    c.setColorRange( -2.0f, 2.0f );
    c.setOpacityRange( 5.0f, 6.0f );
    r.transferFunctions().push_back( c );
    r.variableExpressions() = { { "ca", "q1" }, { "oa", "q2*X" } };
    r.setColorSynthesis( "A" );
    r.setOpacitySynthesis( "A*B" );
    return r;
}

} // end of namespace

TEST( ClientMessageTest, LoadRequestPacksItsTransferFunctionBlock )
{
    viewer::ViewerRequest request = LoadRequest();
    const Bytes expected = Message( -3, LoadBody() );
    EXPECT_EQ( expected, request.bytes() );
    EXPECT_EQ( request.byteSize(), static_cast<int64_t>( expected.size() ) );
}

// Decodes the hand-written bytes rather than a packed request, so a mistake made the same way in
// packing and unpacking cannot cancel out.
TEST( ClientMessageTest, LoadRequestUnpacksEveryEntryKind )
{
    const Bytes bytes = Message( -3, LoadBody() );
    ClientMessage record;
    ASSERT_EQ( static_cast<int64_t>( bytes.size() ), Unpack( record, bytes ) );
    EXPECT_EQ( ClientMessage::LoadKind, record.initParam() );
    EXPECT_EQ( "data/a.gvi", record.inputPath() );
    EXPECT_EQ( "", record.filterPath() );
    // This has to stop the test on failure, since entries 0 to 2 are indexed below.
    ASSERT_EQ( 3u, record.transferFunctions().size() );

    // Table kind: both maps take the table and the one range; the entry's resolution stays 256.
    const NamedTransferFunctionParameter& a = record.transferFunctions()[0];
    EXPECT_EQ( "A", a.name() );
    EXPECT_EQ( "ca", a.colorVariable() );
    EXPECT_EQ( "oa", a.opacityVariable() );
    EXPECT_EQ( 1, a.kind() );
    EXPECT_EQ( 256, a.resolution() );
    EXPECT_EQ( 1.5f, a.colorMin() );
    EXPECT_EQ( 2.5f, a.colorMax() );
    EXPECT_EQ( 3.5f, a.opacityMin() );
    EXPECT_EQ( 4.5f, a.opacityMax() );
    EXPECT_EQ( 2u, a.colorMap().resolution() );
    EXPECT_EQ( 2u, a.opacityMap().resolution() );
    // On the wire 3 came first and -1 second, so these four checks fail if the decoder takes the
    // pair in the usual order.
    EXPECT_EQ( -1.0f, a.colorMap().minValue() );
    EXPECT_EQ( 3.0f, a.colorMap().maxValue() );
    EXPECT_EQ( -1.0f, a.opacityMap().minValue() );
    EXPECT_EQ( 3.0f, a.opacityMap().maxValue() );
    EXPECT_TRUE( a.colorMap().points().empty() );
    EXPECT_TRUE( a.opacityMap().points().empty() );
    EXPECT_EQ( ( std::vector<int>{ 10, 20, 30, 40, 50, 60 } ), ColorTable( a.colorMap() ) );
    EXPECT_EQ( ( std::vector<float>{ 0.25f, 0.75f } ), OpacityTable( a.opacityMap() ) );

    // Expression kind: resolution and texts; the maps stay the default ones.
    const NamedTransferFunctionParameter fresh;
    const NamedTransferFunctionParameter& b = record.transferFunctions()[1];
    EXPECT_EQ( 0, b.kind() );
    EXPECT_EQ( 16, b.resolution() );
    EXPECT_EQ( "x", b.redExpression() );
    EXPECT_EQ( "255-x", b.greenExpression() );
    EXPECT_EQ( "0", b.blueExpression() );
    EXPECT_EQ( "x/255", b.opacityExpression() );
    EXPECT_EQ( ColorTable( fresh.colorMap() ), ColorTable( b.colorMap() ) );

    // Any other kind carries nothing more and keeps the default maps and resolution.
    const NamedTransferFunctionParameter& c = record.transferFunctions()[2];
    EXPECT_EQ( 2, c.kind() );
    // Names and ranges stand before the kind on the wire, so they arrive even for a kind that has
    // no data of its own.
    EXPECT_EQ( "cc", c.colorVariable() );
    EXPECT_EQ( "", c.opacityVariable() );
    EXPECT_EQ( 6.0f, c.opacityMax() );
    EXPECT_EQ( 256, c.resolution() );
    EXPECT_EQ( 256u, c.colorMap().resolution() );
    EXPECT_EQ( ColorTable( fresh.colorMap() ), ColorTable( c.colorMap() ) );
    EXPECT_EQ( OpacityTable( fresh.opacityMap() ), OpacityTable( c.opacityMap() ) );

    const std::vector<ClientMessage::VariableExpression> pairs = { { "ca", "q1" }, { "oa", "q2*X" } };
    EXPECT_EQ( pairs, record.variableExpressions() );
    EXPECT_EQ( "", record.reservedText() );
    EXPECT_EQ( "A", record.colorSynthesis() );
    EXPECT_EQ( "A*B", record.opacitySynthesis() );
}

TEST( ClientMessageTest, TextsAndTablesAtTheirLimits )
{
    // Counted text with count 0 (8 bytes), a zero byte inside a text, a terminator that is not zero,
    // and a table of no entries (16 bytes) that leaves both maps empty.
    WireBytes body;
    // The explicit length 6 keeps the zero byte and what follows it; a plain literal would end at
    // "in". The second path claims two characters and has 'Z' where the terminator belongs.
    body.path( std::string( "in\0put", 6 ) ).i64( 2 ).raw( "abZ" );
    // Both variable names have count 0, so not even a terminator follows and the next bytes are
    // already the range floats. A decoder that skipped one byte here would misread the rest of the
    // message.
    body.i64( 1 ).counted( "T" ).i64( 0 ).f32( 0.0f ).f32( 1.0f ).i64( 0 ).f32( 0.0f ).f32( 1.0f ).i32( 1 );
    body.i64( 0 ).f32( 9.0f ).f32( 8.0f );
    // No pairs and a reserved text of count 0. The colour synthesis counts four bytes, A 0 B 0,
    // and ends at the first zero as "A". The opacity synthesis counts three, and its last byte is
    // dropped whatever its value, leaving "xy".
    body.i64( 0 ).i64( 0 ).i64( 4 ).raw( "A" ).u8( 0 ).raw( "B" ).u8( 0 ).i64( 3 ).raw( "xyW" );
    const Bytes bytes = Message( -3, body );
    ClientMessage record;
    ASSERT_EQ( static_cast<int64_t>( bytes.size() ), Unpack( record, bytes ) );
    EXPECT_EQ( "in", record.inputPath() );
    EXPECT_EQ( "ab", record.filterPath() );
    // The input path stopped short of its count; a terminator that is not zero cuts nothing.
    EXPECT_TRUE( record.loadPathCut() );
    const NamedTransferFunctionParameter& t = record.transferFunctions().at( 0 );
    EXPECT_EQ( "", t.colorVariable() );
    EXPECT_EQ( "", t.opacityVariable() );
    EXPECT_EQ( 0u, t.colorMap().resolution() );
    EXPECT_EQ( 0u, t.opacityMap().resolution() );
    EXPECT_EQ( 0u, t.colorMap().table().size() );
    EXPECT_EQ( 0u, t.opacityMap().table().size() );
    EXPECT_EQ( 8.0f, t.colorMap().minValue() );
    EXPECT_EQ( 9.0f, t.opacityMap().maxValue() );
    EXPECT_EQ( "", record.reservedText() );
    EXPECT_EQ( "A", record.colorSynthesis() );
    EXPECT_EQ( "xy", record.opacitySynthesis() );

    // Packed again, every text takes 9 + n bytes and the empty table 16.
    viewer::ViewerRequest empty( ClientMessage::LoadKind );
    empty.transferFunctions().resize( 1 );
    // With no entries there is nothing to read, so null pointers stand in for both arrays.
    empty.transferFunctions()[0].setTables( 0, 8.0f, 9.0f, nullptr, nullptr );
    // The terms are the head, two empty paths of 9, the entry count, one entry, its empty table,
    // the pair count and three empty texts of 9. The entry's 47 bytes are three empty texts (27),
    // four range floats (16) and the kind (4).
    EXPECT_EQ( 19 + 18 + 8 + 47 + 16 + 8 + 27, empty.byteSize() );
    const Bytes packed = empty.bytes();
    // The message ends with the empty opacity synthesis: count 1 for the terminator alone, then
    // that zero byte. An empty text is thus sent differently from the count 0 that decoding also
    // accepts.
    EXPECT_EQ( ( Bytes{ 1, 0, 0, 0, 0, 0, 0, 0, 0 } ), Bytes( packed.end() - 9, packed.end() ) );

    // A table shorter than the resolution its map claims is not packed from beyond its end.
    empty.transferFunctions()[0] = NamedTransferFunctionParameter();
    // The claim rises by one over the 256 entries of the default table, which is enough for pack()
    // to refuse and return 0. Putting the claim back to 256 makes the same entry packable again.
    empty.transferFunctions()[0].opacityMap().setResolution( 257 );
    Bytes buffer( static_cast<size_t>( empty.byteSize() ) );
    EXPECT_EQ( 0, empty.pack( buffer.data(), buffer.size() ) );
    empty.transferFunctions()[0].opacityMap().setResolution( 256 );
    EXPECT_EQ( empty.byteSize(), empty.pack( buffer.data(), buffer.size() ) );

    // The next load says again, for its own paths.
    WireBytes cut_filter;
    // The input path is whole, so the flag can only come from the filter path: five bytes counted,
    // four characters before the zero. The five zero counts are the entries, the pairs and the
    // three closing texts.
    cut_filter.path( "input" ).path( std::string( "filt\0", 5 ) ).i64( 0 ).i64( 0 ).i64( 0 ).i64( 0 ).i64( 0 );
    ASSERT_LT( 0, Unpack( record, Message( -3, cut_filter ) ) );
    EXPECT_TRUE( record.loadPathCut() );
    WireBytes clean;
    // An empty path of length 0 does not count as cut, and the flag left by the previous load must
    // be cleared.
    clean.path( "input" ).path( "" ).i64( 0 ).i64( 0 ).i64( 0 ).i64( 0 ).i64( 0 );
    ASSERT_LT( 0, Unpack( record, Message( -3, clean ) ) );
    EXPECT_FALSE( record.loadPathCut() );
}

namespace
{

// The fields of a generation request, and their wire form spelled from the layout.
struct Generation
{
    // A marker outside the lengths the tests send, so that -1 can still go out as a deliberately
    // wrong length.
    static const int64_t Own = INT64_MIN; // the path's own length

    std::string inputPath = "other.gvi";
    int64_t inputLength = Own; // the count sent for the input path
    uint64_t width = 800;
    uint64_t height = 600;
    float back = 900.0f;
    // Only the count that is sent. A positive value writes the same two entries whatever it says,
    // which is how a count larger than the data is made; zero or less writes none.
    int64_t entries = 2;
    int32_t resolution = 16;
    // The count sent for the table of "T", whose data stays one colour triple and one opacity.
    int64_t tableEntries = 1;
    int64_t pairs = 1;
    // Two bytes for "E" and its terminator; the text itself does not change with this count.
    int64_t colorSynthesisCount = 2;
};

WireBytes GenerationBody( const Generation& g )
{
    WireBytes b;
    // The fixed block runs from here to the particle density: 23 bytes on this line, 24 of crop
    // parameters and 8 more, 55 in total. CameraRotationIsTakenAsItStands depends on that figure.
    b.u8( 'r' ).i32( 3 ).i32( 4 ).u8( 's' ).i32( 6 ).i32( 7 ).u8( 8 ).i32( 2 );
    for ( float p : { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f } ) b.f32( p );
    b.i32( 1000 ).f32( 0.25f );
    b.i64( g.inputLength == Generation::Own ? static_cast<int64_t>( g.inputPath.size() ) : g.inputLength ).raw( g.inputPath ).u8( 0 );
    // The filter path, then the X, Y and Z synthesis texts, which use the path form and not the
    // counted one.
    b.path( "filter.fpm" ).path( "X+1" ).path( "Y" ).path( "" );
    // camera: rotation, translation, scaling, projection, position, up, look-at, field of view,
    // back, front, right, left, bottom, top, width, height
    for ( float r : { 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } ) b.f32( r );
    b.f32( 10.0f ).f32( 20.0f ).f32( 30.0f );
    b.f32( 2.0f ).f32( 3.0f ).f32( 4.0f );
    b.i32( 1 );
    b.f32( 1.0f ).f32( 2.0f ).f32( 3.0f ).f32( 0.0f ).f32( 0.0f ).f32( 1.0f ).f32( 4.0f ).f32( 5.0f ).f32( 6.0f );
    b.f32( 30.0f ).f32( g.back ).f32( 0.5f ).f32( 7.0f ).f32( -6.0f ).f32( -4.0f ).f32( 3.0f );
    // Width and height take 8 bytes each, so values beyond 32 bits, such as a height of 2^32, can
    // be sent as they are. They end the camera block at 144 bytes.
    b.le( g.width, 8 ).le( g.height, 8 );
    b.i64( g.entries );
    if ( g.entries > 0 )
    {
        b.counted( "E" ).counted( "ce" ).f32( 0.0f ).f32( 1.0f ).counted( "" ).f32( 0.0f ).f32( 1.0f ).i32( 0 );
        b.i32( g.resolution ).counted( "x" ).counted( "x" ).counted( "x" ).counted( "1" );
        b.counted( "T" ).counted( "" ).f32( 0.0f ).f32( 1.0f ).counted( "ot" ).f32( 0.0f ).f32( 1.0f ).i32( 1 );
        b.i64( g.tableEntries ).f32( 1.0f ).f32( 0.0f ).u8( 1 ).u8( 2 ).u8( 3 ).f32( 0.5f );
    }
    b.i64( g.pairs );
    if ( g.pairs > 0 ) b.counted( "ce" ).counted( "q1" );
    b.counted( "" ).i64( g.colorSynthesisCount ).raw( "E" ).u8( 0 ).counted( "T" );
    // Time mode 1 with begin 3, end 9 and memory size 100, then the level flag 1 and therefore the
    // level index 4.
    b.i32( 1 ).i32( 3 ).i32( 9 ).i32( 100 ).i32( 1 ).i32( 4 );
    return b;
}

Bytes GenerationMessage( const Generation& g = Generation() )
{
    return Message( 1, GenerationBody( g ) );
}

} // end of namespace

TEST( ClientMessageTest, GenerationRequestPacksInWireOrder )
{
    viewer::ViewerRequest r( ClientMessage::GenerateKind );
    r.setSamplingMethod( 'r' );
    r.setSubpixelLevel( 3 );
    r.setRepeatLevel( 4 );
    r.setModeLetter( 's' );
    r.setComponentId( 6 );
    r.setReservedInt( 7 );
    r.setReservedByte( 8 );
    r.setCropType( 2 );
    const float crop[6] = { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f };
    r.setCropParameters( crop );
    r.setParticleLimit( 1000 );
    r.setParticleDensity( 0.25f );
    r.setInputPath( "other.gvi" );
    r.setFilterPath( "filter.fpm" );
    r.setXSynthesis( "X+1" );
    r.setYSynthesis( "Y" );
    qiv::Camera& camera = r.ownCamera();
    // The transform is built as the decoding test expects to find it: rotation, then scaling, then
    // translation. The message carries these three parts separately and not the combined matrix.
    camera.Xform::setIdentity();
    camera.rotate( qiv::Matrix33<float>( 0, -1, 0, 1, 0, 0, 0, 0, 1 ) );
    camera.scale( qiv::Vector3<float>( 2, 3, 4 ) );
    camera.translate( qiv::Vector3<float>( 10, 20, 30 ) );
    camera.setProjectionType( 1 );
    camera.setPosition( qiv::Vector3<float>( 1, 2, 3 ) );
    camera.setUpVector( qiv::Vector3<float>( 0, 0, 1 ) );
    camera.setLookAt( qiv::Vector3<float>( 4, 5, 6 ) );
    camera.setFieldOfView( 30.0f );
    camera.setBack( 900.0f );
    camera.setFront( 0.5f );
    camera.setRight( 7.0f );
    camera.setLeft( -6.0f );
    camera.setBottom( -4.0f );
    camera.setTop( 3.0f );
    camera.setWindowSize( 800, 600 );
    r.addExpressionFunction( "E", "ce", "", 16, "x", "x", "x", "1" );
    const unsigned char rgb[3] = { 1, 2, 3 };
    const float opacity = 0.5f;
    NamedTransferFunctionParameter t;
    t.setName( "T" );
    t.setOpacityVariable( "ot" );
    t.setTables( 1, 0.0f, 1.0f, rgb, &opacity );
    r.transferFunctions().push_back( t );
    r.variableExpressions() = { { "ce", "q1" } };
    r.setColorSynthesis( "E" );
    r.setOpacitySynthesis( "T" );
    r.setTimeParam( 1 );
    r.setBeginTime( 3 );
    r.setEndTime( 9 );
    r.setMemorySize( 100 );
    r.setTransParam( 1 );
    r.setLevelIndex( 4 );

    // The default Generation holds the same values as the calls above, so the two must be changed
    // together.
    const Bytes expected = GenerationMessage();
    EXPECT_EQ( expected, r.bytes() );
    EXPECT_EQ( static_cast<int64_t>( expected.size() ), r.byteSize() );
}

TEST( ClientMessageTest, GenerationRequestDecodesIntoTheCamera )
{
    qiv::Camera camera;
    // The initial position is not part of the message and has to survive decoding, while the
    // translation set next has to be replaced and not added to.
    camera.setInitPosition( qiv::Vector3<float>( 7, 7, 7 ) );
    camera.translate( qiv::Vector3<float>( 100, 100, 100 ) );
    ClientMessage record;
    record.setCamera( &camera );
    const Bytes bytes = GenerationMessage();
    testing::internal::CaptureStdout();
    // Calls unpack() directly because the Unpack() helper throws away the printed text that is
    // compared next.
    ASSERT_EQ( static_cast<int64_t>( bytes.size() ), record.unpack( bytes.data(), bytes.size() ) );
    EXPECT_EQ( "Receive X Syth = X+1\nReceive Y Syth = Y\nReceive Z Syth = \n", testing::internal::GetCapturedStdout() );

    EXPECT_EQ( 'r', record.samplingMethod() );
    EXPECT_EQ( 3, record.subpixelLevel() );
    EXPECT_EQ( 4, record.repeatLevel() );
    EXPECT_EQ( 's', record.modeLetter() );
    EXPECT_EQ( 6, record.componentId() );
    EXPECT_EQ( 7, record.reservedInt() );
    EXPECT_EQ( 8, record.reservedByte() );
    EXPECT_EQ( 2, record.cropType() );
    EXPECT_EQ( 5.5f, record.cropParameters()[5] );
    EXPECT_EQ( 1000, record.particleLimit() );
    EXPECT_EQ( 0.25f, record.particleDensity() );
    EXPECT_EQ( "other.gvi", record.inputPath() );
    EXPECT_EQ( "filter.fpm", record.filterPath() );
    EXPECT_EQ( "X+1", record.xSynthesis() );
    EXPECT_EQ( "", record.zSynthesis() );
    EXPECT_EQ( 1, record.timeParam() );
    EXPECT_EQ( 9, record.endTime() );
    EXPECT_EQ( 4, record.levelIndex() );

    // The transform is reset, rotated, scaled row by row and translated; the earlier translation is gone.
    const qiv::Matrix33<float> r( 0, -1, 0, 1, 0, 0, 0, 0, 1 );
    EXPECT_EQ( r, camera.rotation() );
    EXPECT_EQ( qiv::Vector3<float>( 2, 3, 4 ), camera.scaling() );
    const float s[3] = { 2, 3, 4 };
    const float t[4] = { 10, 20, 30, 1 };
    for ( int row = 0; row < 4; ++row )
    {
        for ( int col = 0; col < 4; ++col )
        {
            // Each rotation row is multiplied by its own scale, and the translation column stays
            // unscaled. Row 0 becomes 0, -2, 0, 10, row 1 becomes 3, 0, 0, 20 and row 2 becomes 0,
            // 0, 4, 30. These products are exact in float, so plain equality works.
            const float expected = col == 3 ? t[row] : row == 3 ? 0.0f : r( row, col ) * s[row];
            EXPECT_EQ( expected, camera.matrix()( row, col ) ) << row << "," << col;
        }
    }
    EXPECT_EQ( 1, camera.projectionType() );
    EXPECT_EQ( qiv::Vector3<float>( 1, 2, 3 ), camera.position() );
    EXPECT_EQ( qiv::Vector3<float>( 0, 0, 1 ), camera.upVector() );
    EXPECT_EQ( qiv::Vector3<float>( 4, 5, 6 ), camera.lookAt() );
    EXPECT_EQ( 30.0f, camera.fieldOfView() );
    // Bytes 104-107 of the block are the back plane, 108-111 the front; right precedes left.
    EXPECT_EQ( 900.0f, camera.back() );
    EXPECT_EQ( 0.5f, camera.front() );
    EXPECT_EQ( 7.0f, camera.right() );
    EXPECT_EQ( -6.0f, camera.left() );
    EXPECT_EQ( -4.0f, camera.bottom() );
    EXPECT_EQ( 3.0f, camera.top() );
    EXPECT_EQ( 800u, camera.windowWidth() );
    EXPECT_EQ( 600u, camera.windowHeight() );
    EXPECT_EQ( qiv::Vector3<float>( 7, 7, 7 ), camera.initPosition() );

    // Packed again from the record, the message is the same to the byte.
    EXPECT_EQ( bytes, Repack( record ) );
}

TEST( ClientMessageTest, RequestsKeepTheBlocksTheyDoNotCarry )
{
    qiv::Camera camera;
    ClientMessage record;
    record.setCamera( &camera );
    ASSERT_GT( Unpack( record, GenerationMessage() ), 0 );
    // The reference state for the end of the test, with the camera block included because the
    // camera is attached to the record.
    const Bytes generation = Repack( record );

    // Kind 0, time mode 0: memory size and the level flag change; begin, end and level index stay.
    ASSERT_EQ( 31, Unpack( record, Message( 0, WireBytes().i32( 0 ).i32( 50 ).i32( 0 ) ) ) );
    EXPECT_EQ( 0, record.timeParam() );
    EXPECT_EQ( 50, record.memorySize() );
    EXPECT_EQ( 3, record.beginTime() );
    EXPECT_EQ( 9, record.endTime() );
    EXPECT_EQ( 0, record.transParam() );
    EXPECT_EQ( 4, record.levelIndex() );
    EXPECT_EQ( 'r', record.samplingMethod() );
    // These two entries came from the generation request; the time-only message has no transfer
    // function block and must not empty the list.
    EXPECT_EQ( 2u, record.transferFunctions().size() );
    EXPECT_EQ( 900.0f, camera.back() );

    // A load request replaces the paths and the transfer functions only.
    const Bytes load = Message( -3, LoadBody() );
    ASSERT_GT( Unpack( record, load ), 0 );
    EXPECT_EQ( "data/a.gvi", record.inputPath() );
    EXPECT_EQ( 3u, record.transferFunctions().size() );
    EXPECT_EQ( "X+1", record.xSynthesis() );
    EXPECT_EQ( 50, record.memorySize() );
    EXPECT_EQ( 800u, camera.windowWidth() );

    // Leave: the head only.
    ASSERT_EQ( 19, Unpack( record, viewer::ViewerRequest::Leave().bytes() ) );
    EXPECT_EQ( -1, record.initParam() );
    EXPECT_EQ( "A*B", record.opacitySynthesis() );
    // The leave message left kind -1 and size 19 in the head fields. Setting both back to those of
    // the load request shows that the paths and transfer functions behind them are still complete.
    record.setInitParam( -3 );
    record.setMessageSize( static_cast<int32_t>( load.size() ) );
    EXPECT_EQ( load, Repack( record ) );

    // A new generation request brings everything back.
    ASSERT_GT( Unpack( record, GenerationMessage() ), 0 );
    // Equality also shows that lists are replaced rather than extended: the three loaded entries
    // give way to the two of this request.
    EXPECT_EQ( generation, Repack( record ) );
}

TEST( ClientMessageTest, RefusedRequestsChangeNothing )
{
    // Differs from the default Generation in input path, back plane and width, so a refused
    // message that is partly applied shows up in the repacked bytes.
    Generation base;
    base.inputPath = "base.gvi";
    base.back = 50.0f;
    base.width = 320;
    const Bytes valid = Message( 1, GenerationBody( base ) );

    struct Case
    {
        const char* what;
        Bytes bytes;
        ClientMessage::UnpackError error;
    };
    // Builds a message with one altered field. The changes are lambdas without captures, which
    // convert to the plain function pointer taken here.
    auto with = []( void ( *change )( Generation& ) ) {
        Generation g;
        change( g );
        return GenerationMessage( g );
    };
    // Overwrites bytes in a copy of the message. The value must fit between the offset and the
    // end, since std::copy does not extend the vector.
    auto patched = []( Bytes b, size_t at, const Bytes& value ) {
        std::copy( value.begin(), value.end(), b.begin() + static_cast<std::ptrdiff_t>( at ) );
        return b;
    };
    const Bytes good = GenerationMessage();
    Bytes cut( good.begin(), good.end() - 1 );
    // The size field is lowered along with the data, so framing passes and the shortage is met in
    // the last integer of the body. The message shrinks from 544 to 543 bytes, so patching the low
    // two size bytes is enough.
    cut[11] = static_cast<unsigned char>( cut.size() );
    cut[12] = static_cast<unsigned char>( cut.size() >> 8 );
    // Size values are little-endian: { 0, 4, 0, 0 } is 1024, more than the 544 bytes present, and
    // { 1, 0, 0, 4 } is 64 MiB plus one. Negative counts and counts too large for the data give
    // different errors. The pair and text counts lie behind the camera block, so those cases also
    // show that the camera is not written before the whole body has been accepted.
    const Case cases[] = {
        { "size below the head", patched( good, 11, { 18, 0, 0, 0 } ), ClientMessage::BadMessageSize },
        { "size past the bytes", patched( good, 11, { 0, 4, 0, 0 } ), ClientMessage::BadMessageSize },
        { "size above 64 MiB", patched( good, 11, { 1, 0, 0, 4 } ), ClientMessage::BadMessageSize },
        { "one byte short", cut, ClientMessage::Truncated },
        { "negative path", with( []( Generation& g ) { g.inputLength = -1; } ), ClientMessage::BadCount },
        { "path past the end", with( []( Generation& g ) { g.inputLength = 1 << 20; } ), ClientMessage::Truncated },
        { "negative entry count", with( []( Generation& g ) { g.entries = -1; } ), ClientMessage::BadCount },
        { "entry count past the end", with( []( Generation& g ) { g.entries = int64_t( 1 ) << 40; } ),
          ClientMessage::Truncated },
        { "resolution 1", with( []( Generation& g ) { g.resolution = 1; } ), ClientMessage::BadResolution },
        { "resolution 65537", with( []( Generation& g ) { g.resolution = 65537; } ), ClientMessage::BadResolution },
        { "negative table", with( []( Generation& g ) { g.tableEntries = -1; } ), ClientMessage::BadCount },
        { "table past the end", with( []( Generation& g ) { g.tableEntries = 1 << 20; } ), ClientMessage::Truncated },
        { "negative pair count", with( []( Generation& g ) { g.pairs = -3; } ), ClientMessage::BadCount },
        { "negative text count", with( []( Generation& g ) { g.colorSynthesisCount = -2; } ), ClientMessage::BadCount },
        { "width 0", with( []( Generation& g ) { g.width = 0; } ), ClientMessage::BadWindowSize },
        { "width 65537", with( []( Generation& g ) { g.width = 65537; } ), ClientMessage::BadWindowSize },
        { "height 0", with( []( Generation& g ) { g.height = 0; } ), ClientMessage::BadWindowSize },
        { "height 2^32", with( []( Generation& g ) { g.height = uint64_t( 1 ) << 32; } ), ClientMessage::BadWindowSize },
    };

    qiv::Camera camera;
    ClientMessage record;
    record.setCamera( &camera );
    ASSERT_GT( Unpack( record, valid ), 0 );
    const Bytes before = Repack( record );
    // One record goes through the whole list, so anything a refused message left behind would also
    // disturb the cases after it.
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        EXPECT_EQ( 0, Unpack( record, c.bytes ) );
        EXPECT_EQ( c.error, record.unpackError() );
        // Packing the record again gives the state before, camera block included.
        EXPECT_EQ( before, Repack( record ) );
    }

    // The limits themselves are accepted.
    Generation limits;
    // The accepted resolutions run from 2 to 65536 and the window sides from 1 to 65536; the cases
    // above lie just outside both ends of the resolution and just outside the width limits.
    limits.resolution = 65536;
    limits.width = 65536;
    limits.height = 1;
    EXPECT_GT( Unpack( record, GenerationMessage( limits ) ), 0 );
    limits.resolution = 2;
    EXPECT_GT( Unpack( record, GenerationMessage( limits ) ), 0 );
    // The last refused case left BadWindowSize, so an accepted message has to clear the error.
    EXPECT_EQ( ClientMessage::NoError, record.unpackError() );
}

TEST( ClientMessageTest, WrongProtocolWordChangesTheHeaderOnly )
{
    ClientMessage record;
    ASSERT_GT( Unpack( record, Message( -3, LoadBody() ) ), 0 );
    Bytes leave = viewer::ViewerRequest::Leave().bytes();
    // Index 8 is the last character of the protocol word, which turns 1.0 into 1.1 and leaves the
    // size and kind valid.
    leave[8] = '1';
    EXPECT_EQ( 0, Unpack( record, leave ) );
    EXPECT_EQ( ClientMessage::WrongProtocolWord, record.unpackError() );
    EXPECT_EQ( 0, std::memcmp( record.header(), "VQMP /1.1", 9 ) );
    // The message carried kind -1. The kind still reads -3, so nothing after the header bytes was
    // taken over.
    EXPECT_EQ( -3, record.initParam() );
    EXPECT_EQ( "data/a.gvi", record.inputPath() );

    int32_t size = 0;
    // CheckFraming() works on the head alone and hands back the size through its second argument,
    // which is checked only for the accepted word.
    EXPECT_EQ( ClientMessage::WrongProtocolWord, ClientMessage::CheckFraming( leave.data(), size ) );
    leave[8] = '0';
    EXPECT_EQ( ClientMessage::NoError, ClientMessage::CheckFraming( leave.data(), size ) );
    EXPECT_EQ( 19, size );
}

TEST( ClientMessageTest, GenerationNeedsACamera )
{
    ClientMessage record;
    EXPECT_EQ( 0, Unpack( record, GenerationMessage() ) );
    EXPECT_EQ( ClientMessage::NoCamera, record.unpackError() );
    // The message has kind 1 and a path that precedes the camera block, yet the record keeps its
    // initial kind 0 and empty path.
    EXPECT_EQ( 0, record.initParam() );
    EXPECT_EQ( "", record.inputPath() );
}

TEST( ClientMessageTest, CameraRotationIsTakenAsItStands )
{
    // An infinite entry stays where it is instead of spreading NaNs over its row.
    Bytes bytes = GenerationMessage();
    // Offset of the rotation: the head, the 55-byte fixed block, the two paths and the three
    // synthesis texts, each 9 bytes plus its characters. The sum is 142, and adding 4 reaches the
    // second float, row 0 and column 1. Changing a text in Generation or GenerationBody() moves
    // it.
    const size_t rotation = 19 + 55 + ( 9 + 9 ) + ( 9 + 10 ) + ( 9 + 3 ) + ( 9 + 1 ) + 9;
    // Positive infinity as a little-endian 32-bit float.
    const Bytes infinity = { 0x00, 0x00, 0x80, 0x7F };
    std::copy( infinity.begin(), infinity.end(), bytes.begin() + static_cast<std::ptrdiff_t>( rotation + 4 ) );
    qiv::Camera camera;
    ClientMessage record;
    record.setCamera( &camera );
    ASSERT_GT( Unpack( record, bytes ), 0 );
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ( qiv::Matrix33<float>( 0, inf, 0, 1, 0, 0, 0, 0, 1 ), camera.rotation() );
    EXPECT_EQ( inf, camera.matrix()( 0, 1 ) );
    // Zero times infinity is NaN, so this neighbour stays 0 only if the infinite entry is never
    // multiplied into it. The entry itself scales by 2 and remains infinite.
    EXPECT_EQ( 0.0f, camera.matrix()( 0, 0 ) );
    EXPECT_EQ( 10.0f, camera.matrix()( 0, 3 ) );
    EXPECT_EQ( bytes, Repack( record ) );
}
