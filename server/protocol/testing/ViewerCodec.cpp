/*
 * Writes requests and reads replies from the viewer's end of the connection. A ViewerRequest
 * collects its fields through the factories and add functions, and bytes() stamps header and size
 * before packing. On the way back, ReplySize looks at a few fixed offsets to tell how much to
 * receive, and ParseReply walks the bytes in the order in which ServerMessage packs them. A change
 * to that layout has to be made here too.
 */
#include "server/protocol/testing/ViewerCodec.h"

#include "server/protocol/ServerMessage.h"

#include "core/utility/ByteReader.h"

#include <cstring>

namespace viewer
{

ViewerRequest::ViewerRequest( int32_t kind )
{
    this->setInitParam( kind );
    this->setCamera( &m_own_camera );
}

// The copy is pointed at its own camera and not at the one inside other, which may be destroyed
// first. Declaring this constructor also suppresses the implicit move, so a factory's return comes
// through here when it is not elided.
ViewerRequest::ViewerRequest( const ViewerRequest& other ): ClientMessage( other ), m_own_camera( other.m_own_camera )
{
    this->setCamera( &m_own_camera );
}

ViewerRequest& ViewerRequest::operator=( const ViewerRequest& other )
{
    ClientMessage::operator=( other );
    m_own_camera = other.m_own_camera;
    this->setCamera( &m_own_camera );
    return *this;
}

ViewerRequest ViewerRequest::Load( const std::string& input_path, const std::string& filter_path )
{
    ViewerRequest r( LoadKind );
    r.setInputPath( input_path );
    r.setFilterPath( filter_path );
    return r;
}

ViewerRequest ViewerRequest::Generate( const std::string& input_path, char sampling_method, int32_t step,
                                       int32_t subpixel_level, int32_t particle_limit, float particle_density )
{
    ViewerRequest r( GenerateKind );
    r.setInputPath( input_path );
    r.setSamplingMethod( sampling_method );
    r.setSubpixelLevel( subpixel_level );
    r.setRepeatLevel( 1 );
    r.setModeLetter( 'a' );
    r.setParticleLimit( particle_limit );
    r.setParticleDensity( particle_density );
    r.setTimeParam( 2 );
    r.setStep( step );
    return r;
}

ViewerRequest ViewerRequest::GenerateHeld( int32_t step )
{
    ViewerRequest r( GenerateHeldKind );
    r.setTimeParam( 2 );
    r.setStep( step );
    return r;
}

void ViewerRequest::addTableFunction( const std::string& name, const std::string& color_variable,
                                      const std::string& opacity_variable, uint64_t n, float min, float max )
{
    std::vector<unsigned char> rgb( n * 3 );
    std::vector<float> opacity( n );
    for ( uint64_t i = 0; i < n; ++i )
    {
        // A single entry takes 0, which avoids dividing by zero. With n = 3 the red bytes are 0,
        // 127, 255 and the green bytes 255, 127, 0, as the cast drops the fraction of 127.5.
        const float t = n > 1 ? static_cast<float>( i ) / static_cast<float>( n - 1 ) : 0.0f;
        rgb[3 * i] = static_cast<unsigned char>( 255.0f * t );
        rgb[3 * i + 1] = static_cast<unsigned char>( 255.0f * ( 1.0f - t ) );
        rgb[3 * i + 2] = 0;
        opacity[i] = t;
    }
    NamedTransferFunctionParameter f;
    f.setName( name );
    f.setColorVariable( color_variable );
    f.setOpacityVariable( opacity_variable );
    f.setKind( NamedTransferFunctionParameter::TableKind );
    f.setColorRange( min, max );
    f.setOpacityRange( min, max );
    f.setTables( n, min, max, rgb.data(), opacity.data() );
    this->transferFunctions().push_back( f );
}

void ViewerRequest::addExpressionFunction( const std::string& name, const std::string& color_variable,
                                           const std::string& opacity_variable, int32_t resolution,
                                           const std::string& red, const std::string& green,
                                           const std::string& blue, const std::string& opacity )
{
    NamedTransferFunctionParameter f;
    f.setName( name );
    f.setColorVariable( color_variable );
    f.setOpacityVariable( opacity_variable );
    f.setKind( NamedTransferFunctionParameter::ExpressionKind );
    f.setResolution( resolution );
    f.setRedExpression( red );
    f.setGreenExpression( green );
    f.setBlueExpression( blue );
    f.setOpacityExpression( opacity );
    this->transferFunctions().push_back( f );
}

// Not const, because header and size are stored in the request itself. Both must be set before
// pack so that they go out with the other fields.
std::vector<unsigned char> ViewerRequest::bytes()
{
    char header[HeaderSize] = {};
    std::memcpy( header, ProtocolWord, 9 );
    this->setHeader( header );
    const int64_t size = this->byteSize();
    this->setMessageSize( static_cast<int32_t>( size ) );
    std::vector<unsigned char> out( static_cast<size_t>( size ) );
    out.resize( static_cast<size_t>( this->pack( out.data(), out.size() ) ) );
    return out;
}

// The digits sit at characters 10 to 12, after the ten of "VQMP /1.0 ". For 130 the value goes 1,
// 13, 130. A Reply not yet parsed has an empty line and gives -1.
int Reply::code() const
{
    if ( statusLine.size() < 13 ) return -1;
    int code = 0;
    for ( size_t i = 10; i < 13; ++i )
    {
        const char c = statusLine[i];
        if ( c < '0' || c > '9' ) return -1;
        code = 10 * code + ( c - '0' );
    }
    return code;
}

namespace
{

// Offsets of the fields that tell the length of a reply.
const uint64_t MessageSizeOffset = ServerMessage::StatusLineSize;
const uint64_t ServerStatusOffset = MessageSizeOffset + 4;
const uint64_t ParticleCountOffset = ServerMessage::ErrorReplySize + 4 * 4;
// FixedSize includes the histogram flag, which is written after the range, so the range begins 4
// bytes earlier, at 114.
const uint64_t VariableRangeOffset = ServerMessage::FixedSize - 4;

uint64_t Fail( std::string* error, const char* text )
{
    if ( error ) *error = text;
    return 0;
}

// Past a packed variable range; false when it does not fit.
bool SkipVariableRange( qiv::ByteReader& in )
{
    for ( int side = 0; side < 2; ++side )
    {
        int64_t count = 0;
        // 13 is the least an entry takes: 9 bytes for an empty counted name and 4 for the float.
        if ( !in.readCount( count, 13 ) ) return false;
        for ( int64_t i = 0; i < count; ++i )
        {
            std::string name;
            float value = 0.0f;
            in.readCountedText( name );
            if ( !in.read( value ) ) return false;
        }
    }
    return true;
}

// Reuses the storage when the length fits and nothing else shares it. Otherwise it allocates, so
// an array that a caller kept from an earlier reply is not written over.
template <typename T>
bool ReadParticleArray( qiv::ByteReader& in, qiv::ValueArray<T>& array, uint64_t n )
{
    if ( array.size() != n || array.useCount() != 1 ) array.allocate( n );
    return in.readArray( array.data(), n );
}

} // end of namespace

// The answer grows as bytes arrive: 26 until the status can be read, then the size field, then the
// particles as well. A data reply with size field 134 and 1000 particles gives 26, 134 and 27134.
int64_t ReplySize( const unsigned char* bytes, uint64_t have )
{
    if ( have < static_cast<uint64_t>( ServerMessage::ErrorReplySize ) ) return ServerMessage::ErrorReplySize;
    if ( qiv::little_endian::Load<int32_t>( bytes + ServerStatusOffset ) == 1 ) return ServerMessage::ErrorReplySize;
    const int32_t message_size = qiv::little_endian::Load<int32_t>( bytes + MessageSizeOffset );
    // The smallest variable range is two 8-byte counts without entries, so a reply other than an
    // error takes at least 118 + 16 = 134 bytes.
    if ( message_size < ServerMessage::FixedSize + 16 ) return -1;
    if ( have < static_cast<uint64_t>( message_size ) ) return message_size;

    qiv::ByteReader in( bytes, static_cast<uint64_t>( message_size ) );
    in.skip( VariableRangeOffset );
    int32_t flag = 0;
    if ( !SkipVariableRange( in ) || !in.read( flag ) ) return -1;
    if ( flag == 1 ) return message_size;
    const int32_t particles = qiv::little_endian::Load<int32_t>( bytes + ParticleCountOffset );
    if ( particles < 0 ) return -1;
    // Computed in 64 bits: 100 million particles take 2.7 billion bytes, more than an int32 holds.
    return message_size + static_cast<int64_t>( ServerMessage::BytesPerParticle ) * particles;
}

// Fills reply as it goes, so after a return of 0 it may mix new and old fields. After an error
// reply the fields past serverStatus are still those of an earlier parse, so look at serverStatus
// first.
uint64_t ParseReply( const unsigned char* bytes, uint64_t size, Reply& reply, std::string* error )
{
    qiv::ByteReader in( bytes, size );
    const unsigned char* line = in.take( ServerMessage::StatusLineSize );
    int32_t message_size = 0;
    int32_t status = 0;
    in.read( message_size );
    if ( !in.read( status ) ) return Fail( error, "shorter than a reply head" );
    reply.statusLine.assign( reinterpret_cast<const char*>( line ), ServerMessage::StatusLineSize );
    reply.messageSize = message_size;
    reply.serverStatus = status;
    if ( status == 1 ) return in.position();

    for ( int32_t* v : { &reply.timeStep, &reply.subpixelLevel, &reply.repeatLevel, &reply.levelIndex,
                         &reply.particleCount, &reply.subvolumeCount, &reply.startStep, &reply.endStep,
                         &reply.stepCount } )
    {
        in.read( *v );
    }
    in.readArray( reply.minCoord, 3 );
    in.readArray( reply.maxCoord, 3 );
    in.read( reply.minValue );
    in.read( reply.maxValue );
    for ( int32_t* v : { &reply.nodeCount, &reply.elementCount, &reply.elementType, &reply.fileType,
                         &reply.componentCount } )
    {
        in.read( *v );
    }
    if ( !in.ok() ) return Fail( error, "shorter than the fixed fields" );
    // unpack works on the raw bytes and leaves the reader where it is, hence the skip below. 0 can
    // stand for failure because even an empty range takes two counts.
    const uint64_t range_size = reply.variableRange.unpack( bytes + in.position(), in.remaining() );
    if ( range_size == 0 ) return Fail( error, "malformed variable range" );
    in.skip( range_size );
    if ( !in.read( reply.histogramFlag ) ) return Fail( error, "no histogram flag" );

    reply.histograms.clear();
    if ( reply.histogramFlag == 1 )
    {
        int32_t count = 0;
        if ( !in.read( count ) ) return Fail( error, "no histogram count" );
        // Keeps a bad count from driving the resize. An entry takes at least 34 bytes, so the
        // bound is slightly loose: with 320 bytes left, a count above 10 is refused.
        if ( count < 0 || static_cast<uint64_t>( count ) > in.remaining() / 32 )
        {
            return Fail( error, "histogram count past the end" );
        }
        reply.histograms.resize( static_cast<size_t>( count ) );
        for ( Reply::Histogram& h : reply.histograms )
        {
            for ( std::vector<uint64_t>* bins : { &h.color, &h.opacity } )
            {
                int64_t n = 0;
                if ( !in.readCount( n, 8 ) ) return Fail( error, "histogram bins past the end" );
                bins->resize( static_cast<size_t>( n ) );
                in.readArray( bins->data(), bins->size() );
            }
            in.readCountedText( h.colorName );
            if ( !in.readCountedText( h.opacityName ) ) return Fail( error, "histogram names past the end" );
        }
    }
    // The size field covers the reply up to this point and leaves out the particle arrays, so the
    // comparison has to come before they are read.
    if ( in.position() != static_cast<uint64_t>( message_size ) )
    {
        return Fail( error, "the size field differs from the bytes of the reply" );
    }
    if ( reply.histogramFlag != 1 )
    {
        if ( reply.particleCount < 0 ) return Fail( error, "negative particle count" );
        const uint64_t n = 3 * static_cast<uint64_t>( reply.particleCount );
        // One value from each of the three arrays takes 4 + 4 + 1 = 9 bytes together. Past this
        // test the three reads below have enough bytes, so their results are not checked.
        if ( n > in.remaining() / 9 ) return Fail( error, "particle arrays past the end" );
        ReadParticleArray( in, reply.coords, n );
        ReadParticleArray( in, reply.normals, n );
        ReadParticleArray( in, reply.colors, n );
    }
    return in.position();
}

} // end of namespace viewer
