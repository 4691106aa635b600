// The whole conversion of a UCD text series from its filter parameter file, then every step load of
// the result: a conversion that succeeds hands on connections that name the nodes of their subvolume
// and values that fill it; a step load that fails leaves no values behind.
#include "filter/driver/GlimFilter.h"
#include "fuzz/common/FuzzFiles.h"
#include "fuzz/common/UcdModel.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{

std::string g_param;

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    const std::string dir = glim_fuzz::ScratchDirectory();
    glim_fuzz::DropFilterLogs( dir );
    g_param = dir + "/series.param";
    std::ofstream( g_param ) << "in_dir=" << dir << "\nucd_inp=series.inp\nstart_step=1\nend_step=2\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using namespace glim::filter;
    glim_fuzz::WriteScratchFile( "series.inp", data, size );
    GlimFilter filter;
    // One subvolume: the division ends the process for a model smaller than its subvolume count.
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    if ( filter.loadGlimFilter( g_param.c_str() ) != 0 ) return 0;
    if ( filter.results.size() != 1 ) std::abort();
    GlimFilter steps;
    delete steps.info;
    steps.info = filter.results[0].release();
    const GlimFilterInfo& result = *steps.info;
    if ( result.m_nvolumes != 1 || result.m_nodes_per_subvolume.size() < 1 || result.m_subvolume_nconnect.size() != 1 ||
         result.m_subvolume_nconnect[0] != result.m_subvolume_connect.size() )
        std::abort();
    const uint32_t nodes = result.m_nodes_per_subvolume[0];
    for ( uint32_t c : result.m_subvolume_connect )
        if ( c >= nodes ) std::abort();
    if ( result.m_gathered_ncoords != 3 * int64_t( nodes ) || result.m_nvalues != int64_t( nodes ) * result.m_nkinds )
        std::abort();
    for ( int32_t step : { 2, 1, 2 } )
    {
        const bool read = steps.loadMpiSubvolume( step, 0 ) == 0 && steps.readStepValue( step, 0, 0 ) == 0;
        if ( read ? steps.info->m_nvalues != int64_t( nodes ) * result.m_nkinds : !steps.info->m_values.empty() )
            std::abort();
    }
    return 0;
}
