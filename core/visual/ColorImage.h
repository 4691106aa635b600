#ifndef QIV_VISUAL_COLOR_IMAGE_H
#define QIV_VISUAL_COLOR_IMAGE_H

#include "core/visual/ImageBase.h"

#include <cstdint>

namespace qiv
{

// The RGB image a camera snapshot returns.
class ColorImage : public ImageBase
{
public:
    ColorImage( uint64_t width = 0, uint64_t height = 0 ): ImageBase( width, height ) {}

    const char* className() const override { return "qiv::ColorImage"; }
};

} // end of namespace qiv

#endif
