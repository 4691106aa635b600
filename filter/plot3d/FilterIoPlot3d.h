#ifndef GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_H
#define GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_H

#include "filter/model/GlimFilterInfo.h"
#include "filter/plot3d/FilterIoPlot3dConfig.h"
#include "filter/plot3d/FilterIoPlot3dDataSet.h"

#include <cstdint>

namespace glim
{
namespace filter
{

// The PLOT3D reader, bound to the model under conversion: the configuration named by the model's
// plot3d_config_file, the grid of every block and the headers of the solution and function files.
// Every block is converted on its own (m_block); a row of m_values holds the five solution values in
// slots 0 to 4 and the function values after the solution's variables.
//
// Every operation returns 0, or 255 after a level-0 record; nothing here ends the process.
class FilterIoPlot3d
{
public:
    explicit FilterIoPlot3d( GlimFilterInfo* info ): info( info ) {}
    virtual ~FilterIoPlot3d() = default;

    FilterIoPlot3d( const FilterIoPlot3d& ) = delete;
    FilterIoPlot3d& operator=( const FilterIoPlot3d& ) = delete;

    // Configuration, subvolume count, grid with its coordinates and the value file headers; sets the
    // grid fields of the parameter block and m_nblocks.
    int32_t read_plot3d_setup();
    // What a step of a converted block needs: configuration, block table and value file headers,
    // checked against the block the model holds. The model is not changed.
    int32_t read_plot3d_headers();
    int32_t read_plot3d_config();
    // The grid (its coordinates too when asked) and the headers of the value files there are.
    int32_t read_plot3d_data( bool coordinates );
    // The sizes and variables of block m_block.
    int32_t setup_plot3d_block();
    // The block's coordinates into m_coords; the model box := the box of all blocks.
    int32_t read_block_coordinates();
    // The block's values of the step into m_values and its ranges.
    int32_t plot3d_getBlockValuesForTstep( int32_t step );
    void release_data_set() { data.release(); }

    // Value slots of the solution (0 without a solution file) and of the block's function file.
    int32_t solutionSlots() const;
    int32_t functionSlots( int32_t block ) const;

    GlimFilterInfo* info; // not owned
    Plot3dConfig config;
    Plot3dDataSet data;

private:
    bool ready() const { return info && info->param; }
    // The block m_block of the model, or a record.
    bool currentBlock( int32_t& block ) const;
};

} // end of namespace filter
} // end of namespace glim

#endif
