// create() of both maps against a plain copy of the first, entry-by-entry scanning algorithm: the
// tables and the point lists must agree bit for bit over random and edge inputs.
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// ---- Reference: every entry walks the sorted points from the first ----

template <typename P>
bool RefLess( const P& a, const P& b )
{
    // A plain < would make NaN equivalent to every number, which breaks the ordering that
    // std::stable_sort requires. Here NaN values are equal to each other and come after all
    // numbers.
    if ( std::isnan( a.value ) ) return false;
    return std::isnan( b.value ) || a.value < b.value;
}

// Keeps the low 8 bits after truncation, so values wrap instead of being clamped: 300 gives 44 and
// -1 gives 255. The negated test sends NaN and infinities to 0 as well, and its bounds stay just
// inside the int64_t range, beyond which the cast would be undefined.
unsigned char RefByte( float v )
{
    if ( !( v > -9.2e18f && v < 9.2e18f ) ) return 0;
    return static_cast<unsigned char>( static_cast<uint64_t>( static_cast<int64_t>( v ) ) & 0xFFu );
}

// The difference is taken in int, so a falling channel gets a negative d: from 255 to 0, halfway,
// -127.5 + 255 = 127.5 gives 127. Multiplying before dividing is part of the reference, since
// another order can round differently and change a byte.
unsigned char RefChannel( unsigned char ca, unsigned char cb, float x, float va, float vb )
{
    const float d = static_cast<float>( static_cast<int>( cb ) - static_cast<int>( ca ) );
    return RefByte( ( d * ( x - va ) ) / ( vb - va ) + static_cast<float>( ca ) );
}

void RefRange( uint64_t n, float min, float max, float& lo, float& hi )
{
    lo = min;
    hi = max;
    // A span below 1e-6 is replaced by the index scale: 0.5..0.5 with 5 entries becomes 0..4. The
    // test is negated so that a NaN span takes this branch too. fabs lets a reversed range through
    // unchanged, and an infinite span is also kept.
    if ( !( std::fabs( static_cast<double>( max - min ) ) >= 1e-6 ) )
    {
        lo = 0.0f;
        hi = n > 0 ? static_cast<float>( n - 1 ) : 0.0f;
    }
}

// Changes points in place: they come back sorted and with the end points added, so the caller can
// compare them with the list that create() leaves in the map. An empty list stays empty and gives
// the linear ramp.
std::vector<float> RefOpacity( uint64_t n, float min, float max, qiv::OpacityMap::Points& points )
{
    typedef qiv::OpacityMap::Point Point;
    float lo, hi;
    RefRange( n, min, max, lo, hi );
    std::vector<float> e( n );
    if ( points.empty() )
    {
        // Handled apart because n - 1 is 0 here; the single entry is fully opaque.
        if ( n == 1 ) e[0] = 1.0f;
        else if ( n > 1 )
        {
            const float r = 1.0f / static_cast<float>( n - 1 );
            // Multiplies by the reciprocal. Dividing i by n - 1 directly can differ in the last
            // bit, and the tables are compared by bits.
            for ( uint64_t i = 0; i < n; ++i ) e[i] = static_cast<float>( i ) * r;
        }
        return e;
    }
    // Has to come before the end points are decided, which look at the first and last value only.
    // It must be stable, as the first of several equal points wins in the scan.
    std::stable_sort( points.begin(), points.end(), RefLess<Point> );
    // Points at 2 and 3 over 0..1 get an end point at 0 but none at 1. A NaN at the back also
    // prevents the upper one, since the comparison is false; if all values are NaN, neither is
    // added.
    if ( lo < points.front().value ) points.insert( points.begin(), Point{ lo, 0.0f } );
    if ( hi > points.back().value ) points.push_back( Point{ hi, 1.0f } );
    const float step = n > 1 ? ( hi - lo ) / static_cast<float>( n - 1 ) : 0.0f;
    // x is built up by repeated addition and carries its rounding error along. Computing lo + i *
    // step instead would give other bits.
    float x = lo;
    for ( uint64_t i = 0; i < n; ++i, x += step )
    {
        // Stands in for a left neighbour while no point has been passed. It is used when x is
        // below the first point, as happens when a reversed range runs down past it.
        Point prev{ lo, 0.0f };
        bool found = false;
        for ( const Point& p : points )
        {
            // Tested before the interpolation, so a point within 1e-6 of x gives its opacity
            // unchanged, even if it lies slightly above x.
            if ( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 )
            {
                e[i] = p.opacity;
                found = true;
                break;
            }
            if ( p.value > x )
            {
                // Between (0.2, 0) and (0.4, 0.1), x = 0.3 gives 0.1 * 0.1 / 0.2 + 0, about 0.05.
                e[i] = ( ( p.opacity - prev.opacity ) * ( x - prev.value ) ) / ( p.value - prev.value ) + prev.opacity;
                found = true;
                break;
            }
            prev = p;
        }
        if ( !found )
        {
            const Point& last = points.back();
            // Reached when x is past every point, or when x is NaN and no comparison holds. The
            // last opacity counts only if that point lies at the upper end; a NaN tail fails the
            // test and gives 0.
            e[i] = std::fabs( static_cast<double>( last.value - hi ) ) < 1e-6 ? last.opacity : 0.0f;
        }
    }
    return e;
}

// The same scan as for opacities, done per channel, and it sorts and extends points in place in
// the same way. For an empty list the given ramp is handed back, so the caller's table comparison
// then passes by construction.
std::vector<unsigned char> RefColor( uint64_t n, float min, float max, qiv::ColorMap::Points& points,
                                     const std::vector<unsigned char>& ramp )
{
    typedef qiv::ColorMap::Point Point;
    float lo, hi;
    RefRange( n, min, max, lo, hi );
    if ( points.empty() ) return ramp; // the default ramp is not under test here
    std::vector<unsigned char> e( n * 3 );
    std::stable_sort( points.begin(), points.end(), RefLess<Point> );
    if ( lo < points.front().value ) points.insert( points.begin(), Point{ lo, qiv::RGBColor( 0, 0, 0 ) } );
    if ( hi > points.back().value ) points.push_back( Point{ hi, qiv::RGBColor( 255, 255, 255 ) } );
    const float step = n > 1 ? ( hi - lo ) / static_cast<float>( n - 1 ) : 0.0f;
    float x = lo;
    for ( uint64_t i = 0; i < n; ++i, x += step )
    {
        Point prev{ lo, qiv::RGBColor( 0, 0, 0 ) };
        qiv::RGBColor c;
        bool found = false;
        for ( const Point& p : points )
        {
            if ( std::fabs( static_cast<double>( x - p.value ) ) < 1e-6 )
            {
                c = p.color;
                found = true;
                break;
            }
            if ( p.value > x )
            {
                c.set( RefChannel( prev.color.red(), p.color.red(), x, prev.value, p.value ),
                       RefChannel( prev.color.green(), p.color.green(), x, prev.value, p.value ),
                       RefChannel( prev.color.blue(), p.color.blue(), x, prev.value, p.value ) );
                found = true;
                break;
            }
            prev = p;
        }
        if ( !found )
        {
            const Point& last = points.back();
            // Without a match at the upper end the entry keeps the default-constructed colour.
            if ( std::fabs( static_cast<double>( last.value - hi ) ) < 1e-6 ) c = last.color;
        }
        e[3 * i] = c.red();
        e[3 * i + 1] = c.green();
        e[3 * i + 2] = c.blue();
    }
    return e;
}

// ---- Inputs ----

class Rng
{
public:
    // The state must not be 0: shifts and exclusive ors of 0 stay 0, and next() would return 0 for
    // ever. Seed 0 is therefore replaced by 1.
    explicit Rng( uint32_t seed ): m_s( seed ? seed : 1u ) {}
    uint32_t next()
    {
        m_s ^= m_s << 13;
        m_s ^= m_s >> 17;
        m_s ^= m_s << 5;
        return m_s;
    }
    // n must not be 0. The slight bias of the remainder does not matter for picking cases.
    uint32_t below( uint32_t n ) { return next() % n; }
    // Uses the upper 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
    // round up to 1.
    float unit() { return static_cast<float>( next() >> 8 ) / 16777216.0f; }

private:
    uint32_t m_s;
};

// Input for one comparison. The vectors run in parallel, index i describing one point; the opacity
// check reads values and opacities, the colour check values and colors.
struct Case
{
    uint64_t resolution;
    float min;
    float max;
    std::vector<float> values;
    std::vector<float> opacities;
    std::vector<qiv::RGBColor> colors;
};

std::string Describe( const Case& c )
{
    std::string s = "resolution " + std::to_string( c.resolution ) + " range [" + std::to_string( c.min ) + ", " +
                    std::to_string( c.max ) + "] values";
    // Lists can hold thousands of points, so the message shows the first 24 only.
    for ( size_t i = 0; i < c.values.size() && i < 24; ++i ) s += " " + std::to_string( c.values[i] );
    if ( c.values.size() > 24 ) s += " ...";
    return s;
}

const uint64_t Resolutions[] = { 0, 1, 2, 3, 5, 256, 4096 };

// A range of one of the kinds that matter: ordinary, reversed, empty, narrower than 1e-6, not a
// number, unbounded.
void PickRange( Rng& rng, float& min, float& max )
{
    // The eight special kinds take two thirds of the draws. In case 6 both bounds are finite but
    // their difference, 6e38, overflows a float to infinity.
    switch ( rng.below( 12 ) )
    {
    case 0: min = 1.0f; max = 0.0f; break;
    case 1: min = max = 0.5f; break;
    case 2: min = 0.3f; max = 0.3f + 4e-7f; break;
    case 3: min = NaN; max = 1.0f; break;
    case 4: min = 0.0f; max = Inf; break;
    case 5: min = -Inf; max = 1.0f; break;
    case 6: min = -3.0e38f; max = 3.0e38f; break;
    case 7: min = 5.0f; max = -5.0f; break;
    default:
        min = rng.unit() * 4.0f - 2.0f;
        // The added 1e-3 keeps ordinary ranges well above the 1e-6 below which a range counts as
        // empty.
        max = min + rng.unit() * 3.0f + 1e-3f;
        break;
    }
}

float PickValue( Rng& rng, const Case& c, const std::vector<float>& earlier )
{
    // An infinite or NaN bound is replaced, so that values picked relative to the range stay
    // usable numbers.
    const float lo = std::isfinite( c.min ) ? c.min : 0.0f;
    const float hi = std::isfinite( c.max ) ? c.max : 1.0f;
    // Infinite for the range -3e38..3e38, so the default pick below is then infinite, or NaN when
    // unit() returns 0.
    const float span = hi - lo;
    switch ( rng.below( 20 ) )
    {
    case 0: return NaN;
    case 1: return lo - rng.unit() * 2.0f - 1e-3f;               // below the range
    case 2: return hi + rng.unit() * 2.0f + 1e-3f;               // above the range
    // Repeats an earlier value, since duplicates test that equal points keep their order.
    case 3: return earlier.empty() ? lo : earlier[rng.below( static_cast<uint32_t>( earlier.size() ) )];
    case 4: return lo;
    case 5: return hi;
    case 6: return hi - 5e-7f;                                   // within the tolerance of hi
    case 7: return lo + 5e-7f;
    case 8: return rng.below( 2 ) ? Inf : -Inf;
    case 9: return -0.0f;
    case 10: return static_cast<float>( rng.below( static_cast<uint32_t>( c.resolution + 1 ) ) ); // table scale
    default: return lo + rng.unit() * span;
    }
}

float PickOpacity( Rng& rng )
{
    switch ( rng.below( 16 ) )
    {
    case 0: return NaN; // set directly, past the clamp of addPoint
    case 1: return 2.0f;
    case 2: return -1.0f;
    case 3: return Inf;
    default: return rng.unit();
    }
}

Case RandomCase( Rng& rng )
{
    Case c;
    c.resolution = Resolutions[rng.below( sizeof( Resolutions ) / sizeof( Resolutions[0] ) )];
    PickRange( rng, c.min, c.max );
    // One case in eight has no points. Fewer are allowed at 4096 entries because the reference may
    // walk the whole list for each entry.
    const uint32_t count = rng.below( 8 ) == 0 ? 0u : 1u + rng.below( c.resolution >= 4096 ? 24u : 64u );
    for ( uint32_t i = 0; i < count; ++i )
    {
        // Passes the values picked so far, from which a duplicate may be drawn, before the new one
        // is appended.
        c.values.push_back( PickValue( rng, c, c.values ) );
        c.opacities.push_back( PickOpacity( rng ) );
        c.colors.push_back( qiv::RGBColor( static_cast<unsigned char>( rng.next() ), static_cast<unsigned char>( rng.next() ),
                                           static_cast<unsigned char>( rng.next() ) ) );
    }
    return c;
}

// Points on the sample positions, as an expression-sampled transfer function places them.
Case GridCase( uint64_t n, float min, float max )
{
    Case c;
    c.resolution = n;
    c.min = min;
    c.max = max;
    // The same step and the same repeated addition as in the reference, so each value equals the
    // sample position of its entry bit for bit. For min equal to max the step is 0 and all points
    // fall on one value.
    const float step = n > 1 ? ( max - min ) / static_cast<float>( n - 1 ) : 0.0f;
    float x = min;
    for ( uint64_t i = 0; i < n; ++i, x += step )
    {
        c.values.push_back( x );
        c.opacities.push_back( static_cast<float>( i % 7 ) / 7.0f );
        c.colors.push_back( qiv::RGBColor( static_cast<unsigned char>( i ), static_cast<unsigned char>( 3 * i ),
                                           static_cast<unsigned char>( 255 - i ) ) );
    }
    return c;
}

std::vector<Case> EdgeCases()
{
    std::vector<Case> cases;
    // Adds one case with opacities and colours made from the point's index, so neighbouring points
    // differ and a swap among duplicates shows up in the table.
    auto add = [&cases]( uint64_t n, float min, float max, std::vector<float> values ) {
        Case c;
        c.resolution = n;
        c.min = min;
        c.max = max;
        c.values = values;
        for ( size_t i = 0; i < values.size(); ++i )
        {
            c.opacities.push_back( 0.1f * static_cast<float>( i % 10 ) );
            c.colors.push_back( qiv::RGBColor( static_cast<unsigned char>( 40 * i ), static_cast<unsigned char>( 200 - 30 * i ),
                                               static_cast<unsigned char>( 7 * i ) ) );
        }
        cases.push_back( c );
    };
    // 18 lists for each of 7 resolutions, 0 and 1 included, make 126 cases; the grids below bring
    // the total to 130.
    for ( uint64_t n : Resolutions )
    {
        add( n, 0.0f, 1.0f, { 0.2f, 0.4f } );
        add( n, 0.0f, 1.0f, { 0.5f, 0.5f, 0.5f, 0.2f, 0.2f } );         // duplicates keep their order
        add( n, 0.0f, 1.0f, { 1.0f, 0.0f } );                           // points at both ends
        // hi is still strictly greater, so an end point is added although it lies within 1e-6 of
        // this one. An entry at 1 takes the earlier of the two.
        add( n, 0.0f, 1.0f, { 1.0f - 1e-7f, 0.9999f } );                // last point just below hi
        add( n, 0.0f, 1.0f, { 2.0f, 3.0f } );                           // all above the range
        add( n, 0.0f, 1.0f, { -3.0f, -2.0f } );                         // all below the range
        add( n, 0.0f, 1.0f, { NaN, 0.5f, NaN } );                       // NaN values sort last
        add( n, 0.0f, 1.0f, { NaN, NaN } );
        // Neither end point is added: 1 is not below 0.25 and 0 is not above 0.75. The first
        // entry, at 1, is past all points and gets the fallback.
        add( n, 1.0f, 0.0f, { 0.25f, 0.75f, 0.5f } );                   // min above max
        add( n, 1.0f, 0.0f, { 0.25f, NaN, 0.75f, 0.5f } );              // falling, with a NaN tail
        add( n, 0.5f, 0.5f, { 0.0f, 1.0f, 100.0f } );                   // min equal to max
        add( n, 0.0f, 0.0f, { 1.0f, 2.0f, 2.0f, 10.0f } );              // table scale
        // The step is infinite, so x is NaN from the second entry on. No point matches it, and
        // those entries take the end point added at 1.
        add( n, -Inf, 1.0f, { 0.0f, 0.5f } );
        add( n, 0.0f, Inf, { 0.0f, 0.5f, Inf } );
        add( n, -3.0e38f, 3.0e38f, { -1.0e38f, 0.0f, 1.0e38f } );       // the step overflows nothing, the span does
        add( n, 0.0f, 1.0f, { -Inf, Inf, 0.5f } );
        add( n, 0.0f, 1.0f, { -0.0f, 0.0f, 5e-7f, 1e-6f, 2e-6f } );     // within the tolerance of each other
        add( n, 0.0f, 1.0f, { 0.5f } );
    }
    cases.push_back( GridCase( 256, 0.0f, 1.0f ) );
    cases.push_back( GridCase( 4096, -2.0f, 3.0f ) );
    cases.push_back( GridCase( 4096, 1.0f, -1.0f ) );
    cases.push_back( GridCase( 4096, 0.0f, 0.0f ) );
    return cases;
}

::testing::AssertionResult SameOpacity( const Case& c, bool through_add )
{
    qiv::OpacityMap map( c.resolution, c.min, c.max );
    qiv::OpacityMap::Points points;
    for ( size_t i = 0; i < c.values.size(); ++i )
    {
        // The two routes differ in what reaches the map: setPoints hands over opacities such as
        // NaN or 2 as they are, while addPoint limits them.
        if ( through_add ) map.addPoint( c.values[i], c.opacities[i] );
        else points.push_back( qiv::OpacityMap::Point{ c.values[i], c.opacities[i] } );
    }
    if ( !through_add ) map.setPoints( points );
    // Copied from the map and not from the case, so the reference starts with the opacities as
    // stored. It has to happen before create(), which sorts and extends the list.
    qiv::OpacityMap::Points ref_points = map.points();
    map.create();
    const std::vector<float> expected = RefOpacity( c.resolution, c.min, c.max, ref_points );

    if ( map.table().size() != expected.size() ) return ::testing::AssertionFailure() << "table size, " << Describe( c );
    for ( size_t i = 0; i < expected.size(); ++i )
    {
        // Compares bits because == would reject two equal NaN entries and accept 0 for -0.
        if ( std::memcmp( &map.table()[i], &expected[i], sizeof( float ) ) != 0 )
            return ::testing::AssertionFailure() << "entry " << i << ": " << map.table()[i] << " instead of " << expected[i]
                                                 << ", " << Describe( c );
    }
    if ( map.points().size() != ref_points.size() ) return ::testing::AssertionFailure() << "point count, " << Describe( c );
    for ( size_t i = 0; i < ref_points.size(); ++i )
    {
        if ( std::memcmp( &map.points()[i], &ref_points[i], sizeof( qiv::OpacityMap::Point ) ) != 0 )
            return ::testing::AssertionFailure() << "point " << i << ", " << Describe( c );
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameColor( const Case& c )
{
    qiv::ColorMap map( c.resolution, c.min, c.max );
    for ( size_t i = 0; i < c.values.size(); ++i ) map.addPoint( c.values[i], c.colors[i] );
    qiv::ColorMap::Points ref_points = map.points();
    map.create();
    // Taken from the map under test and used by the reference only when there are no points.
    const std::vector<unsigned char> ramp( map.table().data(), map.table().data() + map.table().size() );
    const std::vector<unsigned char> expected = RefColor( c.resolution, c.min, c.max, ref_points, ramp );

    if ( map.table().size() != expected.size() ) return ::testing::AssertionFailure() << "table size, " << Describe( c );
    for ( size_t i = 0; i < expected.size(); ++i )
    {
        if ( map.table()[i] != expected[i] )
            return ::testing::AssertionFailure() << "byte " << i << ": " << int( map.table()[i] ) << " instead of "
                                                 << int( expected[i] ) << ", " << Describe( c );
    }
    if ( map.points().size() != ref_points.size() ) return ::testing::AssertionFailure() << "point count, " << Describe( c );
    for ( size_t i = 0; i < ref_points.size(); ++i )
    {
        const qiv::ColorMap::Point& a = map.points()[i];
        const qiv::ColorMap::Point& b = ref_points[i];
        // Only the value is compared by bits, for the sake of NaN. A memcmp over the whole point
        // would include any padding next to the colour.
        if ( std::memcmp( &a.value, &b.value, sizeof( float ) ) != 0 || a.color != b.color )
            return ::testing::AssertionFailure() << "point " << i << ", " << Describe( c );
    }
    return ::testing::AssertionSuccess();
}

} // end of anonymous namespace

TEST( MapCreateReference, EdgeInputsMatchEntryByEntryScan )
{
    for ( const Case& c : EdgeCases() )
    {
        EXPECT_TRUE( SameOpacity( c, true ) );
        EXPECT_TRUE( SameOpacity( c, false ) );
        EXPECT_TRUE( SameColor( c ) );
    }
}

TEST( MapCreateReference, RandomInputsMatchEntryByEntryScan )
{
    Rng rng( 20261221u );
    int failures = 0;
    // Stops after a few failures, since one defect tends to break many cases and each message is
    // long.
    for ( int k = 0; k < 3000 && failures < 5; ++k )
    {
        const Case c = RandomCase( rng );
        // Even cases add their points one by one, odd ones set the whole list.
        const ::testing::AssertionResult a = SameOpacity( c, k % 2 == 0 );
        const ::testing::AssertionResult b = SameColor( c );
        EXPECT_TRUE( a ) << "case " << k;
        EXPECT_TRUE( b ) << "case " << k;
        // Adds one for each failed check, so a case can count twice and the total can end at 6.
        failures += !a + !b;
    }
}

TEST( MapCreateReference, SecondCreateOverSameRangeMatches )
{
    // The implicit end points stay in the list; a second create must find them again.
    Rng rng( 77u );
    for ( int k = 0; k < 200; ++k )
    {
        const Case c = RandomCase( rng );
        qiv::OpacityMap o( c.resolution, c.min, c.max );
        qiv::ColorMap m( c.resolution, c.min, c.max );
        for ( size_t i = 0; i < c.values.size(); ++i )
        {
            o.addPoint( c.values[i], c.opacities[i] );
            m.addPoint( c.values[i], c.colors[i] );
        }
        // Sorts both lists and adds the end points. The lists are then fed to new maps over the
        // same range, where the reference and create() must again agree.
        o.create();
        m.create();
        Case again = c;
        again.values.clear();
        again.opacities.clear();
        again.colors.clear();
        for ( const qiv::OpacityMap::Point& p : o.points() )
        {
            again.values.push_back( p.value );
            again.opacities.push_back( p.opacity );
        }
        // Uses setPoints, so the stored opacities go in without passing through addPoint again.
        EXPECT_TRUE( SameOpacity( again, false ) ) << "case " << k;
        // The colour map has its own list, so the values are collected anew. The opacities left in
        // the case are not read by the colour check.
        again.values.clear();
        for ( const qiv::ColorMap::Point& p : m.points() )
        {
            again.values.push_back( p.value );
            again.colors.push_back( p.color );
        }
        EXPECT_TRUE( SameColor( again ) ) << "case " << k;
    }
}

TEST( MapCreateReference, SampledTableOfFullSizeKeepsEveryPoint )
{
    // One point per entry on the entry's own sample value, as expression-sampled transfer functions
    // build their maps: every entry takes its point exactly.
    const Case c = GridCase( 65536, -1.0f, 1.0f );
    qiv::OpacityMap o( c.resolution, c.min, c.max );
    qiv::ColorMap m( c.resolution, c.min, c.max );
    for ( size_t i = 0; i < c.values.size(); ++i )
    {
        o.addPoint( c.values[i], c.opacities[i] );
        m.addPoint( c.values[i], c.colors[i] );
    }
    o.create();
    m.create();
    // Both sizes are asserted first, as the loop below indexes the tables by the resolution.
    ASSERT_EQ( c.resolution, o.table().size() );
    ASSERT_EQ( 3 * c.resolution, m.table().size() );
    int wrong = 0;
    for ( size_t i = 0; i < c.resolution; ++i )
    {
        const qiv::RGBColor got( m.table()[3 * i], m.table()[3 * i + 1], m.table()[3 * i + 2] );
        // Counts the mismatches, so that a failure prints one number instead of up to 65536
        // messages.
        wrong += o.table()[i] != c.opacities[i] || got != c.colors[i];
    }
    EXPECT_EQ( 0, wrong );
}
