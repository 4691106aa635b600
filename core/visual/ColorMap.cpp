#include "core/visual/ColorMap.h"

#include "core/visual/HSVColor.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace qiv
{

namespace
{

// Ascending by value; values that are not numbers sort last so the order stays strict and weak.
bool ValueLess( const ColorMap::Point& a, const ColorMap::Point& b )
{
    if ( std::isnan( a.value ) ) return false;
    return std::isnan( b.value ) || a.value < b.value;
}

unsigned char Interpolate( unsigned char ca, unsigned char cb, float x, float va, float vb )
{
    const float d = static_cast<float>( static_cast<int>( cb ) - static_cast<int>( ca ) );
    return detail::TruncateToByte( ( d * ( x - va ) ) / ( vb - va ) + static_cast<float>( ca ) );
}

// Whether the walk for sample value x goes on past p: p neither matches x within 1e-6 nor lies above it.
bool WalksPast( const ColorMap::Point& p, float x )
{
    return !( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 ) && !( p.value > x );
}

} // end of anonymous namespace

ColorMap::ColorMap( uint64_t resolution ):
    m_resolution( resolution ), m_min_value( 0.0f ), m_max_value( 0.0f )
{
}

ColorMap::ColorMap( const ValueArray<unsigned char>& table ):
    m_resolution( table.size() / 3 ), m_min_value( 0.0f ), m_max_value( 0.0f ), m_table( table )
{
}

ColorMap::ColorMap( uint64_t resolution, float min_value, float max_value ):
    m_resolution( resolution ), m_min_value( min_value ), m_max_value( max_value )
{
}

ColorMap::ColorMap( const ColorMap& other ):
    m_resolution( other.m_resolution ),
    m_min_value( other.m_min_value ),
    m_max_value( other.m_max_value ),
    m_points( other.m_points ),
    m_table( other.m_table )
{
}

ColorMap& ColorMap::operator=( const ColorMap& other )
{
    m_resolution = other.m_resolution;
    m_min_value = other.m_min_value;
    m_max_value = other.m_max_value;
    if ( this != &other ) m_points = other.m_points;
    m_table = other.m_table;
    return *this;
}

ColorMap::~ColorMap()
{
}

void ColorMap::addPoint( float value, const RGBColor& color )
{
    m_points.push_back( Point{ value, color } );
}

void ColorMap::addPoint( float value, unsigned char red, unsigned char green, unsigned char blue )
{
    m_points.push_back( Point{ value, RGBColor( red, green, blue ) } );
}

void ColorMap::create()
{
    const uint64_t n = m_resolution;
    if ( n > UINT64_MAX / 3 ) throw std::bad_alloc();
    float lo = m_min_value;
    float hi = m_max_value;
    if ( !( std::fabs( static_cast<double>( m_max_value - m_min_value ) ) >= 1e-6 ) )
    {
        lo = 0.0f;
        hi = n > 0 ? static_cast<float>( n - 1 ) : 0.0f;
    }

    ValueArray<unsigned char> table( n * 3 );
    unsigned char* e = table.data();

    if ( m_points.empty() )
    {
        if ( n == 1 )
        {
            // The one entry is the ramp's end, red; the step 240/0 would feed a NaN hue.
            e[0] = 255;
            e[1] = 0;
            e[2] = 0;
        }
        else if ( n > 1 )
        {
            const float step = 240.0f / static_cast<float>( n - 1 );
            for ( uint64_t i = 0; i < n; ++i )
            {
                const RGBColor c( HSVColor( ( 240.0f - static_cast<float>( i ) * step ) / 360.0f, 1.0f, 1.0f ) );
                e[3 * i] = c.red();
                e[3 * i + 1] = c.green();
                e[3 * i + 2] = c.blue();
            }
        }
        m_table = table;
        return;
    }

    std::stable_sort( m_points.begin(), m_points.end(), ValueLess );
    if ( lo < m_points.front().value ) m_points.insert( m_points.begin(), Point{ lo, RGBColor( 0, 0, 0 ) } );
    if ( hi > m_points.back().value ) m_points.push_back( Point{ hi, RGBColor( 255, 255, 255 ) } );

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
        RGBColor c;
        if ( stop == numbers )
        {
            const Point& last = m_points.back();
            if ( std::fabs( static_cast<double>( last.value - hi ) ) < 1e-6 ) c = last.color;
        }
        else
        {
            const Point& p = m_points[stop];
            if ( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 )
            {
                c = p.color;
            }
            else
            {
                const Point prev = stop > 0 ? m_points[stop - 1] : Point{ lo, RGBColor( 0, 0, 0 ) };
                c.set( Interpolate( prev.color.red(), p.color.red(), x, prev.value, p.value ),
                       Interpolate( prev.color.green(), p.color.green(), x, prev.value, p.value ),
                       Interpolate( prev.color.blue(), p.color.blue(), x, prev.value, p.value ) );
            }
        }
        e[3 * i] = c.red();
        e[3 * i + 1] = c.green();
        e[3 * i + 2] = c.blue();
    }
    m_table = table;
}

} // end of namespace qiv
