#ifndef QIV_VISUAL_TRANSFER_FUNCTION_H
#define QIV_VISUAL_TRANSFER_FUNCTION_H

#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <cstdint>

namespace qiv
{

// A colour map and an opacity map of one resolution. Copies copy the maps' points and share their
// tables.
class TransferFunction
{
public:
    explicit TransferFunction( uint64_t resolution = 256 );
    virtual ~TransferFunction();

    virtual const char* className() const { return "qiv::TransferFunction"; }

    const ColorMap& colorMap() const { return m_color_map; }
    ColorMap& colorMap() { return m_color_map; }
    const OpacityMap& opacityMap() const { return m_opacity_map; }
    OpacityMap& opacityMap() { return m_opacity_map; }

    void setColorMap( const ColorMap& map ) { m_color_map = map; }
    void setOpacityMap( const OpacityMap& map ) { m_opacity_map = map; }

protected:
    // Declared colour first: the opacity map is destroyed first.
    ColorMap m_color_map;
    OpacityMap m_opacity_map;
};

} // end of namespace qiv

#endif
