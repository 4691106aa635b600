// The STL reader, text form: a read that succeeds gives whole triangles of finite coordinates.
#include "fuzz/targets/StlFuzz.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    glim_fuzz::ReadStl( data, size, glim::filter::FilterParam::StlAsciiInput );
    return 0;
}
