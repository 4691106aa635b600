// AVS UCD text files: whatever the reader accepts must hold arrays of the sizes its counts give, with
// every connection inside the node range.
#include "core/avsucd/AVSUcd.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string path = glim_fuzz::WriteScratchFile( "input.inp", data, size );
    const qiv::AVSUcd ucd( path );
    if ( !ucd.succeeded() ) return 0;
    if ( ucd.coords().size() != 3 * ucd.nnodes() ) std::abort();
    for ( uint64_t i = 0; i < ucd.connections().size(); ++i )
    {
        if ( ucd.connections()[i] >= ucd.nnodes() ) std::abort();
    }
    const uint64_t id = ucd.componentID();
    if ( ucd.values().size() != 0 &&
         ( id >= ucd.veclens().size() || ucd.values().size() != ucd.veclens()[id] * ucd.nnodes() ) )
    {
        std::abort();
    }
    return 0;
}
