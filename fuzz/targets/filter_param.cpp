// The filter parameter file, read from a file as the filter does. A block that reads as valid must
// hold a step-number format that expands, a step count that matches its range and the path it was
// read from; reading it again from that path must give the same.
#include "filter/log/FilterLogger.h"
#include "filter/param/FilterParam.h"
#include "filter/param/StepFormat.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using glim::filter::FilterParam;
    const std::string path = glim_fuzz::WriteScratchFile( "filter_param.txt", data, size );
    FilterParam param;
    param.division_type = size % 2 ? 2 : -1;
    if ( glim::filter::read_filter_param( path, param ) != 0 ) return 0;

    if ( param.param_path != path || param.tmp_dir != param.out_dir ) std::abort();
    if ( param.n_layer > FilterParam::LayerLimit || param.end_step < param.start_step ) std::abort();
    if ( param.nstep < 1 || ( param.nstep != INT64_MAX && param.nstep != param.end_step - param.start_step + 1 ) )
        std::abort();
    if ( !glim::filter::StepFormat::Parse( param.format ) || !param.stepFileName( param.start_step ) ) std::abort();
    if ( param.in_dir.empty() || param.out_dir.empty() ) std::abort();

    FilterParam again( param );
    if ( glim::filter::read_filter_param( param.param_path, again ) != 0 ) std::abort();
    if ( again.in_dir != param.in_dir || again.format != param.format || again.nstep != param.nstep ||
         again.input_format != param.input_format || again.struct_grid != param.struct_grid )
        std::abort();
    return 0;
}
