// ".gvi" information files: whatever the reader accepts must hold as many boxes and value ranges as
// its counts say, and no more than the file's bytes could carry.
#include "fuzz/common/FuzzFiles.h"
#include "server/data/FilterInformationFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string path = glim_fuzz::WriteScratchFile( "input.gvi", data, size );
    FilterInformationFile file;
    if ( file.read( path ) != 0 ) return 0;
    const uint64_t s = static_cast<uint64_t>( file.subvolumeCount() );
    const uint64_t c = static_cast<uint64_t>( file.componentCount() );
    const uint64_t t = static_cast<uint64_t>( file.stepCount() );
    if ( file.subvolumeCount() < 0 || file.componentCount() < 0 || file.stepCount() < 1 ) std::abort();
    if ( int64_t( file.endStep() ) - file.startStep() + 1 != file.stepCount() ) std::abort();
    if ( file.subvolumeMinCoords().size() != s || file.subvolumeMaxCoords().size() != s ) std::abort();
    if ( file.valueRanges().size() != c * t ) std::abort();
    if ( 60 + 32 * s + 8 * c * t > size ) std::abort();
    if ( c > 0 ) file.valueRange( file.stepCount() - 1, file.componentCount() - 1 );
    return 0;
}
