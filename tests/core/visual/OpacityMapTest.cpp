/*
 * Pins down how an opacity map turns control points into a table of floats and reads that table
 * back by value. The usual path is to construct a map with a resolution and a range, add points,
 * call create to fill the table, then look values up or inspect the entries. Setters and addPoint
 * leave the table alone until the next create. Copies share one table through a use count until
 * create gives a map its own. Most float results are compared exactly, so reordering the
 * arithmetic inside the map can break these tests.
 */
#include "core/visual/OpacityMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Copies the entries out, so the result stays as it was when the map is later rebuilt or
// destroyed, and two tables compare by content instead of by address.
std::vector<float> Entries( const qiv::OpacityMap& map )
{
    const qiv::ValueArray<float>& t = map.table();
    return std::vector<float>( t.data(), t.data() + t.size() );
}

// No points are added before create, so the table is the default ramp from 0 to 1.
qiv::OpacityMap DefaultMap( uint64_t resolution, float min, float max )
{
    qiv::OpacityMap map( resolution, min, max );
    map.create();
    return map;
}

} // end of anonymous namespace

TEST( OpacityMap, Constructors )
{
    // Without a range both limits are 0, and the table stays empty until create.
    qiv::OpacityMap a( 16 );
    EXPECT_STREQ( "qiv::OpacityMap", a.className() );
    EXPECT_EQ( 16u, a.resolution() );
    EXPECT_EQ( 0.0f, a.minValue() );
    EXPECT_EQ( 0.0f, a.maxValue() );
    EXPECT_TRUE( a.points().empty() );
    EXPECT_EQ( 0u, a.table().size() );

    qiv::OpacityMap b( 8, -1.0f, 2.0f );
    EXPECT_EQ( 8u, b.resolution() );
    EXPECT_EQ( -1.0f, b.minValue() );
    EXPECT_EQ( 2.0f, b.maxValue() );

    qiv::ValueArray<float> table( 5 );
    for ( int i = 0; i < 5; ++i ) table[i] = 0.25f * i;
    // The resolution comes from the table size, and the map refers to the caller's storage instead
    // of copying it, so the use count counts the caller as well: 2 here, 3 once d is copied from
    // c.
    qiv::OpacityMap c( table );
    EXPECT_EQ( 5u, c.resolution() );
    EXPECT_EQ( 0.0f, c.minValue() );
    EXPECT_EQ( table.data(), c.table().data() );
    EXPECT_EQ( 2u, table.useCount() );

    c.addPoint( 0.5f, 0.5f );
    qiv::OpacityMap d( c );
    EXPECT_EQ( 5u, d.resolution() );
    ASSERT_EQ( 1u, d.points().size() );
    EXPECT_EQ( 0.5f, d.points()[0].value );
    EXPECT_EQ( table.data(), d.table().data() );
    EXPECT_EQ( 3u, table.useCount() );
}

TEST( OpacityMap, AssignmentSharesTableAndCopiesPoints )
{
    qiv::OpacityMap src = DefaultMap( 4, 0.0f, 1.0f );
    src.addPoint( 0.3f, 0.7f );
    qiv::OpacityMap dst( 2 );
    // This point must vanish in the assignment: the point list is replaced, not merged.
    dst.addPoint( 9.0f, 0.1f );
    dst = src;
    EXPECT_EQ( 4u, dst.resolution() );
    EXPECT_EQ( 1.0f, dst.maxValue() );
    ASSERT_EQ( 1u, dst.points().size() );
    EXPECT_EQ( 0.3f, dst.points()[0].value );
    EXPECT_EQ( src.table().data(), dst.table().data() );

    // The reference names the same object, so this is a self-assignment. Clearing the points or
    // releasing the table before copying from the source would lose both.
    qiv::OpacityMap& self = dst;
    dst = self;
    EXPECT_EQ( 1u, dst.points().size() );
    EXPECT_EQ( src.table().data(), dst.table().data() );
}

TEST( OpacityMap, AddPointClampsOpacity )
{
    struct Case
    {
        float in;
        float stored;
    };
    // The clamp happens when a point is added, so the stored value is already within 0 to 1. NaN
    // has no order and must end up as 1, which depends on how the clamp's comparisons are written.
    const Case cases[] = {
        { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.25f, 0.25f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
    };
    qiv::OpacityMap map( 4 );
    for ( const Case& c : cases ) map.addPoint( 0.5f, c.in );
    // All points were added at the value 0.5, so the count also shows that duplicates are kept, in
    // the order they were added.
    ASSERT_EQ( sizeof( cases ) / sizeof( cases[0] ), map.points().size() );
    for ( size_t i = 0; i < map.points().size(); ++i )
    {
        EXPECT_EQ( cases[i].stored, map.points()[i].opacity ) << "case " << i;
        EXPECT_EQ( 0.5f, map.points()[i].value );
    }
}

TEST( OpacityMap, DefaultRamp )
{
    const qiv::OpacityMap map = DefaultMap( 256, 0.0f, 1.0f );
    const std::vector<float> e = Entries( map );
    ASSERT_EQ( 256u, e.size() );
    EXPECT_EQ( 0.0f, e[0] );
    EXPECT_EQ( 0x1.010102p-8f, e[1] );
    EXPECT_EQ( 0x1.010102p-1f, e[128] ); // 0.50196081
    EXPECT_EQ( 1.0f, e[255] );
    // The ramp is the index times a rounded reciprocal. Dividing i by 255 directly could differ in
    // the last bit and fail the exact comparison.
    const float r = 1.0f / 255.0f;
    for ( int i = 0; i < 256; ++i ) EXPECT_EQ( static_cast<float>( i ) * r, e[i] ) << i;

    // The working range plays no part in the default ramp.
    EXPECT_EQ( e, Entries( DefaultMap( 256, -50.0f, 3.0f ) ) );
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 1.0f } ), Entries( DefaultMap( 2, 0.0f, 0.0f ) ) );
}

TEST( OpacityMap, TablesFromPoints )
{
    struct Case
    {
        const char* name;
        uint64_t resolution;
        float min, max;
        std::vector<qiv::OpacityMap::Point> added;
        std::vector<float> entries;
        std::vector<qiv::OpacityMap::Point> after; // point list after create
    };
    // Traced for the first case: 6 entries over [0,1] put the samples 0.2 apart. No point lies at
    // either end, so create adds (0, 0) and (1, 1). The sample at 0.6 lies a third of the way from
    // (0.4, 0.8) to (1, 1), giving 0.8 + 0.2 / 3 = 0.8667. With a single point at 2.0 no end point
    // is added, because the list already reaches past the maximum, and the sample at 1.0 gets 0.8
    // x 1 / 2 = 0.4.
    const std::vector<Case> cases = {
        { "two points in [0,1]", 6, 0.0f, 1.0f, { { 0.2f, 0.5f }, { 0.4f, 0.8f } },
          { 0.0f, 0.5f, 0.8f, 0x1.bbbbbcp-1f, 0x1.dddddep-1f, 1.0f },
          { { 0.0f, 0.0f }, { 0.2f, 0.5f }, { 0.4f, 0.8f }, { 1.0f, 1.0f } } },
        { "added out of order", 6, 0.0f, 1.0f, { { 0.4f, 0.8f }, { 0.2f, 0.5f } },
          { 0.0f, 0.5f, 0.8f, 0x1.bbbbbcp-1f, 0x1.dddddep-1f, 1.0f },
          { { 0.0f, 0.0f }, { 0.2f, 0.5f }, { 0.4f, 0.8f }, { 1.0f, 1.0f } } },
        { "all points above max", 3, 0.0f, 1.0f, { { 2.0f, 0.8f } }, { 0.0f, 0.2f, 0.4f },
          { { 0.0f, 0.0f }, { 2.0f, 0.8f } } },
        { "last point exactly at hi", 3, 0.0f, 1.0f, { { 1.0f, 0.3f } }, { 0.0f, 0.15f, 0.3f },
          { { 0.0f, 0.0f }, { 1.0f, 0.3f } } },
        { "last point just below hi", 3, 0.0f, 1.0f, { { 0.99999994f, 0.3f } }, { 0.0f, 0.15000002086f, 0.3f },
          { { 0.0f, 0.0f }, { 0.99999994f, 0.3f }, { 1.0f, 1.0f } } },
        { "first point at lo", 3, 0.0f, 1.0f, { { 0.0f, 0.6f } }, { 0.6f, 0.8f, 1.0f },
          { { 0.0f, 0.6f }, { 1.0f, 1.0f } } },
        { "equal values keep their order", 3, 0.0f, 1.0f, { { 0.5f, 0.2f }, { 0.5f, 0.9f } }, { 0.0f, 0.2f, 1.0f },
          { { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 0.5f, 0.9f }, { 1.0f, 1.0f } } },
        { "empty range reads the index scale", 5, 0.0f, 0.0f, { { 2.0f, 0.5f } }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f },
          { { 0.0f, 0.0f }, { 2.0f, 0.5f }, { 4.0f, 1.0f } } },
        { "range narrower than 1e-6", 3, 1.0f, 1.0000001f, { { 1.0f, 0.5f } }, { 0.0f, 0.5f, 1.0f },
          { { 0.0f, 0.0f }, { 1.0f, 0.5f }, { 2.0f, 1.0f } } },
    };
    // An empty or very narrow range is replaced by the indices: with 5 entries the samples are 0
    // to 4, so a point at 2.0 sets entry 2 and the implicit end point lands at 4. Where two points
    // share the value 0.5, the sample there takes the opacity of the one added first.
    for ( const Case& c : cases )
    {
        qiv::OpacityMap map( c.resolution, c.min, c.max );
        for ( const auto& p : c.added ) map.addPoint( p.value, p.opacity );
        map.create();
        EXPECT_EQ( c.entries, Entries( map ) ) << c.name;
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ( c.after.size(), map.points().size() ) << c.name;
        for ( size_t i = 0; i < c.after.size(); ++i )
        {
            EXPECT_EQ( c.after[i].value, map.points()[i].value ) << c.name << " point " << i;
            EXPECT_EQ( c.after[i].opacity, map.points()[i].opacity ) << c.name << " point " << i;
        }
        // A second create over the same range adds no implicit points and gives the same table.
        map.create();
        EXPECT_EQ( c.after.size(), map.points().size() ) << c.name;
        EXPECT_EQ( c.entries, Entries( map ) ) << c.name;
    }
}

TEST( OpacityMap, Lookup )
{
    const qiv::OpacityMap ramp = DefaultMap( 256, 0.0f, 1.0f );
    const float below_max = std::nextafter( 1.0f, 0.0f );
    struct Case
    {
        float x;
        float expected;
    };
    // An x of 0.5 falls at position 127.5, halfway between 127/255 and 128/255, and gives 0.5.
    // Interior results need not equal x: 0.3 comes back as about 0.29999995, hence the exact hex
    // constants. Outside the range, infinities included, the nearest end entry is returned, and
    // NaN reads as 0.
    const Case cases[] = {
        { -1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 7.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
        { 0.5f, 0.5f }, { 0.3f, 0x1.3333p-2f }, { 0.999f, 0x1.ff7cp-1f }, { 0.1f, 0x1.99998p-4f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for ( const Case& c : cases ) EXPECT_EQ( c.expected, ramp.at( c.x ) ) << "x = " << c.x;

    // Just below max: interpolates between the last two entries, never past the last.
    const float v = ramp.at( below_max );
    EXPECT_GT( v, ramp.table()[254] );
    EXPECT_LE( v, 1.0f );
}

TEST( OpacityMap, LookupOnEmptyRangeMap )
{
    // Range 0, 0: entry 0 at or below 0, the last entry above it.
    qiv::OpacityMap map( 4 );
    map.create();
    EXPECT_EQ( 0.0f, map.at( -3.0f ) );
    EXPECT_EQ( 0.0f, map.at( 0.0f ) );
    EXPECT_EQ( 1.0f, map.at( 1e-30f ) );
    EXPECT_EQ( 1.0f, map.at( 2.0f ) );
}

TEST( OpacityMap, SmallAndMismatchedTablesStayInBounds )
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = { -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, nan };

    // With no entries there is nothing to read, so a lookup yields 0 for whatever x is given, NaN
    // included.
    qiv::OpacityMap empty( 0, 0.0f, 1.0f );
    empty.create();
    EXPECT_EQ( 0u, empty.table().size() );
    for ( float x : xs ) EXPECT_EQ( 0.0f, empty.at( x ) );

    qiv::OpacityMap one( 1, 0.0f, 1.0f );
    one.create();
    ASSERT_EQ( 1u, one.table().size() );
    // A single entry is first and last at once, and the default ramp gives it the last value, 1,
    // not the first.
    EXPECT_EQ( 1.0f, one.table()[0] );
    for ( float x : xs ) EXPECT_EQ( 1.0f, one.at( x ) );

    qiv::OpacityMap one_point( 1, 0.0f, 1.0f );
    one_point.addPoint( 0.0f, 0.4f );
    one_point.create();
    ASSERT_EQ( 1u, one_point.table().size() );
    // A point at the minimum decides the single entry, so the ramp value 1 does not apply here.
    EXPECT_EQ( 0.4f, one_point.table()[0] );
    for ( float x : xs ) EXPECT_FALSE( std::isnan( one_point.at( x ) ) );

    // Resolution raised without create: lookups use only the entries the table holds.
    qiv::OpacityMap grown = DefaultMap( 3, 0.0f, 1.0f );
    // The table still holds 0, 0.5 and 1. An x of 0.5 must map to position 1 of those three
    // entries; a position taken from the new resolution would be about 499.5, far outside the
    // table.
    grown.setResolution( 1000 );
    EXPECT_EQ( 1.0f, grown.at( 5.0f ) );
    EXPECT_EQ( 0.5f, grown.at( 0.5f ) );
    EXPECT_EQ( 1000u, grown.resolution() );
}

TEST( OpacityMap, CreateOnCopyLeavesSourceTable )
{
    qiv::OpacityMap src = DefaultMap( 4, 0.0f, 1.0f );
    const std::vector<float> before = Entries( src );
    qiv::OpacityMap copy( src );
    // The copy still shares the source's table here. Only create separates them, by filling new
    // storage instead of writing into the shared one.
    copy.addPoint( 0.5f, 0.9f );
    copy.create();
    EXPECT_NE( src.table().data(), copy.table().data() );
    EXPECT_EQ( before, Entries( src ) );
    EXPECT_TRUE( src.points().empty() );
    // The copy has let go of the old table, so the source is its sole owner again.
    EXPECT_EQ( 1u, src.table().useCount() );
}

TEST( OpacityMap, SettersChangeTableOnlyAtCreate )
{
    qiv::OpacityMap map = DefaultMap( 3, 0.0f, 1.0f );
    // Neither setter resizes or refills the table, so until create runs the map reports the new
    // range while holding the old 3 entries.
    map.setResolution( 5 );
    map.setRange( 2.0f, 4.0f );
    EXPECT_EQ( 3u, map.table().size() );
    EXPECT_EQ( 2.0f, map.minValue() );
    EXPECT_EQ( 4.0f, map.maxValue() );
    map.create();
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } ), Entries( map ) );
}

TEST( OpacityMap, SamplePositionsAccumulate )
{
    // Points placed at the accumulated sample positions are reproduced exactly; from entry 6 on the
    // accumulated position differs from lo + i x step by more than the match tolerance.
    const float step = 1000.0f / 7.0f;
    std::vector<float> xs;
    float x = 0.0f;
    // Repeats the running sum, x += step, that the expected sample positions follow. Each addition
    // rounds, so the order of operations matters.
    for ( int i = 0; i < 8; ++i, x += step ) xs.push_back( x );
    // Guards the premise: if the sum and the product agreed here, the test could not tell the two
    // ways of placing samples apart.
    ASSERT_NE( 6.0f * step, xs[6] );

    qiv::OpacityMap map( 8, 0.0f, 1000.0f );
    const float opacities[] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    // Added from the highest value down, so create also has to sort them.
    for ( int i = 6; i >= 0; --i ) map.addPoint( xs[i], opacities[i] );
    map.create();
    // The last sample lies past every point (1000.0001 > 1000): it takes the implicit point at hi.
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1.0f } ), Entries( map ) );
    EXPECT_EQ( 8u, map.points().size() );
}

TEST( OpacityMap, PointValuesThatAreNotNumbersSortLast )
{
    qiv::OpacityMap map( 3, 0.0f, 1.0f );
    // Added first but expected last. NaN compares false with everything, so a plain less-than sort
    // would have no valid order to work with.
    map.addPoint( std::numeric_limits<float>::quiet_NaN(), 0.7f );
    map.addPoint( 0.5f, 0.3f );
    map.create();
    // Only the implicit point at 0 was added. With the NaN point at the end of the list, none is
    // added at the maximum.
    ASSERT_EQ( 3u, map.points().size() );
    EXPECT_EQ( 0.0f, map.points()[0].value );
    EXPECT_EQ( 0.5f, map.points()[1].value );
    EXPECT_TRUE( std::isnan( map.points()[2].value ) );
    // The last sample passes every point and the last point is not at hi: 0.
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 0.3f, 0.0f } ), Entries( map ) );
}
