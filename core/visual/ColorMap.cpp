/*
 * Fills a table of RGB byte triples that maps a value range to colours. The constructors only
 * record the resolution, range or a ready table; create() must run again after points, range or
 * resolution change, since lookups take their colours from the table and not from the points.
 * Without control points it writes a hue ramp; with them, a ControlPointWalk sorts and pads the
 * points and finds, for each sample value, the point to copy or blend towards.
 */
#include "core/visual/ColorMap.h"

#include "core/visual/ControlPointWalk.h"
#include "core/visual/HSVColor.h"

#include <cmath>
#include <new>

namespace qiv
{

namespace
{

unsigned char Interpolate( unsigned char ca, unsigned char cb, float x, float va, float vb )
{
    // Subtracting as int keeps the sign, so a channel can fall: from 200 at 0 to 100 at 10, x =
    // 2.5 gives -100 * 2.5 / 10 + 200 = 175.
    const float d = static_cast<float>( static_cast<int>( cb ) - static_cast<int>( ca ) );
    return detail::TruncateToByte( ( d * ( x - va ) ) / ( vb - va ) + static_cast<float>( ca ) );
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
                // With n = 5 the step is 60, so the hues run 240, 180, 120, 60, 0 degrees: blue,
                // cyan, green, yellow, red.
                const RGBColor c( HSVColor( ( 240.0f - static_cast<float>( i ) * step ) / 360.0f, 1.0f, 1.0f ) );
                e[3 * i] = c.red();
                e[3 * i + 1] = c.green();
                e[3 * i + 2] = c.blue();
            }
        }
        m_table = table;
        return;
    }

    // The walk sorts and pads m_points itself, so points() afterwards includes the black or white
    // ends it added, and a later create() starts from them.
    ControlPointWalk<Point> walk( &m_points, m_min_value, m_max_value, n, Point{ 0.0f, RGBColor( 0, 0, 0 ) },
                                  Point{ 0.0f, RGBColor( 255, 255, 255 ) } );
    float x = walk.lo();
    for ( uint64_t i = 0; i < n; ++i, x += walk.step() )
    {
        const size_t stop = walk.stop( x );
        RGBColor c;
        // x is a running sum, so rounding can carry it past the last point; the entry then takes
        // that point's colour if it lies at hi(), and otherwise stays black.
        if ( stop == walk.numbers() )
        {
            const Point& last = m_points.back();
            if ( walk.Matches( last.value, walk.hi() ) ) c = last.color;
        }
        else
        {
            const Point& p = m_points[stop];
            if ( walk.Matches( x, p.value ) )
            {
                c = p.color;
            }
            else
            {
                const Point prev = walk.previous( stop );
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
