#ifndef QIV_VISUAL_COLOR_MAP_H
#define QIV_VISUAL_COLOR_MAP_H

#include "core/numeric/ValueArray.h"
#include "core/visual/RGBColor.h"

#include <cstdint>
#include <vector>

namespace qiv
{

// Table of RGB byte triples over a value range, built from a default hue ramp or from control
// points. Copies share the table; create() always gives the map a fresh one.
class ColorMap
{
public:
    struct Point
    {
        float value;
        RGBColor color;
    };
    typedef std::vector<Point> Points;

    explicit ColorMap( uint64_t resolution );
    explicit ColorMap( const ValueArray<unsigned char>& table );
    ColorMap( uint64_t resolution, float min_value, float max_value );
    ColorMap( const ColorMap& other ) = default;
    ColorMap& operator=( const ColorMap& other ) = default;
    virtual ~ColorMap();

    virtual const char* className() const { return "qiv::ColorMap"; }

    uint64_t resolution() const { return m_resolution; }
    float minValue() const { return m_min_value; }
    float maxValue() const { return m_max_value; }
    const Points& points() const { return m_points; }
    Points& points() { return m_points; }
    // resolution x 3 bytes: red, green, blue of entry 0, then of entry 1, ...
    const ValueArray<unsigned char>& table() const { return m_table; }
    ValueArray<unsigned char>& table() { return m_table; }

    void setResolution( uint64_t n ) { m_resolution = n; }
    void setRange( float min_value, float max_value )
    {
        m_min_value = min_value;
        m_max_value = max_value;
    }
    void setMinValue( float v ) { m_min_value = v; }
    void setMaxValue( float v ) { m_max_value = v; }
    void setPoints( const Points& points ) { m_points = points; }
    void setTable( const ValueArray<unsigned char>& table ) { m_table = table; }

    void addPoint( float value, const RGBColor& color );
    void addPoint( float value, unsigned char red, unsigned char green, unsigned char blue );
    void create();

    RGBColor at( float x ) const;
    // The same three bytes, written to rgb[0], rgb[1], rgb[2].
    void at( float x, unsigned char* rgb ) const;
    // Byte c (0 red, 1 green, 2 blue) of at( x ), computed alone.
    unsigned char channelAt( float x, int c ) const;

private:
    // Where x falls: an entry taken as it is (copy), or the entries k and k + 1 and the position t
    // between them; false for an empty table.
    struct Position
    {
        const unsigned char* copy;
        const unsigned char* pa;
        uint64_t k;
        float t;
    };
    bool locate( float x, Position& p ) const;
    static unsigned char Channel( const Position& p, int c );

    uint64_t m_resolution;
    float m_min_value;
    float m_max_value;
    Points m_points;
    ValueArray<unsigned char> m_table;
};

namespace detail
{

// Truncation toward zero, low 8 bits; a value outside the 64-bit range (or not a number) gives 0
// instead of undefined behaviour.
inline unsigned char TruncateToByte( float v )
{
    if ( !( v > -9.2e18f && v < 9.2e18f ) ) return 0;
    return static_cast<unsigned char>( static_cast<uint64_t>( static_cast<int64_t>( v ) ) & 0xFFu );
}

} // end of namespace detail

inline RGBColor ColorMap::at( float x ) const
{
    unsigned char c[3];
    this->at( x, c );
    return RGBColor( c[0], c[1], c[2] );
}

// Inline: on the inner loop of particle generation. Reads only entries the table holds; a value
// that is not a number gives entry 0; an empty table gives black.
inline bool ColorMap::locate( const float x, Position& p ) const
{
    const uint64_t entries = m_table.size() / 3;
    const uint64_t n = m_resolution < entries ? m_resolution : entries;
    if ( n == 0 ) return false;
    const unsigned char* e = m_table.data();
    p = Position{ e, e, 0, 0.0f };
    if ( !( x > m_min_value ) ) return true;
    if ( x >= m_max_value )
    {
        p.copy = e + 3 * ( n - 1 );
        return true;
    }
    if ( n == 1 ) return true;

    // Counts and products stay far below 2^63, where the signed conversions (one instruction) round
    // as the unsigned ones would.
    const float last = static_cast<float>( static_cast<int64_t>( n - 1 ) );
    const float t = ( ( x - m_min_value ) / ( m_max_value - m_min_value ) ) * last;
    if ( !( t >= 0.0f ) ) return true;
    uint64_t k = t < last ? static_cast<uint64_t>( static_cast<int64_t>( t ) ) : n - 1;
    if ( k > n - 2 ) k = n - 2;
    p.copy = nullptr;
    p.pa = e + 3 * k;
    p.k = k;
    p.t = t;
    return true;
}

inline unsigned char ColorMap::Channel( const Position& p, const int c )
{
    if ( p.copy ) return p.copy[c];
    const uint64_t a = p.pa[c];
    const uint64_t b = p.pa[3 + c];
    const float d = static_cast<float>( static_cast<int>( b ) - static_cast<int>( a ) );
    const float v = d * p.t + static_cast<float>( static_cast<int64_t>( a * ( p.k + 1 ) ) ) -
                    static_cast<float>( static_cast<int64_t>( b * p.k ) );
    return detail::TruncateToByte( v );
}

// The bytes go straight to memory: a colour returned packed in a register is spilled byte by byte and
// read back wider, which the processor cannot forward.
inline void ColorMap::at( float x, unsigned char* rgb ) const
{
    Position p;
    if ( !this->locate( x, p ) )
    {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
#pragma GCC unroll 3
    for ( int i = 0; i < 3; ++i ) rgb[i] = Channel( p, i );
}

inline unsigned char ColorMap::channelAt( const float x, const int c ) const
{
    Position p;
    return this->locate( x, p ) ? Channel( p, c ) : 0;
}

} // end of namespace qiv

#endif
