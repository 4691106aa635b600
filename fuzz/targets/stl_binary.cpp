// The STL reader, binary form: a read that succeeds takes its facets from records that are in the file.
#include "fuzz/targets/StlFuzz.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    glim_fuzz::ReadStl( data, size, glim::filter::FilterParam::StlBinaryInput );
    return 0;
}
