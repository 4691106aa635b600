/*
 * Holds a colour as three independent bytes that can be read, set and compared, with no state
 * beyond them. A colour given as hue, saturation and value is converted once, on construction, and
 * keeps no link to its source.
 */
#ifndef QIV_VISUAL_RGB_COLOR_H
#define QIV_VISUAL_RGB_COLOR_H

namespace qiv
{

class HSVColor;

// Red, green and blue bytes; a plain value.
class RGBColor
{
public:
    RGBColor(): m_red( 0 ), m_green( 0 ), m_blue( 0 ) {}
    RGBColor( unsigned char r, unsigned char g, unsigned char b ): m_red( r ), m_green( g ), m_blue( b ) {}
    // Explicit, so a conversion is always spelled out. Hue 0.5 at full saturation and value lands
    // in sector 3 and gives 0, 255, 255.
    explicit RGBColor( const HSVColor& hsv );

    unsigned char red() const { return m_red; }
    unsigned char green() const { return m_green; }
    unsigned char blue() const { return m_blue; }
    unsigned char r() const { return m_red; }
    unsigned char g() const { return m_green; }
    unsigned char b() const { return m_blue; }

    void setRed( unsigned char r ) { m_red = r; }
    void setGreen( unsigned char g ) { m_green = g; }
    void setBlue( unsigned char b ) { m_blue = b; }
    void set( unsigned char r, unsigned char g, unsigned char b )
    {
        m_red = r;
        m_green = g;
        m_blue = b;
    }

    bool operator==( const RGBColor& o ) const { return m_red == o.m_red && m_green == o.m_green && m_blue == o.m_blue; }
    bool operator!=( const RGBColor& o ) const { return !( *this == o ); }

private:
    unsigned char m_red;
    unsigned char m_green;
    unsigned char m_blue;
};

} // end of namespace qiv

#endif
