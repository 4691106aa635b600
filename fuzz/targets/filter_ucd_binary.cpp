// The filter's UCD binary files: the geometry file (step 1) and a step file (step 2), split at a
// separator line. A geometry the reader accepts holds arrays as long as its counts with connections
// that are node positions; steps read into the arrays sized for them.
#include "filter/avs/FilterIoAvs.h"
#include "fuzz/common/FuzzFiles.h"
#include "fuzz/common/UcdModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs( glim_fuzz::ScratchDirectory() );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using namespace glim::filter;
    std::string files[2];
    glim_fuzz::SplitInput( data, size, files, 2 );
    glim_fuzz::WriteScratchFile( "ucd00001.bin", files[0] );
    glim_fuzz::WriteScratchFile( "ucd00002.bin", files[1] );
    GlimFilterInfo info;
    info.param->in_dir = glim_fuzz::ScratchDirectory();
    info.param->in_prefix = "ucd";
    info.param->in_suffix = ".bin";
    info.param->start_step = 1;
    info.param->end_step = 2;
    info.param->blocksize = 1 + size % 7;
    info.m_big_endian = size % 2;
    info.m_nodes_per_type = UcdNodesPerType;
    FilterIoAvs avs( &info );
    if ( avs.read_ucdbin_geom() != 0 ) return 0;
    glim_fuzz::CheckUcdGeometry( info, true );
    if ( info.param->nodesearch != 0 ) std::abort();
    if ( !glim_fuzz::PrepareUcdSteps( info ) ) return 0;
    for ( int32_t step = 1; step <= 2; ++step )
    {
        if ( avs.read_ucdbin_data( step ) != 0 ) continue;
        if ( info.m_values.size() != static_cast<uint64_t>( info.m_nnodes * info.m_nkinds ) ) std::abort();
    }
    return 0;
}
