#include "core/visual/OpacityMap.h"

#include <algorithm>
#include <cmath>

namespace qiv
{

namespace
{

// Ascending by value; values that are not numbers sort last so the order stays strict and weak.
bool ValueLess( const OpacityMap::Point& a, const OpacityMap::Point& b )
{
    if ( std::isnan( a.value ) ) return false;
    return std::isnan( b.value ) || a.value < b.value;
}

// Whether the walk for sample value x goes on past p: p neither matches x within 1e-6 nor lies above it.
bool WalksPast( const OpacityMap::Point& p, float x )
{
    return !( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 ) && !( p.value > x );
}

} // end of anonymous namespace

OpacityMap::OpacityMap( uint64_t resolution ):
    m_resolution( resolution ), m_min_value( 0.0f ), m_max_value( 0.0f )
{
}

OpacityMap::OpacityMap( const ValueArray<float>& table ):
    m_resolution( table.size() ), m_min_value( 0.0f ), m_max_value( 0.0f ), m_table( table )
{
}

OpacityMap::OpacityMap( uint64_t resolution, float min_value, float max_value ):
    m_resolution( resolution ), m_min_value( min_value ), m_max_value( max_value )
{
}

OpacityMap::OpacityMap( const OpacityMap& other ):
    m_resolution( other.m_resolution ),
    m_min_value( other.m_min_value ),
    m_max_value( other.m_max_value ),
    m_points( other.m_points ),
    m_table( other.m_table )
{
}

OpacityMap& OpacityMap::operator=( const OpacityMap& other )
{
    m_resolution = other.m_resolution;
    m_min_value = other.m_min_value;
    m_max_value = other.m_max_value;
    if ( this != &other ) m_points = other.m_points;
    m_table = other.m_table;
    return *this;
}

OpacityMap::~OpacityMap()
{
}

void OpacityMap::addPoint( float value, float opacity )
{
    if ( opacity <= 0.0f ) opacity = 0.0f;
    else if ( !( opacity <= 1.0f ) ) opacity = 1.0f; // above 1, or not a number
    m_points.push_back( Point{ value, opacity } );
}

void OpacityMap::create()
{
    const uint64_t n = m_resolution;
    float lo = m_min_value;
    float hi = m_max_value;
    if ( !( std::fabs( static_cast<double>( m_max_value - m_min_value ) ) >= 1e-6 ) )
    {
        lo = 0.0f;
        hi = n > 0 ? static_cast<float>( n - 1 ) : 0.0f;
    }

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

    std::stable_sort( m_points.begin(), m_points.end(), ValueLess );
    if ( lo < m_points.front().value ) m_points.insert( m_points.begin(), Point{ lo, 0.0f } );
    if ( hi > m_points.back().value ) m_points.push_back( Point{ hi, 1.0f } );

    // Each entry is set by the first point its walk stops at. The points a walk passes form a prefix
    // of the sorted list (plus the values that are not numbers, sorted last, which every walk
    // passes); the prefix only grows while x rises and only shrinks while it falls. So the stop
    // index is carried from entry to entry, which keeps a table of n entries over m points at
    // O(n + m) rather than O(n x m).
    size_t numbers = m_points.size();
    while ( numbers > 0 && std::isnan( m_points[numbers - 1].value ) ) --numbers;

    const float step = n > 1 ? ( hi - lo ) / static_cast<float>( n - 1 ) : 0.0f;
    float x = lo;
    size_t stop = 0;
    for ( uint64_t i = 0; i < n; ++i, x += step )
    {
        // A sample value that is not a number passes every point and runs the index to the end.
        while ( stop < numbers && WalksPast( m_points[stop], x ) ) ++stop;
        while ( stop > 0 && !WalksPast( m_points[stop - 1], x ) ) --stop;
        if ( stop == numbers )
        {
            const Point& last = m_points.back();
            e[i] = std::fabs( static_cast<double>( last.value - hi ) ) < 1e-6 ? last.opacity : 0.0f;
            continue;
        }
        const Point& p = m_points[stop];
        if ( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 )
        {
            e[i] = p.opacity;
        }
        else
        {
            const Point prev = stop > 0 ? m_points[stop - 1] : Point{ lo, 0.0f };
            e[i] = ( ( p.opacity - prev.opacity ) * ( x - prev.value ) ) / ( p.value - prev.value ) + prev.opacity;
        }
    }
    m_table = table;
}

} // end of namespace qiv
