// Step-aggregate subvolume files, read and then imported. The input is a line "step subvolume",
// then (each after a separator line) the ".gvi" file, the connection file, the coordinate file and
// the value file of that step.
#include "fuzz/common/FuzzFiles.h"
#include "fuzz/common/SubvolumeChecks.h"
#include "server/data/StepAggregateTypeSubvolume.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[5];
    glim_fuzz::SplitInput( data, size, parts, 5 );
    const int step = std::atoi( parts[0].c_str() );
    const std::string::size_type blank = parts[0].find( ' ' );
    const int subvolume = blank == std::string::npos ? 0 : std::atoi( parts[0].c_str() + blank );
    glim_fuzz::WriteScratchFile( "set_connect.dat", parts[2] );
    glim_fuzz::WriteScratchFile( "set_coord.dat", parts[3] );
    glim_fuzz::WriteScratchFile( qiv::StepAggregateTypeSubvolume::ValueFileName( "set", step ), parts[4] );
    const std::string gvi = glim_fuzz::WriteScratchFile( "set.gvi", parts[1] );
    const std::string base = gvi.substr( 0, gvi.size() - 4 );

    const qiv::StepAggregateTypeSubvolume reader( base, step, subvolume );
    const glim::UnstructuredVolumeImporter volume( base, 2, step, subvolume );
    glim_fuzz::CheckAggregate( reader, volume );
    return 0;
}
