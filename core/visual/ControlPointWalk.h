#ifndef QIV_VISUAL_CONTROL_POINT_WALK_H
#define QIV_VISUAL_CONTROL_POINT_WALK_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qiv
{

// The part of building a map's table from control points that colour and opacity maps share: the
// range the table spans, the sorted and padded points, and for each sample value the first point its
// walk stops at. Point is a map's point type, with a float member `value`.
template <class Point>
class ControlPointWalk
{
public:
    // The table spans [min_value, max_value], or 0 to n - 1 when the two coincide within 1e-6. The
    // points are sorted by value (values that are not numbers last) and, where they do not reach an
    // end of that range, padded with low_end or high_end placed at it.
    ControlPointWalk( std::vector<Point>* points, float min_value, float max_value, uint64_t n, Point low_end,
                      Point high_end ):
        m_points( *points ),
        m_lo( min_value ),
        m_hi( max_value ),
        m_step( 0.0f ),
        m_low_end( low_end ),
        m_numbers( 0 ),
        m_stop( 0 )
    {
        if ( !( std::fabs( static_cast<double>( max_value - min_value ) ) >= 1e-6 ) )
        {
            m_lo = 0.0f;
            m_hi = n > 0 ? static_cast<float>( n - 1 ) : 0.0f;
        }
        m_step = n > 1 ? ( m_hi - m_lo ) / static_cast<float>( n - 1 ) : 0.0f;
        m_low_end.value = m_lo;
        high_end.value = m_hi;

        std::stable_sort( m_points.begin(), m_points.end(), ValueLess );
        if ( !m_points.empty() )
        {
            if ( m_lo < m_points.front().value ) m_points.insert( m_points.begin(), m_low_end );
            if ( m_hi > m_points.back().value ) m_points.push_back( high_end );
        }
        m_numbers = m_points.size();
        while ( m_numbers > 0 && std::isnan( m_points[m_numbers - 1].value ) ) --m_numbers;
    }

    float lo() const { return m_lo; }
    float hi() const { return m_hi; }
    // Between the sample values of neighbouring entries, which accumulate from lo() in single precision.
    float step() const { return m_step; }
    // Points whose value is a number; stop() gives this when a walk passes them all.
    size_t numbers() const { return m_numbers; }

    // Each entry is set by the first point its walk stops at. The points a walk passes form a prefix
    // of the sorted list (plus the values that are not numbers, sorted last, which every walk
    // passes); the prefix only grows while x rises and only shrinks while it falls. So the stop
    // index is carried from entry to entry, which keeps a table of n entries over m points at
    // O(n + m) rather than O(n x m). A sample value that is not a number passes every point.
    size_t stop( float x )
    {
        while ( m_stop < m_numbers && WalksPast( m_points[m_stop], x ) ) ++m_stop;
        while ( m_stop > 0 && !WalksPast( m_points[m_stop - 1], x ) ) --m_stop;
        return m_stop;
    }

    // The point before the one a walk stopped at; the low end when it stopped at the first.
    const Point& previous( size_t stop ) const { return stop > 0 ? m_points[stop - 1] : m_low_end; }

    static bool Matches( float a, float b ) { return std::fabs( static_cast<double>( a - b ) ) < 1e-6; }

private:
    // Ascending by value; values that are not numbers sort last so the order stays strict and weak.
    static bool ValueLess( const Point& a, const Point& b )
    {
        if ( std::isnan( a.value ) ) return false;
        return std::isnan( b.value ) || a.value < b.value;
    }

    // Whether the walk for sample value x goes on past p: p neither matches x within 1e-6 nor lies above it.
    static bool WalksPast( const Point& p, float x ) { return !Matches( x, p.value ) && !( p.value > x ); }

    std::vector<Point>& m_points;
    float m_lo;
    float m_hi;
    float m_step;
    Point m_low_end;
    size_t m_numbers;
    size_t m_stop;
};

} // end of namespace qiv

#endif
