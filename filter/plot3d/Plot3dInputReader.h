#ifndef GLIM_FILTER_PLOT3D_PLOT3D_INPUT_READER_H
#define GLIM_FILTER_PLOT3D_PLOT3D_INPUT_READER_H

#include "filter/chain/InputReader.h"
#include "filter/plot3d/FilterIoPlot3d.h"

#include <memory>

namespace glim
{
namespace filter
{

// PLOT3D input through the conversion's reader interface. prepare reads the whole grid on a model
// that is being converted (no nodes yet), and only the headers a step needs on a converted block;
// the geometry and the steps are those of block m_block.
class Plot3dInputReader : public InputReader
{
public:
    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t countElementTypes( GlimFilterInfo& info, int32_t& count ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    int32_t readGridCoordinates( GlimFilterInfo& info ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;
    // Frees the grid and the headers read by prepare.
    void release() { m_reader.reset(); }

private:
    // The reader prepared for this model, or null after a record.
    FilterIoPlot3d* prepared( GlimFilterInfo& info );
    std::unique_ptr<FilterIoPlot3d> m_reader;
};

} // end of namespace filter
} // end of namespace glim

#endif
