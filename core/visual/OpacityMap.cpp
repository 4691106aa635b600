/*
 * Fills a table of opacities over a value range, one float per entry. Points are collected first
 * and create() turns them into the table, either as a straight 0 to 1 ramp when there are none or
 * by linear blending between neighbours. Changing points, range or resolution leaves the table as
 * it was until create() runs again.
 */
#include "core/visual/OpacityMap.h"

#include "core/visual/ControlPointWalk.h"

namespace qiv
{

OpacityMap::OpacityMap( uint64_t resolution ):
    m_resolution( resolution ), m_min_value( 0.0f ), m_max_value( 0.0f )
{
}

// With both limits 0, at() gives entry 0 up to x = 0 and the last entry above it until a range is
// set.
OpacityMap::OpacityMap( const ValueArray<float>& table ):
    m_resolution( table.size() ), m_min_value( 0.0f ), m_max_value( 0.0f ), m_table( table )
{
}

OpacityMap::OpacityMap( uint64_t resolution, float min_value, float max_value ):
    m_resolution( resolution ), m_min_value( min_value ), m_max_value( max_value )
{
}

OpacityMap::~OpacityMap()
{
}

void OpacityMap::addPoint( float value, float opacity )
{
    // Only points added here are held to 0 to 1; setPoints() and points() bypass this.
    if ( opacity <= 0.0f ) opacity = 0.0f;
    else if ( !( opacity <= 1.0f ) ) opacity = 1.0f; // above 1, or not a number
    m_points.push_back( Point{ value, opacity } );
}

void OpacityMap::create()
{
    const uint64_t n = m_resolution;
    ValueArray<float> table( n );
    float* e = table.data();

    if ( m_points.empty() )
    {
        if ( n == 1 )
        {
            // The one entry is both ends of the ramp; the ramp's reciprocal 1/0 would make it NaN.
            e[0] = 1.0f;
        }
        else if ( n > 1 )
        {
            const float r = 1.0f / static_cast<float>( n - 1 );
            for ( uint64_t i = 0; i < n; ++i ) e[i] = static_cast<float>( i ) * r;
        }
        m_table = table;
        return;
    }

    ControlPointWalk<Point> walk( &m_points, m_min_value, m_max_value, n, Point{ 0.0f, 0.0f }, Point{ 0.0f, 1.0f } );
    float x = walk.lo();
    for ( uint64_t i = 0; i < n; ++i, x += walk.step() )
    {
        const size_t stop = walk.stop( x );
        if ( stop == walk.numbers() )
        {
            const Point& last = m_points.back();
            e[i] = walk.Matches( last.value, walk.hi() ) ? last.opacity : 0.0f;
            continue;
        }
        const Point& p = m_points[stop];
        if ( walk.Matches( x, p.value ) )
        {
            e[i] = p.opacity;
        }
        else
        {
            const Point prev = walk.previous( stop );
            // Between (0, 0.2) and (10, 0.8), x = 5 gives 0.6 * 5 / 10 + 0.2 = 0.5.
            e[i] = ( ( p.opacity - prev.opacity ) * ( x - prev.value ) ) / ( p.value - prev.value ) + prev.opacity;
        }
    }
    m_table = table;
}

} // end of namespace qiv
