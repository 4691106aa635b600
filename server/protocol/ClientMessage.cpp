/*
 * Turns a request record into wire bytes and back. The request kind decides which blocks follow
 * the 19-byte head, and byteSize, pack and unpack test it with the same Carries functions in the
 * same block order: load, generation with camera, transfer functions, time. The generation, time
 * and camera layouts are templates shared by both directions, while the transfer-function block
 * has separate reading and writing code that must be kept in step by hand. Decoding goes through a
 * bounds-checked reader into temporaries, then a commit step moves them into the record and the
 * attached camera.
 */
#include "server/protocol/ClientMessage.h"

#include "core/utility/ByteReader.h"
#include "core/utility/ByteWriter.h"
#include "core/utility/Message.h"
#include "core/visual/Camera.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

// Smallest wire size of the items that a count announces, so a count can be checked against
// the bytes left before anything is made for it.
const uint64_t MinTransferFunctionBytes = 8 + 8 + 8 + 8 + 8 + 4; // three empty counted texts, four floats, kind
// Two empty counted texts, the name and the expression, at 8 bytes each.
const uint64_t MinVariableExpressionBytes = 8 + 8;
// Three colour bytes and one float of opacity. The table reader, the table writer and
// TransferFunctionSize all depend on this 7-byte entry.
const uint64_t ColorOpacityEntryBytes = 3 + 4;

// Takes pointers so that the texts are measured without copying them into the list. Path texts and
// counted texts are both measured this way.
uint64_t TextsSize( std::initializer_list<const std::string*> texts )
{
    uint64_t size = 0;
    for ( const std::string* t : texts ) size += qiv::ByteWriter::TextSize( t->size() );
    return size;
}

// Must match byte for byte what pack writes for one entry, since pack compares its capacity with
// this sum before writing. The fixed part is three texts, four range floats and the kind. A kind
// that is neither expression nor table adds nothing, just as pack and ReadTransferFunction handle
// it.
uint64_t TransferFunctionSize( const NamedTransferFunctionParameter& f )
{
    uint64_t size = TextsSize( { &f.name(), &f.colorVariable(), &f.opacityVariable() } ) + 4 * 4 + 4;
    if ( f.kind() == NamedTransferFunctionParameter::ExpressionKind )
    {
        // The 4 is the resolution, which goes ahead of the four expressions.
        size += 4 + TextsSize( { &f.redExpression(), &f.greenExpression(), &f.blueExpression(),
                                 &f.opacityExpression() } );
    }
    else if ( f.kind() == NamedTransferFunctionParameter::TableKind )
    {
        // The 16 is a 64-bit entry count and two range floats. A table of 256 entries adds 16 + 7
        // x 256 = 1808 bytes.
        size += 16 + ColorOpacityEntryBytes * f.opacityMap().resolution();
    }
    return size;
}

// Each fixed layout is written down once and walked in both directions with one of these.
struct Decoding
{
    // The read results are dropped in this adapter, so whoever walks a layout with it has to ask
    // the reader's ok() afterwards.
    qiv::ByteReader& in;
    template <typename T>
    void operator()( T& v )
    {
        in.read( v );
    }
    // Chosen by the second argument: n is the element count, not the byte count.
    template <typename T>
    void operator()( T* v, uint64_t n )
    {
        in.readArray( v, n );
    }
    void path( std::string& text ) { in.readPathText( text ); }
};

// Offers the same calls as Decoding but takes its arguments as const, so a layout can be walked
// over the const record that pack holds.
struct Encoding
{
    qiv::ByteWriter& out;
    template <typename T>
    void operator()( const T& v )
    {
        out.write( v );
    }
    template <typename T>
    void operator()( const T* v, uint64_t n )
    {
        out.writeArray( v, n );
    }
    void path( const std::string& text ) { out.writePathText( text ); }
};

} // end of namespace

// Nine characters and the terminating zero. Comparisons cover 9 bytes, so the terminator is not
// expected on the wire.
const char ClientMessage::ProtocolWord[10] = "VQMP /1.0";

// Value-initialising m_generation and m_time zeroes their plain fields, which have no initialisers
// of their own. A new record is therefore of kind 0 with timeParam and transParam 0, and its
// byteSize is 19 + 4 + 4 + 4 = 31.
ClientMessage::ClientMessage():
    m_message_size( 0 ), m_init_param( 0 ), m_generation(), m_camera( nullptr ), m_time(), m_unpack_error( NoError )
{
    std::memset( m_header, 0, sizeof( m_header ) );
}

ClientMessage::~ClientMessage()
{
}

// Copies exactly 11 bytes whatever they hold, so the source must have that many. No terminating
// zero is added, so header() is not to be treated as a C string.
void ClientMessage::setHeader( const char* bytes )
{
    std::memcpy( m_header, bytes, HeaderSize );
}

void ClientMessage::setCropParameters( const float parameters[6] )
{
    // The size is taken from the member because the array parameter is really a pointer, whose
    // sizeof would not be the 24 bytes needed.
    std::memcpy( m_generation.cropParameters, parameters, sizeof( m_generation.cropParameters ) );
}

// The limits are spelled out in the texts, so a change to MaxWindowSize or to the resolution range
// has to be repeated here. The return after the switch serves values outside the enumeration.
const char* ClientMessage::ErrorText( UnpackError error )
{
    switch ( error )
    {
    case NoError: return "no error";
    case WrongProtocolWord: return "the protocol word is not \"VQMP /1.0\"";
    case BadMessageSize: return "the message size is out of range or more than the bytes received";
    case Truncated: return "a block runs past the end of the message";
    case BadCount: return "a count or length is negative";
    case BadResolution: return "a transfer-function resolution is outside [2, 65536]";
    case BadWindowSize: return "the window width or height is 0 or above 65536";
    case NoCamera: return "no camera is attached for the camera block";
    }
    return "unknown error";
}

// Needs 15 readable bytes: the 11 of the header and the little-endian size after them.
// message_size is left untouched on a wrong word but is already set when the result is
// BadMessageSize, so use it only after NoError.
ClientMessage::UnpackError ClientMessage::CheckFraming( const void* bytes, int32_t& message_size )
{
    const unsigned char* p = static_cast<const unsigned char*>( bytes );
    if ( std::memcmp( p, ProtocolWord, 9 ) != 0 ) return WrongProtocolWord;
    message_size = qiv::little_endian::Load<int32_t>( p + HeaderSize );
    // Both ends are allowed, 19 and 67108864. A negative size fails the first test.
    if ( message_size < HeadSize || message_size > MaxMessageSize ) return BadMessageSize;
    return NoError;
}

// Computes the size from the current kind and contents without touching messageSize. A sender has
// to store the result with setMessageSize before pack, because unpack takes the stored figure as
// the end of the message.
int64_t ClientMessage::byteSize() const
{
    uint64_t size = HeadSize;
    if ( CarriesLoadBlock( m_init_param ) )
    {
        size += TextsSize( { &m_paths.inputPath, &m_paths.filterPath } );
    }
    if ( CarriesGenerationBlock( m_init_param ) )
    {
        // The camera block has a fixed size, so no camera is needed here; pack is the one that
        // checks for it. The two paths are counted here for a generate request and in the load
        // block for a load request, and no kind carries both blocks.
        size += GenerationFixedSize + CameraBlockSize +
                TextsSize( { &m_paths.inputPath, &m_paths.filterPath, &m_generation.xSynthesis,
                             &m_generation.ySynthesis, &m_generation.zSynthesis } );
    }
    if ( CarriesTransferFunctionBlock( m_init_param ) )
    {
        size += 8;
        for ( const NamedTransferFunctionParameter& f : m_functions.transferFunctions ) size += TransferFunctionSize( f );
        size += 8;
        for ( const VariableExpression& e : m_functions.variableExpressions ) size += TextsSize( { &e.first, &e.second } );
        size += TextsSize( { &m_functions.reservedText, &m_functions.colorSynthesis, &m_functions.opacitySynthesis } );
    }
    if ( CarriesTimeBlock( m_init_param ) )
    {
        // Repeats the branches of TimeLayout and must change with them. With timeParam 1 and
        // transParam 1 the block takes 4 + 12 + 8 = 24 bytes; with both 0 it takes 4 + 4 + 4 = 12.
        size += 4;
        if ( m_time.timeParam == 0 || m_time.timeParam == 2 ) size += 4;
        else if ( m_time.timeParam == 1 ) size += 12;
        size += m_time.transParam == 1 ? 8 : 4;
    }
    return static_cast<int64_t>( size );
}

// Both checks come before the first write, so a missing camera or a short buffer leaves the buffer
// untouched. A failure later on, such as a short colour table, also returns 0 but after part of
// the message has been written.
int64_t ClientMessage::pack( void* buffer, uint64_t capacity ) const
{
    if ( CarriesGenerationBlock( m_init_param ) && !m_camera ) return 0;
    if ( capacity < static_cast<uint64_t>( this->byteSize() ) ) return 0;

    qiv::ByteWriter out( buffer, capacity );
    out.writeBytes( m_header, HeaderSize );
    out.write( m_message_size );
    out.write( m_init_param );
    if ( CarriesLoadBlock( m_init_param ) )
    {
        out.writePathText( m_paths.inputPath );
        out.writePathText( m_paths.filterPath );
    }
    if ( CarriesGenerationBlock( m_init_param ) )
    {
        Encoding encoding{ out };
        GenerationLayout( encoding, m_generation, m_paths );
        writeCameraBlock( out, *m_camera );
    }
    if ( CarriesTransferFunctionBlock( m_init_param ) )
    {
        // Counts are sent as 64-bit signed integers, the type that ReadTransferFunctionBlock reads
        // them into.
        out.write( static_cast<int64_t>( m_functions.transferFunctions.size() ) );
        for ( const NamedTransferFunctionParameter& f : m_functions.transferFunctions )
        {
            out.writeCountedText( f.name() );
            out.writeCountedText( f.colorVariable() );
            out.write( f.colorMin() );
            out.write( f.colorMax() );
            out.writeCountedText( f.opacityVariable() );
            out.write( f.opacityMin() );
            out.write( f.opacityMax() );
            // The kind goes out before the part that depends on it, since the receiver chooses its
            // branch from it.
            out.write( f.kind() );
            if ( f.kind() == NamedTransferFunctionParameter::ExpressionKind )
            {
                out.write( f.resolution() );
                out.writeCountedText( f.redExpression() );
                out.writeCountedText( f.greenExpression() );
                out.writeCountedText( f.blueExpression() );
                out.writeCountedText( f.opacityExpression() );
            }
            else if ( f.kind() == NamedTransferFunctionParameter::TableKind )
            {
                if ( !writeColorOpacityTable( out, f ) ) return 0;
            }
        }
        out.write( static_cast<int64_t>( m_functions.variableExpressions.size() ) );
        for ( const VariableExpression& e : m_functions.variableExpressions )
        {
            out.writeCountedText( e.first );
            out.writeCountedText( e.second );
        }
        out.writeCountedText( m_functions.reservedText );
        out.writeCountedText( m_functions.colorSynthesis );
        out.writeCountedText( m_functions.opacitySynthesis );
    }
    if ( CarriesTimeBlock( m_init_param ) )
    {
        Encoding encoding{ out };
        TimeLayout( encoding, m_time );
    }
    // The results of the single writes are not looked at; the writer's state is asked once here.
    return out.ok() ? static_cast<int64_t>( out.position() ) : 0;
}

// Returns 0 so that unpack can record the reason, log it and leave in one statement.
int64_t ClientMessage::refuse( UnpackError error )
{
    m_unpack_error = error;
    QIV_ERROR( "Request refused: %s.", ErrorText( error ) );
    return 0;
}

// Works in three stages: check the framing, decode into locals, commit. Keep every refusal ahead
// of the commit, otherwise a refused request could leave the record half changed.
int64_t ClientMessage::unpack( const void* bytes, uint64_t size )
{
    m_unpack_error = NoError;
    if ( !bytes || size < HeadSize )
    {
        // Too short to tell the word; but a wrong word is still reported as such.
        if ( bytes && size >= HeaderSize && std::memcmp( bytes, ProtocolWord, 9 ) != 0 )
        {
            this->setHeader( static_cast<const char*>( bytes ) );
            return this->refuse( WrongProtocolWord );
        }
        return this->refuse( BadMessageSize );
    }
    int32_t message_size = 0;
    const UnpackError framing = CheckFraming( bytes, message_size );
    if ( framing == WrongProtocolWord )
    {
        this->setHeader( static_cast<const char*>( bytes ) );
        return this->refuse( WrongProtocolWord );
    }
    // The framing test comes first, so the cast to unsigned sees only sizes from 19 upward and
    // cannot wrap a negative one.
    if ( framing != NoError || static_cast<uint64_t>( message_size ) > size ) return this->refuse( BadMessageSize );

    // Everything is read into temporaries and committed only when the whole message decoded.
    qiv::ByteReader in( bytes, static_cast<uint64_t>( message_size ) );
    // Steps over the 11 header bytes and the 4 size bytes already examined. The reader ends at the
    // declared size rather than at size, so a block cannot run on into bytes received after this
    // message.
    in.skip( HeaderSize + 4 );
    int32_t kind = 0;
    in.read( kind );

    // The paths, generation and time locals start from the held values. This matters most for
    // time: TimeLayout reads only the fields its timeParam calls for, so with timeParam 2 the
    // earlier memorySize survives the commit. The transfer-function block starts empty instead, so
    // a request that carries it replaces both lists rather than adding to them.
    Paths paths = m_paths;
    paths.cut = false;
    Generation generation = m_generation;
    CameraBlock camera_block{};
    TransferFunctionBlock functions;
    Time time = m_time;
    UnpackError error = NoError;
    if ( CarriesLoadBlock( kind ) )
    {
        bool input_whole = true, filter_whole = true;
        in.readPathText( paths.inputPath, &input_whole );
        in.readPathText( paths.filterPath, &filter_whole );
        paths.cut = !input_whole || !filter_whole;
    }
    if ( CarriesGenerationBlock( kind ) )
    {
        if ( !m_camera ) return this->refuse( NoCamera );
        Decoding decoding{ in };
        GenerationLayout( decoding, generation, paths );
        readCameraBlock( in, camera_block );
        const uint64_t w = camera_block.windowWidth;
        const uint64_t h = camera_block.windowHeight;
        // Asked only while the reader is ok. Otherwise a message that ended before the window size
        // could be reported as a bad window instead of a truncated one.
        if ( in.ok() && ( w == 0 || h == 0 || w > MaxWindowSize || h > MaxWindowSize ) )
        {
            return this->refuse( BadWindowSize );
        }
    }
    // The return value is not needed: a bad resolution comes back in error, and a reading failure
    // stays in the reader until the ok() test below.
    if ( CarriesTransferFunctionBlock( kind ) && in.ok() ) ReadTransferFunctionBlock( in, functions, error );
    if ( error != NoError ) return this->refuse( error );
    if ( CarriesTimeBlock( kind ) )
    {
        Decoding decoding{ in };
        TimeLayout( decoding, time );
    }
    // A reader error other than BadCount is reported as Truncated.
    if ( !in.ok() ) return this->refuse( in.error() == qiv::ByteReader::BadCount ? BadCount : Truncated );

    // The commit starts here, and nothing after this point refuses. Blocks that the kind does not
    // carry are skipped, so their held values stay.
    this->setHeader( static_cast<const char*>( bytes ) );
    m_message_size = message_size;
    m_init_param = kind;
    if ( CarriesLoadBlock( kind ) || CarriesGenerationBlock( kind ) ) std::swap( m_paths, paths );
    if ( CarriesGenerationBlock( kind ) )
    {
        std::swap( m_generation, generation );
        std::printf( "Receive X Syth = %s\n", m_generation.xSynthesis.c_str() );
        std::printf( "Receive Y Syth = %s\n", m_generation.ySynthesis.c_str() );
        std::printf( "Receive Z Syth = %s\n", m_generation.zSynthesis.c_str() );
        // m_camera was tested before the generation block was decoded, so it is not null here.
        ApplyCameraBlock( camera_block, *m_camera );
    }
    if ( CarriesTransferFunctionBlock( kind ) ) std::swap( m_functions, functions );
    if ( CarriesTimeBlock( kind ) ) m_time = time;
    // May be less than messageSize, as bytes left after the last block are not treated as an
    // error.
    return static_cast<int64_t>( in.position() );
}

// The order of these calls is the wire order, which differs from the order of the members in
// Generation. The plain fields add up to 1+4+4+1+4+4+1+4+24+4+4 = 55 bytes, the
// GenerationFixedSize that byteSize uses, so a field added here must be added there too.
template <typename Io, typename G, typename P>
void ClientMessage::GenerationLayout( Io& io, G& g, P& paths )
{
    io( g.samplingMethod );
    io( g.subpixelLevel );
    io( g.repeatLevel );
    io( g.modeLetter );
    io( g.componentId );
    io( g.reservedInt );
    io( g.reservedByte );
    io( g.cropType );
    io( g.cropParameters, 6 );
    io( g.particleLimit );
    io( g.particleDensity );
    io.path( paths.inputPath );
    io.path( paths.filterPath );
    io.path( g.xSynthesis );
    io.path( g.ySynthesis );
    io.path( g.zSynthesis );
}

// timeParam and transParam have to be walked before the tests on them, because when decoding, the
// tests use the values just read. A timeParam other than 0, 1 or 2 is followed directly by
// transParam.
template <typename Io, typename T>
void ClientMessage::TimeLayout( Io& io, T& t )
{
    io( t.timeParam );
    if ( t.timeParam == 0 ) io( t.memorySize );
    else if ( t.timeParam == 1 )
    {
        io( t.beginTime );
        io( t.endTime );
        io( t.memorySize );
    }
    else if ( t.timeParam == 2 ) io( t.step );
    io( t.transParam );
    if ( t.transParam == 1 ) io( t.levelIndex );
}

// The fields add up to the 144 bytes of CameraBlockSize: 31 floats, one 32-bit integer and two
// 64-bit window sizes. Adding or widening one means changing that constant as well.
template <typename Io, typename B>
void ClientMessage::CameraLayout( Io& io, B& b )
{
    io( b.rotation, 9 );
    io( b.translation, 3 );
    io( b.scaling, 3 );
    io( b.projectionType );
    io( b.position, 3 );
    io( b.upVector, 3 );
    io( b.lookAt, 3 );
    io( b.fieldOfView );
    io( b.back );
    io( b.front );
    io( b.right );
    io( b.left );
    io( b.bottom );
    io( b.top );
    io( b.windowWidth );
    io( b.windowHeight );
}

// A false return with error still NoError means that the reader failed; a bad resolution sets
// error while the reader itself stays ok. unpack therefore has to check both.
bool ClientMessage::ReadTransferFunctionBlock( qiv::ByteReader& in, TransferFunctionBlock& block, UnpackError& error )
{
    int64_t count = 0;
    // Holding the count against the bytes left bounds the reserve below. An entry takes at least
    // 44 bytes, so 440 remaining bytes can announce at most 10 entries.
    if ( !in.readCount( count, MinTransferFunctionBytes ) ) return false;
    // One fresh entry copied for every entry: copies share its default tables.
    const NamedTransferFunctionParameter fresh;
    block.transferFunctions.reserve( static_cast<size_t>( count ) );
    for ( int64_t i = 0; i < count; ++i )
    {
        block.transferFunctions.push_back( fresh );
        if ( !ReadTransferFunction( in, block.transferFunctions.back(), error ) ) return false;
    }
    if ( !in.readCount( count, MinVariableExpressionBytes ) ) return false;
    block.variableExpressions.resize( static_cast<size_t>( count ) );
    for ( VariableExpression& e : block.variableExpressions )
    {
        in.readCountedText( e.first );
        // Only the second result is tested, which relies on the reader staying failed once the
        // first text has failed.
        if ( !in.readCountedText( e.second ) ) return false;
    }
    in.readCountedText( block.reservedText );
    in.readCountedText( block.colorSynthesis );
    return in.readCountedText( block.opacitySynthesis );
}

// Fills the entry in place, using text, min and max again for each field. After a failure the
// entry may be partly set, which does no harm to the record because it belongs to the temporary
// block in unpack.
bool ClientMessage::ReadTransferFunction( qiv::ByteReader& in, NamedTransferFunctionParameter& entry,
                                          UnpackError& error )
{
    std::string text;
    float min = 0.0f;
    float max = 0.0f;
    in.readCountedText( text );
    entry.setName( text );
    in.readCountedText( text );
    entry.setColorVariable( text );
    in.read( min );
    in.read( max );
    entry.setColorRange( min, max );
    in.readCountedText( text );
    entry.setOpacityVariable( text );
    in.read( min );
    in.read( max );
    entry.setOpacityRange( min, max );
    int32_t kind = 0;
    if ( !in.read( kind ) ) return false;
    entry.setKind( kind );
    if ( kind == NamedTransferFunctionParameter::ExpressionKind )
    {
        int32_t resolution = 0;
        if ( !in.read( resolution ) ) return false;
        // Checked before setResolution, so an out-of-range figure does not reach the entry.
        if ( !ExtendedTransferFunctionParameter::IsValidResolution( resolution ) )
        {
            error = BadResolution;
            return false;
        }
        entry.setResolution( resolution );
        in.readCountedText( text );
        entry.setRedExpression( text );
        in.readCountedText( text );
        entry.setGreenExpression( text );
        in.readCountedText( text );
        entry.setBlueExpression( text );
        in.readCountedText( text );
        entry.setOpacityExpression( text );
    }
    else if ( kind == NamedTransferFunctionParameter::TableKind )
    {
        // The result is dropped because a failure in there is also recorded in the reader, which
        // the return below asks.
        readColorOpacityTable( in, entry );
    }
    return in.ok();
}

bool ClientMessage::readCameraBlock( qiv::ByteReader& in, CameraBlock& block )
{
    Decoding decoding{ in };
    CameraLayout( decoding, block );
    return in.ok();
}

// Called only from the commit step, with a block whose window size has been checked. The other
// values are passed on as received.
void ClientMessage::ApplyCameraBlock( const CameraBlock& b, qiv::Camera& camera )
{
    // The camera is itself an Xform, so changes made through this reference are changes to the
    // camera.
    qiv::Xform& xform = camera;
    xform.setIdentity();
    // Turning the identity by R gives R; set it as it stands, since the product with the identity
    // would turn an infinite entry into NaNs across its row.
    const qiv::Matrix33<float> rotation( b.rotation );
    for ( int r = 0; r < 3; ++r )
    {
        for ( int c = 0; c < 3; ++c ) xform.matrix()( r, c ) = rotation( r, c );
    }
    // Set besides the matrix entries because writeCameraBlock takes the rotation from rotation(),
    // not from the matrix.
    xform.rotation() = rotation;
    xform.scale( qiv::Vector3<float>( b.scaling[0], b.scaling[1], b.scaling[2] ) );
    xform.translate( qiv::Vector3<float>( b.translation[0], b.translation[1], b.translation[2] ) );
    camera.setProjectionType( b.projectionType );
    camera.setPosition( qiv::Vector3<float>( b.position[0], b.position[1], b.position[2] ) );
    camera.setUpVector( qiv::Vector3<float>( b.upVector[0], b.upVector[1], b.upVector[2] ) );
    camera.setLookAt( qiv::Vector3<float>( b.lookAt[0], b.lookAt[1], b.lookAt[2] ) );
    camera.setFieldOfView( b.fieldOfView );
    camera.setBack( b.back );
    camera.setFront( b.front );
    camera.setRight( b.right );
    camera.setLeft( b.left );
    camera.setBottom( b.bottom );
    camera.setTop( b.top );
    camera.setWindowSize( b.windowWidth, b.windowHeight );
}

// Gathers the camera's state into a CameraBlock first, so that the field order on the wire is left
// to CameraLayout alone.
void ClientMessage::writeCameraBlock( qiv::ByteWriter& out, const qiv::Camera& camera )
{
    const qiv::Xform& xform = camera;
    CameraBlock b{};
    std::memcpy( b.rotation, xform.rotation().data(), sizeof( b.rotation ) );
    const qiv::Vector3<float> translation = xform.translation();
    for ( int i = 0; i < 3; ++i )
    {
        b.translation[i] = translation[i];
        b.scaling[i] = xform.scaling()[i];
        b.position[i] = camera.position()[i];
        b.upVector[i] = camera.upVector()[i];
        b.lookAt[i] = camera.lookAt()[i];
    }
    b.projectionType = camera.projectionType();
    b.fieldOfView = camera.fieldOfView();
    b.back = camera.back();
    b.front = camera.front();
    b.right = camera.right();
    b.left = camera.left();
    b.bottom = camera.bottom();
    b.top = camera.top();
    b.windowWidth = camera.windowWidth();
    b.windowHeight = camera.windowHeight();
    Encoding encoding{ out };
    CameraLayout( encoding, static_cast<const CameraBlock&>( b ) );
}

// Reads the count, then the maximum before the minimum, then all colours, then all opacities. The
// single range on the wire is given to both maps.
bool ClientMessage::readColorOpacityTable( qiv::ByteReader& in, NamedTransferFunctionParameter& entry )
{
    int64_t n = 0;
    float max = 0.0f;
    float min = 0.0f;
    in.read( n );
    in.read( max );
    if ( !in.read( min ) ) return false;
    // Tested before the cast, since -1 would become a huge unsigned count and be reported as
    // Truncated instead of BadCount.
    if ( n < 0 ) return in.fail( qiv::ByteReader::BadCount );
    // Dividing the remaining bytes avoids the overflow that multiplying a large n by 7 could
    // cause. With 70 bytes left, 10 entries pass and 11 are refused before anything is allocated.
    if ( static_cast<uint64_t>( n ) > in.remaining() / ColorOpacityEntryBytes ) return in.fail( qiv::ByteReader::Truncated );
    const uint64_t entries = static_cast<uint64_t>( n );
    qiv::ValueArray<unsigned char> colors;
    qiv::ValueArray<float> opacities;
    // A count of 0 is accepted: nothing is allocated and both maps are given empty tables.
    if ( entries > 0 )
    {
        in.readBytes( colors.allocate( entries * 3 ), entries * 3 );
        in.readArray( opacities.allocate( entries ), entries );
    }
    qiv::ColorMap& color_map = entry.colorMap();
    color_map.points().clear();
    color_map.setResolution( entries );
    color_map.setRange( min, max );
    color_map.setTable( colors );
    qiv::OpacityMap& opacity_map = entry.opacityMap();
    opacity_map.points().clear();
    opacity_map.setResolution( entries );
    opacity_map.setRange( min, max );
    opacity_map.setTable( opacities );
    return in.ok();
}

// The opacity map's resolution sets the entry count for both tables, the same figure that
// TransferFunctionSize uses. The range sent is the colour map's.
bool ClientMessage::writeColorOpacityTable( qiv::ByteWriter& out, const NamedTransferFunctionParameter& entry )
{
    const uint64_t n = entry.opacityMap().resolution();
    const qiv::ValueArray<unsigned char>& colors = entry.colorMap().table();
    const qiv::ValueArray<float>& opacities = entry.opacityMap().table();
    // Never read past a table that is shorter than the resolution it claims.
    if ( colors.size() / 3 < n || opacities.size() < n ) return false;
    out.write( static_cast<int64_t>( n ) );
    out.write( entry.colorMap().maxValue() );
    out.write( entry.colorMap().minValue() );
    out.writeBytes( colors.data(), n * 3 );
    return out.writeArray( opacities.data(), n );
}
