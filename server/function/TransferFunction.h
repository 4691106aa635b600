#ifndef GLIM_FUNCTION_TRANSFER_FUNCTION_H
#define GLIM_FUNCTION_TRANSFER_FUNCTION_H

#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <cstdint>

namespace glim
{

// A colour map and an opacity map of one resolution. Copies copy each map's resolution, range and
// points and share its table.
class TransferFunction
{
public:
    explicit TransferFunction( uint64_t resolution = 256 );
    TransferFunction( const TransferFunction& other );
    TransferFunction& operator=( const TransferFunction& other );

    virtual const char* className() const { return "glim::TransferFunction"; }
    virtual ~TransferFunction();

    const qiv::ColorMap& colorMap() const { return m_color_map; }
    qiv::ColorMap& colorMap() { return m_color_map; }
    const qiv::OpacityMap& opacityMap() const { return m_opacity_map; }
    qiv::OpacityMap& opacityMap() { return m_opacity_map; }

    // Resolution, range and points of the argument; its table is shared.
    void setColorMap( const qiv::ColorMap& map );
    void setOpacityMap( const qiv::OpacityMap& map );

    // Both tables rebuilt at the new size through the kept points and ranges (opacity first).
    void setResolution( uint64_t resolution );

protected:
    // Colour map first: the opacity map is destroyed first.
    qiv::ColorMap m_color_map;
    qiv::OpacityMap m_opacity_map;
};

} // end of namespace glim

#endif
