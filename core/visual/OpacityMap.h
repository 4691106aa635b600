#ifndef QIV_VISUAL_OPACITY_MAP_H
#define QIV_VISUAL_OPACITY_MAP_H

#include "core/numeric/ValueArray.h"

#include <cstdint>
#include <vector>

namespace qiv
{

// Table of opacities over a value range, built from a default ramp or from control points.
// Copies share the table; create() always gives the map a fresh one.
class OpacityMap
{
public:
    struct Point
    {
        float value;
        float opacity;
    };
    typedef std::vector<Point> Points;

    explicit OpacityMap( uint64_t resolution );
    explicit OpacityMap( const ValueArray<float>& table );
    OpacityMap( uint64_t resolution, float min_value, float max_value );
    OpacityMap( const OpacityMap& other ) = default;
    OpacityMap& operator=( const OpacityMap& other ) = default;
    virtual ~OpacityMap();

    virtual const char* className() const { return "qiv::OpacityMap"; }

    uint64_t resolution() const { return m_resolution; }
    float minValue() const { return m_min_value; }
    float maxValue() const { return m_max_value; }
    const Points& points() const { return m_points; }
    Points& points() { return m_points; }
    const ValueArray<float>& table() const { return m_table; }
    ValueArray<float>& table() { return m_table; }

    void setResolution( uint64_t n ) { m_resolution = n; }
    void setRange( float min_value, float max_value )
    {
        m_min_value = min_value;
        m_max_value = max_value;
    }
    void setMinValue( float v ) { m_min_value = v; }
    void setMaxValue( float v ) { m_max_value = v; }
    void setPoints( const Points& points ) { m_points = points; }
    void setTable( const ValueArray<float>& table ) { m_table = table; }

    void addPoint( float value, float opacity );
    void create();

    float at( float x ) const;

private:
    uint64_t m_resolution;
    float m_min_value;
    float m_max_value;
    Points m_points;
    ValueArray<float> m_table;
};

// Inline: on the inner loop of particle generation. Reads only entries the table holds, so a map
// whose resolution outruns its table (or is 0) stays in bounds; a value that is not a number gives
// entry 0.
inline float OpacityMap::at( float x ) const
{
    const uint64_t n = m_resolution < m_table.size() ? m_resolution : m_table.size();
    if ( n == 0 ) return 0.0f;
    const float* e = m_table.data();
    if ( !( x > m_min_value ) ) return e[0];
    if ( x >= m_max_value ) return e[n - 1];
    if ( n == 1 ) return e[0];

    // Counts stay far below 2^63, where the signed conversions (one instruction) round as the unsigned
    // ones would.
    const float last = static_cast<float>( static_cast<int64_t>( n - 1 ) );
    const float t = ( ( x - m_min_value ) / ( m_max_value - m_min_value ) ) * last;
    if ( !( t >= 0.0f ) ) return e[0];
    uint64_t k = t < last ? static_cast<uint64_t>( static_cast<int64_t>( t ) ) : n - 1;
    if ( k > n - 2 ) k = n - 2;

    const float a = e[k];
    const float b = e[k + 1];
    return ( b - a ) * t + static_cast<float>( static_cast<int64_t>( k + 1 ) ) * a -
           static_cast<float>( static_cast<int64_t>( k ) ) * b;
}

} // end of namespace qiv

#endif
