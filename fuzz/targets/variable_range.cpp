// Packed variable ranges as they arrive in a request: unpack, and a range that unpacks must pack to
// the bytes that give it back.
#include "server/function/VariableRange.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Bit for bit: a NaN read from the bytes must come back as the same NaN.
bool Same( const VariableRange::Map& a, const VariableRange::Map& b )
{
    if ( a.size() != b.size() ) return false;
    for ( auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j )
    {
        if ( i->first != j->first || std::memcmp( &i->second, &j->second, sizeof( float ) ) != 0 ) return false;
    }
    return true;
}

} // end of namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    VariableRange range;
    const uint64_t read = range.unpack( data, size );
    if ( read > size ) std::abort();
    if ( read == 0 ) return 0;

    std::vector<uint8_t> packed( range.byteSize() );
    if ( range.pack( packed.data() ) != packed.size() ) std::abort();
    VariableRange again;
    if ( again.unpack( packed.data(), packed.size() ) != packed.size() ) std::abort();
    if ( !Same( again.minimum(), range.minimum() ) || !Same( again.maximum(), range.maximum() ) ) std::abort();
    return 0;
}
