// Requests as they arrive from a viewer. The record starts from a generation request; an input that
// is refused must leave it as it was (a wrong protocol word changes the header only), and one that is
// accepted must pack to bytes that unpack to the same record.
#include "server/protocol/ClientMessage.h"
#include "server/protocol/testing/ViewerCodec.h"

#include "core/visual/Camera.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<unsigned char> Packed( const ClientMessage& record )
{
    std::vector<unsigned char> out( static_cast<size_t>( record.byteSize() ) );
    if ( record.pack( out.data(), out.size() ) != static_cast<int64_t>( out.size() ) ) std::abort();
    return out;
}

// All but the header, which a wrong protocol word replaces.
bool SameAfterHeader( const std::vector<unsigned char>& a, const std::vector<unsigned char>& b )
{
    return a.size() == b.size() && std::equal( a.begin() + ClientMessage::HeaderSize, a.end(),
                                               b.begin() + ClientMessage::HeaderSize );
}

const std::vector<unsigned char>& Start()
{
    static const std::vector<unsigned char> bytes = [] {
        viewer::ViewerRequest r = viewer::ViewerRequest::Generate( "start.gvi", 'm', 3 );
        r.addTableFunction( "T", "c", "o", 4, 0.0f, 1.0f );
        r.variableExpressions() = { { "c", "q1" }, { "o", "q1" } };
        r.setColorSynthesis( "T" );
        r.setOpacitySynthesis( "T" );
        return r.bytes();
    }();
    return bytes;
}

} // end of namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    qiv::Camera camera;
    ClientMessage record;
    record.setCamera( &camera );
    if ( record.unpack( Start().data(), Start().size() ) != static_cast<int64_t>( Start().size() ) ) std::abort();
    const std::vector<unsigned char> before = Packed( record );

    const int64_t read = record.unpack( data, size );
    if ( read < 0 || static_cast<uint64_t>( read ) > size ) std::abort();
    if ( read == 0 )
    {
        if ( record.unpackError() == ClientMessage::NoError ) std::abort();
        if ( !SameAfterHeader( before, Packed( record ) ) ) std::abort();
        return 0;
    }
    if ( read < ClientMessage::HeadSize || read > record.messageSize() ) std::abort();
    if ( camera.windowWidth() == 0 || camera.windowWidth() > ClientMessage::MaxWindowSize ) std::abort();

    // What was accepted goes round once more unchanged.
    record.setMessageSize( static_cast<int32_t>( record.byteSize() ) );
    const std::vector<unsigned char> packed = Packed( record );
    qiv::Camera camera2;
    ClientMessage again;
    again.setCamera( &camera2 );
    if ( again.unpack( packed.data(), packed.size() ) != static_cast<int64_t>( packed.size() ) ) std::abort();
    if ( Packed( again ) != packed ) std::abort();
    return 0;
}
