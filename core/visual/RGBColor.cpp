#include "core/visual/RGBColor.h"

#include "core/visual/HSVColor.h"

#include <cmath>
#include <cstdint>

namespace
{

// Truncation of a float into a 32-bit integer; out of range (or not a number) gives the integer
// minimum, which is what the hardware conversion yields, without undefined behaviour.
int32_t TruncateToInt32( float v )
{
    if ( !( v > -2147483648.0f && v < 2147483648.0f ) ) return INT32_MIN;
    return static_cast<int32_t>( v );
}

unsigned char Channel( float c )
{
    return static_cast<unsigned char>( static_cast<uint32_t>( TruncateToInt32( c * 255.0f + 0.5f ) ) & 0xFFu );
}

} // end of anonymous namespace

namespace qiv
{

RGBColor::RGBColor( const HSVColor& hsv )
{
    const float s = hsv.saturation();
    const float v = hsv.value();
    if ( std::fabs( static_cast<double>( s - 0.0f ) ) < 1e-6 )
    {
        // Grey: plain truncation, no rounding term.
        const unsigned char c =
            static_cast<unsigned char>( static_cast<uint32_t>( TruncateToInt32( v * 255.0f ) ) & 0xFFu );
        m_red = m_green = m_blue = c;
        return;
    }

    float h = hsv.hue() < 1.0f ? hsv.hue() : hsv.hue() - 1.0f;
    h = h * 6.0f;
    const int32_t i = TruncateToInt32( h );
    const float f = h - static_cast<float>( i );
    const float p = ( 1.0f - s ) * v;
    const float q = ( 1.0f - f * s ) * v;
    const float t = ( 1.0f - ( ( 1.0f - h ) + static_cast<float>( i ) ) * s ) * v;

    float r, g, b;
    switch ( i )
    {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    m_red = Channel( r );
    m_green = Channel( g );
    m_blue = Channel( b );
}

} // end of namespace qiv
