// The filter's UCD text step list: a list the readers accept gives a geometry whose arrays hold what
// its counts say and whose connections name its nodes; its steps read into the arrays sized for them.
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
    glim_fuzz::WriteScratchFile( "list.inp", data, size );
    GlimFilterInfo info;
    info.param->in_dir = glim_fuzz::ScratchDirectory();
    info.param->ucd_inp = "list.inp";
    info.param->start_step = 1;
    info.param->end_step = 3;
    if ( ReadUcdGeometry( info ) != 0 ) return 0;
    glim_fuzz::CheckUcdGeometry( info, false );
    if ( !glim_fuzz::PrepareUcdSteps( info ) ) return 0;
    glim_fuzz::CheckUcdGeometry( info, true );
    for ( int32_t step = 1; step <= 3; ++step )
    {
        if ( ReadUcdStep( info, step ) != 0 ) continue;
        if ( info.m_values.size() != static_cast<uint64_t>( info.m_nnodes * info.m_nkinds ) ) std::abort();
        if ( info.m_ucd_inp_file ) std::abort(); // a list opened for one read is closed after it
    }
    return 0;
}
