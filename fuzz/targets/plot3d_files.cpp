// The PLOT3D reader on a configuration and its grid, solution and function files (one input, split
// at separator lines): a set-up that succeeds holds blocks of the points their dimensions give, and
// every block then reads its coordinates and step values into the rows the model has for them.
#include "filter/model/GlimFilterInfo.h"
#include "filter/plot3d/FilterIoPlot3d.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// The files' names come first, so the input's own lines set only how they are encoded.
const char* const Names = "coordinate_file_prefix=g\ncoordinate_file_suffix=xyz\nsolution_file_prefix=q\n"
                          "solution_file_suffix=bin\nfunction_file_prefix=f\nfunction_file_suffix=fun\n";

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using namespace glim::filter;
    std::string parts[4];
    glim_fuzz::SplitInput( data, size, parts, 4 );
    glim_fuzz::WriteScratchFile( "case.conf", Names + parts[0] );
    glim_fuzz::WriteScratchFile( "g.xyz", parts[1] );
    glim_fuzz::WriteScratchFile( "q.bin", parts[2] );
    glim_fuzz::WriteScratchFile( "f.fun", parts[3] );

    GlimFilterInfo info;
    info.param->in_dir = glim_fuzz::ScratchDirectory();
    info.param->plot3d_config_file = "case.conf";
    info.param->division_type = 1;
    FilterIoPlot3d reader( &info );
    if ( reader.read_plot3d_setup() != 0 ) return 0;
    if ( info.m_nblocks < 1 || info.m_nblocks != reader.data.blockCount() ) std::abort();
    for ( int32_t b = 0; b < info.m_nblocks; ++b )
    {
        const Plot3dCoordinateBlock& block = reader.data.blocks[size_t( b )];
        if ( block.npoints != int64_t( block.dims[0] ) * block.dims[1] * block.dims[2] ||
             int64_t( parts[1].size() ) < 3 * block.npoints )
            std::abort();
        info.m_block = b;
        if ( reader.setup_plot3d_block() != 0 ) std::abort();
        if ( info.m_nnodes != block.npoints || info.m_nkinds != reader.solutionSlots() + reader.functionSlots( b ) ) std::abort();
        const int64_t n = info.m_nnodes;
        const int64_t K = info.m_nkinds;
        if ( !info.m_coords.allocate( 3 * n ) || !info.m_values.allocate( n * K ) || !info.m_value_min.allocate( K ) ||
             !info.m_value_max.allocate( K ) )
            return 0;
        if ( reader.read_block_coordinates() != 0 ) std::abort();
        for ( int64_t i = 0; i < n; ++i )
            for ( int a = 0; a < 3; ++a )
            {
                const float c = info.m_coords[size_t( 3 * i + a )];
                // NaN in the file is no coordinate of the box, nor outside it.
                if ( c == c && ( c < block.min[a] || c > block.max[a] ) ) std::abort();
            }
        reader.plot3d_getBlockValuesForTstep( 0 );
    }
    return 0;
}
