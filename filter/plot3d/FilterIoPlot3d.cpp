/*
 * Turns PLOT3D files into the arrays and sizes of the model, one block at a time.
 * read_plot3d_setup or read_plot3d_headers comes first: either one loads config and then has data
 * take in the grid and the value file headers. After that info->m_block picks the block,
 * setup_plot3d_block writes its sizes into the model, and the coordinate and value readers fill
 * arrays that the caller must already have made large enough. The two slot counts fix the layout
 * of a value row, which the block setup, the header check and the value reader share.
 */
#include "filter/plot3d/FilterIoPlot3d.h"

#include "filter/division/FilterDivision.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

namespace glim
{
namespace filter
{

namespace
{

void Print( const char* text )
{
    std::fputs( text, stdout );
    // Progress marks such as "c" and ".." carry no line end, so without the flush they could stay
    // in the buffer until much later.
    std::fflush( stdout );
}

// The dimensions of 1 are placeholders; setup_plot3d_block replaces them with those of the block.
void SetGridParameters( FilterParam& param )
{
    param.struct_grid = 1;
    param.dim1 = param.dim2 = param.dim3 = param.nspace = 1;
    param.ndim = 3;
}

} // end of namespace

int32_t FilterIoPlot3d::solutionSlots() const
{
    // A section starts with a num_vars of 5 even when no solution file is named, so has_file
    // decides whether the slots exist.
    return config.solution().has_file != 0 ? config.solution().num_vars : 0;
}

int32_t FilterIoPlot3d::functionSlots( int32_t block ) const
{
    // A bad block index, or a table that is still empty, gives 0 instead of an access out of
    // range. The count is held per block, so it comes from data and not from num_vars of the
    // configuration.
    if ( config.function().has_file == 0 || block < 0 || size_t( block ) >= data.function.size() ) return 0;
    return data.function[size_t( block )].nvars;
}

int32_t FilterIoPlot3d::read_plot3d_config()
{
    if ( !this->ready() ) return 255;
    // The filter:: is needed: inside the class the plain name finds this method, which hides the
    // free function.
    if ( filter::read_plot3d_config( info->param->in_dir, info->param->plot3d_config_file, config ) != 0 ) return 255;
    // A solution file holds five quantities: fewer leave slots 0 to 4 short, more would be slots that
    // no file fills, served as zeros.
    if ( config.solution().has_file != 0 && config.solution().num_vars != 5 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "A PLOT3D solution holds 5 variables, not the %d of solution_num_vars.\n",
                         config.solution().num_vars );
        return 255;
    }
    return 0;
}

int32_t FilterIoPlot3d::read_plot3d_setup()
{
    if ( !this->ready() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Could not read plot3d config.\n" );
        return 255;
    }
    Print( "Initializing\n" );
    FilterParam& param = *info->param;
    SetGridParameters( param );
    if ( this->read_plot3d_config() != 0 ) return 255;
    std::unique_ptr<FilterDivision> division = create_division( param.division_type, info );
    // count_volumes has to run before m_nvolumes is used as a size, and the || keeps that order; a
    // count below 1 skips the allocation.
    if ( division->count_volumes() < 1 || !info->m_block_node_offset.allocate( info->m_nvolumes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "count_volumes error.\n" );
        return 255;
    }
    Print( "Reading Grid Coordinates\n" );
    if ( this->read_plot3d_data( true ) != 0 ) return 255;
    info->m_nblocks = data.blockCount();
    return 0;
}

int32_t FilterIoPlot3d::read_plot3d_headers()
{
    if ( !this->ready() ) return 255;
    SetGridParameters( *info->param );
    // Cleared before read_plot3d_data, so the flag is already off while the headers are read.
    data.check_every_step = false;
    if ( this->read_plot3d_config() != 0 || this->read_plot3d_data( false ) != 0 ) return 255;
    int32_t block = 0;
    if ( !this->currentBlock( block ) ) return 255;
    // Widened before the addition, so two large 32-bit counts cannot overflow. With 5 solution and
    // 3 function values, m_nkinds has to be 8.
    const int64_t slots = int64_t( this->solutionSlots() ) + this->functionSlots( block );
    if ( data.blocks[size_t( block )].npoints != info->m_nnodes || slots != info->m_nkinds )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "Block %d of the PLOT3D files has %" PRId64 " points and %" PRId64 " values a point; it was converted with %" PRId64
                         " and %d.\n",
                         block, data.blocks[size_t( block )].npoints, slots, info->m_nnodes, info->m_nkinds );
        return 255;
    }
    return 0;
}

int32_t FilterIoPlot3d::read_plot3d_data( bool coordinates )
{
    if ( !this->ready() ) return 255;
    const FilterParam& param = *info->param;
    const Plot3dSection& grid = config.coordinate();
    if ( grid.has_file == 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Cannot work without a coordinate data file\n" );
        return 255;
    }
    // Both ends count: steps 10 to 12 give 3. An end before the start gives less than 1, and the
    // upper bound keeps the cast to the 32-bit data.nsteps exact.
    const int64_t steps = param.end_step - param.start_step + 1;
    if ( steps < 1 || steps > INT32_MAX )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The steps %" PRId64 " to %" PRId64 " cannot be read.\n", param.start_step, param.end_step );
        return 255;
    }
    const std::string path = param.in_dir + "/" + grid.file_prefix + "." + grid.file_suffix;
    if ( data.read_grid( path, grid, coordinates ) != 0 ) return 255;
    // plot3d_getBlockValuesForTstep checks its step index against this count.
    data.nsteps = int32_t( steps );
    if ( config.solution().has_file != 0 && data.read_solution_headers( param, config.solution() ) != 0 ) return 255;
    if ( config.function().has_file != 0 && data.read_function_headers( param, config.function() ) != 0 ) return 255;
    return 0;
}

bool FilterIoPlot3d::currentBlock( int32_t& block ) const
{
    // Written even when the test below fails, so callers use it only after a true result. info is
    // not tested here; ready() must have passed first.
    block = info->m_block;
    if ( block >= 0 && block < data.blockCount() ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "Block %d is not among the %d blocks of the PLOT3D grid.\n", block, data.blockCount() );
    return false;
}

int32_t FilterIoPlot3d::setup_plot3d_block()
{
    if ( !this->ready() ) return 255;
    int32_t b = 0;
    if ( !this->currentBlock( b ) ) return 255;
    FilterParam& param = *info->param;
    const Plot3dCoordinateBlock& block = data.blocks[size_t( b )];
    param.dim1 = block.dims[0];
    param.dim2 = block.dims[1];
    param.dim3 = block.dims[2];
    info->m_nnodes = block.npoints;
    info->m_element_type = HexahedronElement;
    info->m_elemcoms = 8;
    // A line of n points has n - 1 cells: 5 x 4 x 3 points give 4 * 3 * 2 = 24 hexahedra and 192
    // corner entries. The cast on the first factor makes the whole product 64-bit.
    info->m_nelements = int64_t( block.dims[0] - 1 ) * ( block.dims[1] - 1 ) * ( block.dims[2] - 1 );
    info->m_connectsize = 8 * info->m_nelements;

    const int64_t slots = int64_t( this->solutionSlots() ) + this->functionSlots( b );
    // Bounds the count so that the cast to int32_t below loses nothing.
    if ( slots > INT32_MAX / 2 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Block %d has %" PRId64 " values a point.\n", b, slots );
        return 255;
    }
    param.veclen = slots;
    info->m_ncomponents = info->m_nkinds = int32_t( slots );
    info->m_desctype = 1;
    info->m_datatype = 1;

    for ( int a = 0; a < 3; ++a )
    {
        param.min_ext[a] = data.min[a];
        param.max_ext[a] = data.max[a];
    }
    // A substring test, which the default field type passes. The model box is then in grid
    // indices, 0 to 4 for 5 points, while min_ext and max_ext keep the box from data.
    if ( std::string( config.field_type ).find( "irregular" ) != std::string::npos )
    {
        param.field = "irregular";
        for ( int a = 0; a < 3; ++a )
        {
            info->m_min[a] = 0.0f;
            info->m_max[a] = float( block.dims[a] - 1 );
        }
    }
    else
    {
        info->m_min = { data.min[0], data.min[1], data.min[2] };
        info->m_max = { data.max[0], data.max[1], data.max[2] };
    }
    return 0;
}

int32_t FilterIoPlot3d::read_block_coordinates()
{
    if ( !this->ready() ) return 255;
    int32_t b = 0;
    if ( !this->currentBlock( b ) ) return 255;
    const Plot3dCoordinateBlock& block = data.blocks[size_t( b )];
    const size_t p = size_t( block.npoints );
    // m_coords must already have room for three floats a point, since nothing is allocated here.
    if ( !data.has_box || info->m_coords.size() < 3 * p )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The coordinates of block %d have not been read.\n", b );
        return 255;
    }
    Print( "c" );
    if ( data.read_block_coordinates( b, info->m_coords.get() ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The coordinates of block %d could not be read again.\n", b );
        return 255;
    }
    // Replaces the index box that setup_plot3d_block sets for an irregular field.
    info->m_min = { data.min[0], data.min[1], data.min[2] };
    info->m_max = { data.max[0], data.max[1], data.max[2] };
    Print( ".." );
    return 0;
}

int32_t FilterIoPlot3d::plot3d_getBlockValuesForTstep( int32_t step )
{
    if ( !this->ready() ) return 255;
    const FilterParam& param = *info->param;
    int32_t b = 0;
    if ( !this->currentBlock( b ) ) return 255;
    // Index from start_step: with a start of 10, step 12 is index 2.
    const int64_t s = int64_t( step ) - param.start_step;
    FilterLogger::instance().log( FilterLogger::Information, "## plot3d_getBlockValuesForTstep for block: %06d, step:%06d\n", b,
                                  step );
    Print( "v" );
    if ( data.has_box )
    {
        info->m_min = { data.min[0], data.min[1], data.min[2] };
        info->m_max = { data.max[0], data.max[1], data.max[2] };
    }
    const int32_t h = this->solutionSlots();
    const int32_t g = this->functionSlots( b );
    const int64_t K = info->m_nkinds;
    const int64_t p = data.blocks[size_t( b )].npoints;
    // s is tested first, so the sizes after it are not formed from a negative index. The range
    // arrays hold K entries a step: index 2 with K = 8 needs 24.
    if ( s < 0 || s >= data.nsteps || K != int64_t( g ) + h || info->m_nnodes != p || info->m_values.size() < size_t( p * K ) ||
         info->m_value_min.size() < size_t( ( s + 1 ) * K ) || info->m_value_max.size() < size_t( ( s + 1 ) * K ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The model has no room for the values of block %d at step %d.\n", b, step );
        return 255;
    }
    // Both value files go into the same rows: stride is the full row width, and first is the slot
    // where the values of one file begin.
    Plot3dBlockTarget target;
    target.rows = info->m_values.get();
    target.stride = int32_t( K );
    if ( g > 0 )
    {
        target.first = h;
        // Skips the ranges of the earlier steps and then the solution's slots: h = 5, K = 8 and s
        // = 2 give 5 + 16 = 21.
        target.min = info->m_value_min.get() + h + K * s;
        target.max = info->m_value_max.get() + h + K * s;
        if ( data.read_function_block( param, config.function(), s, b, target ) != 0 ) return 255;
    }
    if ( h > 0 )
    {
        // The solution takes the slots before h, so in the same example its ranges start at 16. If
        // this read fails, the function read has already run on m_values.
        target.first = 0;
        target.min = info->m_value_min.get() + K * s;
        target.max = info->m_value_max.get() + K * s;
        if ( data.read_solution_block( param, config.solution(), s, b, target ) != 0 ) return 255;
    }
    Print( ".." );
    return 0;
}

} // end of namespace filter
} // end of namespace glim
