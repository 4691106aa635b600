#include "core/visual/ImageBase.h"

#include <new>

namespace qiv
{

ImageBase::ImageBase( uint64_t width, uint64_t height ):
    m_width( 0 ), m_height( 0 ), m_npixels( 0 ), m_bits_per_pixel( 0 ), m_bytes_per_line( 0 ), m_size( 0 )
{
    // A wrapped width x height x 3 would leave fields that promise more bytes than were allocated.
    if ( width != 0 && height > UINT64_MAX / 3 / width ) throw std::bad_alloc();
    m_width = width;
    m_height = height;
    m_npixels = width * height;
    m_bits_per_pixel = 24;
    m_bytes_per_line = width * 3;
    m_size = m_npixels * 3;
    unsigned char* p = m_pixels.allocate( m_size );
    for ( uint64_t i = 0; i < m_size; ++i ) p[i] = 0;
}

ImageBase::~ImageBase()
{
    this->clear();
}

void ImageBase::clear()
{
    m_width = 0;
    m_height = 0;
    m_npixels = 0;
    m_bits_per_pixel = 0;
    m_bytes_per_line = 0;
    m_size = 0;
    m_pixels.release();
}

} // end of namespace qiv
