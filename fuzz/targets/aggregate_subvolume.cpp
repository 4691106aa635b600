// Aggregate subvolume files, read and then imported. The input is a line "step subvolume", then
// (each after a separator line) the ".gvi" file and three data files, written as data files 1 to 3
// of every file count from 1 to 3, so that the header can pick any of them.
#include "fuzz/common/FuzzFiles.h"
#include "fuzz/common/SubvolumeChecks.h"
#include "server/data/AggregateTypeSubvolume.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[5];
    glim_fuzz::SplitInput( data, size, parts, 5 );
    for ( int files = 1; files <= 3; ++files )
    {
        for ( int i = 1; i <= files; ++i )
        {
            glim_fuzz::WriteScratchFile( qiv::AggregateTypeSubvolume::DataFileName( "set", i, files ), parts[1 + i] );
        }
    }
    const std::string gvi = glim_fuzz::WriteScratchFile( "set.gvi", parts[1] );
    const std::string base = gvi.substr( 0, gvi.size() - 4 );
    const int step = std::atoi( parts[0].c_str() );
    const std::string::size_type blank = parts[0].find( ' ' );
    const int subvolume = blank == std::string::npos ? 0 : std::atoi( parts[0].c_str() + blank );

    const qiv::AggregateTypeSubvolume reader( base, step, subvolume );
    const glim::UnstructuredVolumeImporter volume( base, 1, step, subvolume );
    glim_fuzz::CheckAggregate( reader, volume );
    return 0;
}
