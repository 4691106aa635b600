/*
 * Checks parameter objects that combine a colour map, an opacity map, value ranges and names.
 * Copies share table storage with their source, and equality looks at table contents, ranges,
 * resolution and names while leaving expressions, kind and control points out. The resolution and
 * ranges of a parameter are separate from those its two maps carry. Tables change through
 * create(), setTable() or setTables(); adding a control point does not alter them by itself.
 */
#include "server/function/ExtendedTransferFunctionParameter.h"
#include "server/function/NamedTransferFunctionParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

const float NaN = std::numeric_limits<float>::quiet_NaN();

NamedTransferFunctionParameter Sample()
{
    NamedTransferFunctionParameter p;
    p.setName( "C1" );
    p.setColorVariable( "_C1_var_c" );
    p.setOpacityVariable( "_O1_var_o" );
    // Both ranges differ from the default of 0 to 1, so a copy that lost them would show.
    p.setColorRange( -1.0f, 2.0f );
    p.setOpacityRange( 0.5f, 4.0f );
    return p;
}

} // end of namespace

TEST( TransferFunctionParameter, DefaultNamedParameter )
{
    const NamedTransferFunctionParameter p;
    EXPECT_STREQ( p.className(), "qiv::TransferFunction" );
    EXPECT_EQ( p.kind(), 1 );
    EXPECT_EQ( p.resolution(), 256 );
    EXPECT_EQ( p.colorMin(), 0.0f );
    EXPECT_EQ( p.colorMax(), 1.0f );
    EXPECT_EQ( p.opacityMin(), 0.0f );
    EXPECT_EQ( p.opacityMax(), 1.0f );
    for ( const std::string* s : { &p.redExpression(), &p.greenExpression(), &p.blueExpression(),
                                   &p.opacityExpression(), &p.name(), &p.colorVariable(), &p.opacityVariable() } )
    {
        EXPECT_TRUE( s->empty() );
    }
    EXPECT_EQ( p.colorMap().resolution(), 256u );
    EXPECT_EQ( p.opacityMap().resolution(), 256u );
    ASSERT_EQ( p.colorMap().table().size(), 256u * 3 );
    ASSERT_EQ( p.opacityMap().table().size(), 256u );
    // Default ramps: blue to red, 0 to 1.
    EXPECT_EQ( p.colorMap().table()[2], 255 );
    // Entry i starts at byte i * 3 in the order red, green, blue: this is the red of the last
    // entry, and index 2 above is the blue of the first.
    EXPECT_EQ( p.colorMap().table()[255 * 3], 255 );
    EXPECT_EQ( p.opacityMap().table()[0], 0.0f );
    EXPECT_EQ( p.opacityMap().table()[255], 1.0f );
}

TEST( TransferFunctionParameter, CopySharesTablesAndKeepsFields )
{
    NamedTransferFunctionParameter p = Sample();
    p.setKind( 0 );
    p.setRedExpression( "x" );
    p.colorMap().addPoint( 0.5f, 1, 2, 3 );
    const NamedTransferFunctionParameter copy( p );
    EXPECT_EQ( copy.kind(), 0 );
    EXPECT_EQ( copy.name(), "C1" );
    EXPECT_EQ( copy.redExpression(), "x" );
    EXPECT_EQ( copy.colorMin(), -1.0f );
    EXPECT_EQ( copy.opacityMax(), 4.0f );
    EXPECT_EQ( copy.colorMap().points().size(), 1u );
    // Equal data pointers mean that the copy shares the table storage instead of duplicating it.
    EXPECT_EQ( copy.colorMap().table().data(), p.colorMap().table().data() );
    EXPECT_EQ( copy.opacityMap().table().data(), p.opacityMap().table().data() );
    EXPECT_TRUE( copy == p );

    std::vector<NamedTransferFunctionParameter> list;
    list.push_back( p );
    EXPECT_TRUE( list[0] == p );
}

TEST( TransferFunctionParameter, EqualityComparesTablesRangesAndNames )
{
    const NamedTransferFunctionParameter base = Sample();

    // Texts, kind and the maps' control points are not compared.
    NamedTransferFunctionParameter same = Sample();
    same.setRedExpression( "x*2" );
    same.setOpacityExpression( "1" );
    same.setKind( 0 );
    // The point stays out of the table because create() is not called, and the table is what gets
    // compared. Likewise setRange() below changes the map's own range, while the comparison reads
    // the parameter's.
    same.colorMap().addPoint( 0.0f, 9, 9, 9 );
    same.opacityMap().setRange( 5.0f, 6.0f );
    EXPECT_TRUE( same == base );

    struct Case
    {
        const char* what;
        void ( *change )( NamedTransferFunctionParameter& );
    };
    // Each case makes one change to a fresh Sample(), so every field listed here is shown to
    // matter on its own.
    const Case cases[] = {
        { "name", []( NamedTransferFunctionParameter& p ) { p.setName( "C2" ); } },
        { "colour variable", []( NamedTransferFunctionParameter& p ) { p.setColorVariable( "q1" ); } },
        { "opacity variable", []( NamedTransferFunctionParameter& p ) { p.setOpacityVariable( "q1" ); } },
        { "resolution", []( NamedTransferFunctionParameter& p ) { p.setResolution( 128 ); } },
        { "colour min", []( NamedTransferFunctionParameter& p ) { p.setColorMin( -2.0f ); } },
        { "colour max", []( NamedTransferFunctionParameter& p ) { p.setColorMax( 3.0f ); } },
        { "opacity min", []( NamedTransferFunctionParameter& p ) { p.setOpacityMin( 0.0f ); } },
        { "opacity max", []( NamedTransferFunctionParameter& p ) { p.setOpacityMax( 1.0f ); } },
        { "colour table size",
          []( NamedTransferFunctionParameter& p ) {
              p.colorMap().setResolution( 16 );
              p.colorMap().create();
          } },
        { "colour table byte",
          []( NamedTransferFunctionParameter& p ) {
              qiv::ValueArray<unsigned char> t( p.colorMap().table().data(), p.colorMap().table().size() );
              // Flipping the lowest bit gives a different byte whatever the old one was, and a
              // difference of 1 must be enough.
              t[100] ^= 1;
              p.colorMap().setTable( t );
          } },
        { "opacity table entry",
          []( NamedTransferFunctionParameter& p ) {
              qiv::ValueArray<float> t( p.opacityMap().table().data(), p.opacityMap().table().size() );
              t[7] = 0.75f;
              p.opacityMap().setTable( t );
          } },
    };
    for ( const Case& c : cases )
    {
        NamedTransferFunctionParameter p = Sample();
        c.change( p );
        EXPECT_FALSE( p == base ) << c.what;
        // Both orders are tried, so the result cannot depend on which side holds the changed field
        // or the smaller table.
        EXPECT_FALSE( base == p ) << c.what;
    }
}

TEST( TransferFunctionParameter, NaNIsNotEqualToItself )
{
    NamedTransferFunctionParameter p = Sample();
    p.setColorMin( NaN );
    const NamedTransferFunctionParameter copy( p );
    EXPECT_FALSE( copy == p );
    // An object that holds NaN is unequal even to itself, so the comparison cannot begin with an
    // address check.
    EXPECT_FALSE( p == p );

    NamedTransferFunctionParameter q = Sample();
    const float nan[1] = { NaN };
    const unsigned char rgb[3] = { 1, 2, 3 };
    // One table entry, with NaN as its opacity. Comparing q with itself reads the same table on
    // both sides, so a shortcut on equal data pointers or a byte comparison would report equality.
    q.setTables( 1, 0.0f, 1.0f, rgb, nan );
    EXPECT_FALSE( q == q );
}

TEST( TransferFunctionParameter, ExtendedComparisonIgnoresNames )
{
    const NamedTransferFunctionParameter a = Sample();
    NamedTransferFunctionParameter b = Sample();
    b.setName( "other" );
    // The base references select the base class comparison, which leaves the name out; on the
    // derived type the differing name counts.
    const ExtendedTransferFunctionParameter& ea = a;
    const ExtendedTransferFunctionParameter& eb = b;
    EXPECT_TRUE( ea == eb );
    EXPECT_FALSE( a == b );
}

TEST( TransferFunctionParameter, TableBlockReplacesBothMaps )
{
    NamedTransferFunctionParameter p;
    p.colorMap().addPoint( 0.0f, 1, 1, 1 );
    p.opacityMap().addPoint( 0.0f, 0.5f );
    // Two entries, with three bytes each for colour and one float each for opacity. The range -4
    // to 8 is given once and goes to both maps.
    const unsigned char rgb[6] = { 10, 20, 30, 40, 50, 60 };
    const float alpha[2] = { 0.25f, 0.75f };
    p.setTables( 2, -4.0f, 8.0f, rgb, alpha );
    EXPECT_EQ( p.colorMap().resolution(), 2u );
    EXPECT_EQ( p.opacityMap().resolution(), 2u );
    EXPECT_EQ( p.colorMap().minValue(), -4.0f );
    EXPECT_EQ( p.opacityMap().maxValue(), 8.0f );
    EXPECT_TRUE( p.colorMap().points().empty() );
    EXPECT_TRUE( p.opacityMap().points().empty() );
    ASSERT_EQ( p.colorMap().table().size(), 6u );
    ASSERT_EQ( p.opacityMap().table().size(), 2u );
    EXPECT_EQ( p.colorMap().table()[5], 60 );
    EXPECT_EQ( p.opacityMap().table()[1], 0.75f );
    // The size of the block is not carried over to the parameter's own resolution.
    EXPECT_EQ( p.resolution(), 256 );

    // A block of no entries leaves empty maps.
    p.setTables( 0, 0.0f, 1.0f, nullptr, nullptr );
    EXPECT_EQ( p.colorMap().resolution(), 0u );
    EXPECT_EQ( p.opacityMap().resolution(), 0u );
    EXPECT_EQ( p.colorMap().table().size(), 0u );
    EXPECT_EQ( p.opacityMap().table().size(), 0u );
}

TEST( TransferFunctionParameter, ResolutionFromOutsideIsBounded )
{
    struct Case
    {
        // 64 bits wide, so that 1ll << 40 reaches the check without being cut to 32 bits.
        int64_t n;
        bool accepted;
    };
    const Case cases[] = { { -1, false }, { 0, false }, { 1, false }, { 2, true },
                           { 256, true }, { 65536, true }, { 65537, false }, { 1ll << 40, false } };
    for ( const Case& c : cases )
    {
        ExtendedTransferFunctionParameter p;
        // Sets a known valid value first, so a refused call can be seen to leave the old
        // resolution in place.
        p.setResolution( 100 );
        EXPECT_EQ( ExtendedTransferFunctionParameter::IsValidResolution( c.n ), c.accepted ) << c.n;
        // Capturing starts after the calls above, so the captured text comes from the call under
        // test.
        testing::internal::CaptureStderr();
        EXPECT_EQ( p.setResolution( c.n ), c.accepted ) << c.n;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ( p.resolution(), c.accepted ? c.n : 100 ) << c.n;
        // An error message is expected exactly when the value is refused, and none when it is
        // accepted.
        EXPECT_EQ( err.find( "QIV ERROR" ) != std::string::npos, !c.accepted ) << c.n;
    }
}
