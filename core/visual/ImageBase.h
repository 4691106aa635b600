#ifndef QIV_VISUAL_IMAGE_BASE_H
#define QIV_VISUAL_IMAGE_BASE_H

#include "core/numeric/ValueArray.h"

#include <cstdint>

namespace qiv
{

// A 24-bit RGB image: red, green, blue per pixel, rows in order from the first row. Copies share
// the pixels.
class ImageBase
{
public:
    ImageBase( uint64_t width = 0, uint64_t height = 0 );
    virtual ~ImageBase();

    virtual const char* className() const { return "qiv::ImageBase"; }

    uint64_t width() const { return m_width; }
    uint64_t height() const { return m_height; }
    uint64_t numberOfPixels() const { return m_npixels; }
    uint64_t bitsPerPixel() const { return m_bits_per_pixel; }
    uint64_t bytesPerLine() const { return m_bytes_per_line; }
    uint64_t size() const { return m_size; }
    const ValueArray<unsigned char>& pixels() const { return m_pixels; }
    ValueArray<unsigned char>& pixels() { return m_pixels; }

    // All size fields to 0 and this image's share of the pixels released.
    void clear();

private:
    uint64_t m_width;
    uint64_t m_height;
    uint64_t m_npixels;
    uint64_t m_bits_per_pixel;
    uint64_t m_bytes_per_line;
    uint64_t m_size;
    ValueArray<unsigned char> m_pixels;
};

} // end of namespace qiv

#endif
