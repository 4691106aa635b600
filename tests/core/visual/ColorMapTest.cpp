/*
 * Checks the conversion from HSV to RGB and the colour map, which turns colour points into a byte
 * table and interpolates in it. The usual path is to construct a map with a resolution and range,
 * add points, call create() to fill three bytes per entry, and read the result through the table
 * or at(). Without points, create() lays a ramp from blue through green to red. Copies share a
 * table until create() gives one of them its own.
 */
#include "core/visual/ColorMap.h"
#include "core/visual/HSVColor.h"
#include "core/visual/RGBColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace qiv
{
// Readable failures.
inline std::ostream& operator<<( std::ostream& os, const RGBColor& c )
{
    // The casts make the channels print as numbers instead of characters. The operator has to live
    // in namespace qiv, where argument-dependent lookup finds it from inside the test library.
    return os << "(" << int( c.red() ) << ", " << int( c.green() ) << ", " << int( c.blue() ) << ")";
}
} // end of namespace qiv

namespace
{

using qiv::RGBColor;

// Copies the table out, so the result outlives a temporary map. The test i + 2 < size drops an
// incomplete last triple and holds for an empty table too, where size - 2 would wrap: 7 bytes give
// the entries at 0 and 3.
std::vector<RGBColor> Entries( const qiv::ColorMap& map )
{
    std::vector<RGBColor> out;
    const qiv::ValueArray<unsigned char>& t = map.table();
    for ( uint64_t i = 0; i + 2 < t.size(); i += 3 ) out.push_back( RGBColor( t[i], t[i + 1], t[i + 2] ) );
    return out;
}

// Adds no points, so create() fills in the default ramp.
qiv::ColorMap DefaultMap( uint64_t resolution, float min, float max )
{
    qiv::ColorMap map( resolution, min, max );
    map.create();
    return map;
}

const RGBColor Black( 0, 0, 0 );
const RGBColor White( 255, 255, 255 );

// Each byte computed alone is the byte of the whole colour.
void ExpectChannelsAlone( const qiv::ColorMap& map, const float x )
{
    const RGBColor rgb = map.at( x );
    EXPECT_EQ( rgb.r(), map.channelAt( x, 0 ) ) << "x = " << x;
    EXPECT_EQ( rgb.g(), map.channelAt( x, 1 ) ) << "x = " << x;
    EXPECT_EQ( rgb.b(), map.channelAt( x, 2 ) ) << "x = " << x;
}

} // end of anonymous namespace

TEST( HSVColor, ToRGB )
{
    struct Case
    {
        float h, s, v;
        RGBColor rgb;
    };
    // For h = 0.1, s = 0.5, v = 0.8 the hue is 0.6 into the first of six sectors: red is 0.8 * 255
    // = 204, green 0.8 * ( 1 - 0.5 * 0.4 ) = 0.64, or 163, and blue 0.4, or 102. Coloured results
    // are rounded, unlike the grey path: the blue of h = 0.4 is 142.8 and gives 143.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.6f, RGBColor( 153, 153, 153 ) }, // grey path: truncated, no rounding
        { 0.0f, 1.0f, 1.0f, RGBColor( 255, 0, 0 ) },
        { 1.0f, 1.0f, 1.0f, RGBColor( 255, 0, 0 ) }, // hue wraps once
        { 2.0f / 3.0f, 1.0f, 1.0f, RGBColor( 0, 0, 255 ) },
        // One case per sector.
        { 0.1f, 0.5f, 0.8f, RGBColor( 204, 163, 102 ) },
        { 0.25f, 0.5f, 0.8f, RGBColor( 153, 204, 102 ) },
        { 0.4f, 0.5f, 0.8f, RGBColor( 102, 204, 143 ) },
        { 0.6f, 0.5f, 0.8f, RGBColor( 102, 143, 204 ) },
        { 0.75f, 0.5f, 0.8f, RGBColor( 153, 102, 204 ) },
        { 0.9f, 0.5f, 0.8f, RGBColor( 204, 102, 163 ) },
        { 1.2f, 0.5f, 0.8f, RGBColor( 184, 204, 102 ) },
        // A hue that is not a number falls to the last sector with its undefined channels 0.
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, RGBColor( 255, 0, 0 ) },
    };
    for ( const Case& c : cases )
    {
        const qiv::HSVColor hsv( c.h, c.s, c.v );
        EXPECT_EQ( c.rgb, RGBColor( hsv ) ) << "hsv " << c.h << " " << c.s << " " << c.v;
    }
    EXPECT_STREQ( "qiv::HSVColor", qiv::HSVColor().className() );
}

TEST( ColorMap, Constructors )
{
    qiv::ColorMap a( 16 );
    EXPECT_STREQ( "qiv::ColorMap", a.className() );
    EXPECT_EQ( 16u, a.resolution() );
    EXPECT_EQ( 0.0f, a.minValue() );
    EXPECT_EQ( 0.0f, a.maxValue() );
    EXPECT_TRUE( a.points().empty() );
    // The table stays empty until create() is called.
    EXPECT_EQ( 0u, a.table().size() );

    qiv::ColorMap b( 8, -1.0f, 2.0f );
    EXPECT_EQ( 8u, b.resolution() );
    EXPECT_EQ( -1.0f, b.minValue() );
    EXPECT_EQ( 2.0f, b.maxValue() );

    qiv::ValueArray<unsigned char> table( 7 ); // not a multiple of 3: two entries
    for ( int i = 0; i < 7; ++i ) table[i] = static_cast<unsigned char>( 10 * i );
    qiv::ColorMap c( table );
    EXPECT_EQ( 2u, c.resolution() );
    // The map shares the caller's table instead of copying it, which raises the use count to 2.
    EXPECT_EQ( table.data(), c.table().data() );
    EXPECT_EQ( 2u, table.useCount() );
    // Entry 1 is made of bytes 3 to 5, set to 30, 40 and 50 above.
    EXPECT_EQ( RGBColor( 30, 40, 50 ), c.at( 1.0f ) );

    c.addPoint( 0.5f, 1, 2, 3 );
    c.addPoint( 0.7f, RGBColor( 4, 5, 6 ) );
    qiv::ColorMap d( c );
    ASSERT_EQ( 2u, d.points().size() );
    EXPECT_EQ( RGBColor( 1, 2, 3 ), d.points()[0].color );
    EXPECT_EQ( 0.7f, d.points()[1].value );
    EXPECT_EQ( table.data(), d.table().data() );
    EXPECT_EQ( 3u, table.useCount() );

    qiv::ColorMap e( 2 );
    e = d;
    EXPECT_EQ( 2u, e.points().size() );
    EXPECT_EQ( table.data(), e.table().data() );
    qiv::ColorMap& self = e;
    e = self;
    EXPECT_EQ( 2u, e.points().size() );
    // The holders are table, c, d and e. Self-assignment must neither lose the points nor change
    // this count.
    EXPECT_EQ( 4u, table.useCount() );
}

TEST( ColorMap, DefaultRamp )
{
    const std::vector<RGBColor> e = Entries( DefaultMap( 256, 0.0f, 1.0f ) );
    ASSERT_EQ( 256u, e.size() );
    struct Case
    {
        int index;
        RGBColor rgb;
    };
    // These values fit a hue falling evenly from 2/3 to 0. Entry 128 has 127 of 255 steps left, so
    // its hue is 4 * 127 / 255 = 1.992 sixths, just short of pure green at 2; the missing 0.008
    // gives red 2.
    const Case cases[] = {
        { 0, RGBColor( 0, 0, 255 ) },     { 1, RGBColor( 0, 4, 255 ) },   { 64, RGBColor( 0, 255, 254 ) },
        { 128, RGBColor( 2, 255, 0 ) },   { 192, RGBColor( 255, 252, 0 ) }, { 254, RGBColor( 255, 4, 0 ) },
        { 255, RGBColor( 255, 0, 0 ) },
    };
    for ( const Case& c : cases ) EXPECT_EQ( c.rgb, e[c.index] ) << "entry " << c.index;

    // The range has no influence on the ramp: an empty range and 5..9 both give evenly spread
    // colours from blue to red.
    EXPECT_EQ( ( std::vector<RGBColor>{ RGBColor( 0, 0, 255 ), RGBColor( 255, 0, 0 ) } ), Entries( DefaultMap( 2, 0.0f, 0.0f ) ) );
    EXPECT_EQ( ( std::vector<RGBColor>{ RGBColor( 0, 0, 255 ), RGBColor( 0, 255, 0 ), RGBColor( 255, 0, 0 ) } ),
               Entries( DefaultMap( 3, 5.0f, 9.0f ) ) );
}

TEST( ColorMap, TablesFromPoints )
{
    struct Case
    {
        const char* name;
        uint64_t resolution;
        float min, max;
        std::vector<qiv::ColorMap::Point> added;
        std::vector<RGBColor> entries;
        // Size of the point list after create(), including the end points it added itself.
        size_t points_after;
    };
    // In the first case the entries lie at 0, 0.25, 0.5, 0.75 and 1. At 0.75 red is halfway from
    // 100 to 255, 177.5, and is cut to 177. With a single point at 2 nothing is added at the upper
    // end, since the list already reaches past it; the entry at 1 is then halfway from black to
    // (200, 100, 0).
    const std::vector<Case> cases = {
        { "one point between implicit black and white", 5, 0.0f, 1.0f, { { 0.5f, RGBColor( 100, 200, 50 ) } },
          { Black, RGBColor( 50, 100, 25 ), RGBColor( 100, 200, 50 ), RGBColor( 177, 227, 152 ), White }, 3 },
        { "falling channels", 3, 0.0f, 1.0f, { { 0.0f, RGBColor( 255, 101, 9 ) }, { 1.0f, RGBColor( 0, 0, 0 ) } },
          { RGBColor( 255, 101, 9 ), RGBColor( 127, 50, 4 ), Black }, 2 },
        { "all points above max", 3, 0.0f, 1.0f, { { 2.0f, RGBColor( 200, 100, 0 ) } },
          { Black, RGBColor( 50, 25, 0 ), RGBColor( 100, 50, 0 ) }, 2 },
        { "empty range reads the index scale", 3, 0.0f, 0.0f, { { 1.0f, RGBColor( 10, 20, 30 ) } },
          { Black, RGBColor( 10, 20, 30 ), White }, 3 },
        { "equal values keep their order", 3, 0.0f, 1.0f,
          { { 0.5f, RGBColor( 1, 1, 1 ) }, { 0.5f, RGBColor( 9, 9, 9 ) } }, { Black, RGBColor( 1, 1, 1 ), White }, 4 },
    };
    for ( const Case& c : cases )
    {
        qiv::ColorMap map( c.resolution, c.min, c.max );
        for ( const auto& p : c.added ) map.addPoint( p.value, p.color );
        map.create();
        EXPECT_EQ( c.entries, Entries( map ) ) << c.name;
        EXPECT_EQ( c.points_after, map.points().size() ) << c.name;
        // A second create() has to recognise its own end points and not add them again.
        map.create();
        EXPECT_EQ( c.points_after, map.points().size() ) << c.name;
        EXPECT_EQ( c.entries, Entries( map ) ) << c.name;
    }

    // The implicit points stay in the list: black at lo first, white at hi last.
    qiv::ColorMap map( 5, 0.0f, 1.0f );
    map.addPoint( 0.5f, 100, 200, 50 );
    map.create();
    EXPECT_EQ( 0.0f, map.points().front().value );
    EXPECT_EQ( Black, map.points().front().color );
    EXPECT_EQ( 1.0f, map.points().back().value );
    EXPECT_EQ( White, map.points().back().color );
}


TEST( ColorMap, Lookup )
{
    // Handmade table: rising, falling and mixed channels.
    qiv::ValueArray<unsigned char> table( 9 );
    const unsigned char bytes[] = { 0, 0, 0, 10, 200, 255, 20, 100, 0 };
    for ( int i = 0; i < 9; ++i ) table[i] = bytes[i];
    qiv::ColorMap map( table );
    // Three entries over 0..2, so x is the entry index. At 0.5 green is halfway from 0 to 200 and
    // blue halfway from 0 to 255, cut from 127.5 to 127. NaN reads entry 0, and the float just
    // below 2 must not lose a step of red to truncation.
    map.setRange( 0.0f, 2.0f );
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        RGBColor rgb;
    };
    const Case cases[] = {
        { -5.0f, Black }, { 0.0f, Black }, { 2.0f, RGBColor( 20, 100, 0 ) }, { 3.0f, RGBColor( 20, 100, 0 ) },
        { 0.5f, RGBColor( 5, 100, 127 ) }, { 1.0f, RGBColor( 10, 200, 255 ) }, { 1.5f, RGBColor( 15, 150, 127 ) },
        { 1.9f, RGBColor( 19, 110, 25 ) }, { 0.01f, RGBColor( 0, 2, 2 ) }, { nan, Black },
        { std::nextafter( 2.0f, 0.0f ), RGBColor( 20, 100, 0 ) },
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( c.rgb, map.at( c.x ) ) << "x = " << c.x;
        ExpectChannelsAlone( map, c.x );
    }

    // Interpolation on the default ramp: between entries 100 (0, 255, 110) and 101 (0, 255, 106).
    const qiv::ColorMap ramp = DefaultMap( 256, 0.0f, 255.0f );
    EXPECT_EQ( RGBColor( 0, 255, 108 ), ramp.at( 100.5f ) );
    // 0.3 in -1..1 is position 0.65 * 255 = 165.75. Entries 165 and 166 have red 150 and 154, so
    // red is 150 + 0.75 * 4 = 153.
    EXPECT_EQ( RGBColor( 153, 255, 0 ), DefaultMap( 256, -1.0f, 1.0f ).at( 0.3f ) );

    // Range 0, 0: entry 0 at or below 0, the last entry above it.
    const qiv::ColorMap flat = DefaultMap( 3, 0.0f, 0.0f );
    EXPECT_EQ( RGBColor( 0, 0, 255 ), flat.at( 0.0f ) );
    EXPECT_EQ( RGBColor( 255, 0, 0 ), flat.at( 0.001f ) );
}

TEST( ColorMap, SmallAndMismatchedTablesStayInBounds )
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values below, at, inside and above the range, and one that is not a number.
    const float xs[] = { -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, nan };

    qiv::ColorMap empty( 0, 0.0f, 1.0f );
    empty.create();
    EXPECT_EQ( 0u, empty.table().size() );
    for ( float x : xs )
    {
        // With no entry to read, the lookup answers black for any of these values.
        EXPECT_EQ( Black, empty.at( x ) );
        ExpectChannelsAlone( empty, x );
    }

    qiv::ColorMap one( 1, 0.0f, 1.0f );
    one.create();
    ASSERT_EQ( 3u, one.table().size() );
    for ( float x : xs )
    {
        // A ramp of one entry is the red end, whereas longer ramps start with blue.
        EXPECT_EQ( RGBColor( 255, 0, 0 ), one.at( x ) );
        ExpectChannelsAlone( one, x );
    }

    qiv::ColorMap one_point( 1, 0.0f, 1.0f );
    one_point.addPoint( 0.0f, 7, 8, 9 );
    one_point.create();
    // The single entry is sampled at the lower bound, where the point lies, so its colour is taken
    // as it is. The white end point added at 1 is not reached.
    for ( float x : xs ) EXPECT_EQ( RGBColor( 7, 8, 9 ), one_point.at( x ) );

    qiv::ColorMap grown = DefaultMap( 3, 0.0f, 1.0f );
    // Changes the resolution without a new create(), so the table still has 3 entries. Lookups
    // must go by the table's real size; an index scaled to 1000 entries would read far outside its
    // 9 bytes.
    grown.setResolution( 1000 );
    EXPECT_EQ( RGBColor( 255, 0, 0 ), grown.at( 5.0f ) );
    EXPECT_EQ( RGBColor( 0, 255, 0 ), grown.at( 0.5f ) );
}

TEST( ColorMap, CreateOnCopyLeavesSourceTable )
{
    qiv::ColorMap src = DefaultMap( 4, 0.0f, 1.0f );
    const std::vector<RGBColor> before = Entries( src );
    qiv::ColorMap copy( src );
    copy.addPoint( 0.5f, 1, 2, 3 );
    copy.create();
    // create() must put its result into a new table. Writing into the shared one would change the
    // source map as well.
    EXPECT_NE( src.table().data(), copy.table().data() );
    EXPECT_EQ( before, Entries( src ) );
    EXPECT_TRUE( src.points().empty() );
}

TEST( ColorMap, PointValuesThatAreNotNumbersSortLast )
{
    qiv::ColorMap map( 3, 0.0f, 1.0f );
    map.addPoint( std::numeric_limits<float>::quiet_NaN(), 9, 9, 9 );
    map.addPoint( 0.5f, 40, 50, 60 );
    map.create();
    ASSERT_EQ( 3u, map.points().size() );
    EXPECT_EQ( 0.5f, map.points()[1].value );
    EXPECT_TRUE( std::isnan( map.points()[2].value ) );
    // The sorted list is black at 0, the point at 0.5 and the NaN point. No white end point is
    // added, because 1 > NaN is false, so the entry at 1 finds no point at or after it and stays
    // black.
    EXPECT_EQ( ( std::vector<RGBColor>{ Black, RGBColor( 40, 50, 60 ), Black } ), Entries( map ) );
}
