/*
 * Checks how an ExtendedTransferFunction samples expression texts in x into a color table and an
 * opacity table, and what a NamedTransferFunction holds by default and after copying. The
 * constructor takes the red, green, blue and opacity texts, the number of samples and the two ends
 * of the range. Color results are cut to a byte that wraps, while opacity results are clamped to 0
 * to 1, so the two tables treat the same text differently. Most comparisons are exact, which ties
 * them to the order of the float arithmetic.
 */
#include "server/function/ExtendedTransferFunction.h"
#include "server/function/NamedTransferFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// Meant for texts without x, so that all n entries come out alike; green and blue are held at 0.
ExtendedTransferFunction Constant( const std::string& red, const std::string& opacity, uint64_t n = 4 )
{
    return ExtendedTransferFunction( red, "0", "0", opacity, n, 0.0f, 1.0f );
}

} // end of namespace

TEST( ExtendedTransferFunction, DefaultsAndNamedDefaults )
{
    const NamedTransferFunction f;
    EXPECT_STREQ( f.className(), "glim::TransferFunction" );
    EXPECT_EQ( f.kind(), 0 );
    EXPECT_TRUE( f.name().empty() );
    EXPECT_TRUE( f.colorVariable().empty() );
    EXPECT_TRUE( f.opacityVariable().empty() );
    EXPECT_TRUE( f.redExpression().empty() );
    EXPECT_TRUE( f.opacityExpression().empty() );
    // The resolution field is separate from the maps: it is 0 here although both default tables
    // have 256 entries.
    EXPECT_EQ( f.resolution(), 0 );
    EXPECT_EQ( f.colorMin(), 0.0f );
    EXPECT_EQ( f.colorMax(), 0.0f );
    EXPECT_EQ( f.opacityMin(), 0.0f );
    EXPECT_EQ( f.opacityMax(), 0.0f );
    EXPECT_EQ( f.colorMap().table().size(), 256u * 3 );
    EXPECT_EQ( f.opacityMap().table().size(), 256u );
}

TEST( ExtendedTransferFunction, CopyKeepsFieldsAndSharesTables )
{
    NamedTransferFunction f;
    f.setKind( 1 );
    f.setName( "C1" );
    f.setColorVariable( "_C1_var_c" );
    f.setRedExpression( "x" );
    f.setResolution( 32 );
    f.setColorRange( -1.0f, 1.0f );
    const NamedTransferFunction copy( f );
    EXPECT_EQ( copy.kind(), 1 );
    EXPECT_EQ( copy.name(), "C1" );
    EXPECT_EQ( copy.colorVariable(), "_C1_var_c" );
    EXPECT_EQ( copy.redExpression(), "x" );
    EXPECT_EQ( copy.resolution(), 32 );
    EXPECT_EQ( copy.colorMin(), -1.0f );
    // The same address means that the copy refers to the original's table and has not duplicated
    // it.
    EXPECT_EQ( copy.colorMap().table().data(), f.colorMap().table().data() );
}

TEST( ExtendedTransferFunction, ChannelsTruncateAndWrap )
{
    struct Case
    {
        const char* text;
        unsigned char expected;
    };
    // The value is truncated toward zero and its low byte kept: 300.7 becomes 300 and then 44,
    // -1.5 becomes -1 and then 255. NaN, infinity and anything outside the signed 64-bit range
    // give 0. Near 1e18 doubles are 128 apart, so adding 44 changes nothing, and the last text
    // rounds up to 2^63, which no longer fits.
    const Case cases[] = {
        { "255", 255 }, { "256", 0 },        { "-1", 255 },         { "300.7", 44 },     { "0.999", 0 },
        { "-0.5", 0 },  { "-1.5", 255 },     { "log(0-1)", 0 },     { "1e300", 0 },      { "0-1e300", 0 },
        { "1/0", 0 },   { "1e18+44", 0 },    { "9223372036854775807", 0 },
    };
    for ( const Case& c : cases )
    {
        const ExtendedTransferFunction f = Constant( c.text, "0" );
        const qiv::ValueArray<unsigned char>& t = f.colorMap().table();
        ASSERT_EQ( t.size(), 12u ) << c.text;
        // Each entry takes three bytes with red first, so red is at 3 * i.
        for ( uint64_t i = 0; i < 4; ++i ) EXPECT_EQ( t[3 * i], c.expected ) << c.text << " entry " << i;
    }
    // Large values that fit in 64 bits keep their low byte; -2^63 is the lowest that fits.
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( 4503599627370496.0 + 300.0 ), 44 );
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( -9223372036854775808.0 ), 0 );
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( -9223372036854775808.0 + 2048.0 * 3 ), 0 );
    // 2^52 is a multiple of 256, so only -300 counts: -300 + 512 = 212.
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( -4503599627370496.0 - 300.0 ), 212 );
    // 2^63 is one past the largest signed 64-bit value. Converting it would be undefined in C++,
    // so the range has to be tested before the conversion.
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( 9223372036854775808.0 ), 0 );
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( std::numeric_limits<double>::quiet_NaN() ), 0 );
    EXPECT_EQ( ExtendedTransferFunction::ChannelValue( 1024.0 + 7.9 ), 7 );
}

TEST( ExtendedTransferFunction, OpacityIsClamped )
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // The logarithm of -1 and the division by zero both give full opacity here, while the same
    // texts give 0 in a color channel.
    const Case cases[] = { { "2", 1.0f },    { "0-0.5", 0.0f }, { "log(0-1)", 1.0f }, { "0.25", 0.25f },
                           { "1e300", 1.0f }, { "0-1e300", 0.0f }, { "1/0", 1.0f } };
    for ( const Case& c : cases )
    {
        const ExtendedTransferFunction f = Constant( "0", c.text );
        const qiv::ValueArray<float>& t = f.opacityMap().table();
        ASSERT_EQ( t.size(), 4u ) << c.text;
        for ( uint64_t i = 0; i < 4; ++i ) EXPECT_EQ( t[i], c.expected ) << c.text << " entry " << i;
    }
}

TEST( ExtendedTransferFunction, RedRampOverTheTablePositions )
{
    // 256 samples from 0 to 255 are exactly 1 apart, so x equals the entry number and no rounding
    // enters. The blue text still truncates: entry 5 holds 2.
    const ExtendedTransferFunction bytes( "x", "255-x", "x/2", "x/255", 256, 0.0f, 255.0f );
    const qiv::ValueArray<unsigned char>& c = bytes.colorMap().table();
    ASSERT_EQ( c.size(), 768u );
    for ( uint64_t i = 0; i < 256; ++i )
    {
        EXPECT_EQ( c[3 * i], i ) << i;
        EXPECT_EQ( c[3 * i + 1], 255 - i ) << i;
        EXPECT_EQ( c[3 * i + 2], i / 2 ) << i;
    }
    EXPECT_EQ( bytes.colorMap().resolution(), 256u );
    EXPECT_EQ( bytes.colorMap().minValue(), 0.0f );
    EXPECT_EQ( bytes.opacityMap().maxValue(), 255.0f );
    EXPECT_EQ( bytes.opacityMap().table()[255], 1.0f );
    // Only the maps are filled.
    EXPECT_TRUE( bytes.redExpression().empty() );
    EXPECT_EQ( bytes.resolution(), 0 );
    EXPECT_EQ( bytes.colorMax(), 0.0f );

    // Over [0, 1] the red channel truncates to 0 until the accumulated position reaches 1.
    const ExtendedTransferFunction unit( "x", "0", "0", "x", 256, 0.0f, 1.0f );
    const qiv::ValueArray<unsigned char>& u = unit.colorMap().table();
    for ( uint64_t i = 0; i < 255; ++i ) EXPECT_EQ( u[3 * i], 0 ) << i;
    // This needs the sum of 255 float steps to come out at 1 or more; a sum just below 1 would
    // truncate to 0.
    EXPECT_EQ( u[3 * 255], 1 );
}

TEST( ExtendedTransferFunction, OpacityEntriesAreTheAccumulatedPositions )
{
    const uint64_t n = 100;
    const ExtendedTransferFunction f( "0", "0", "0", "x", n, 0.0f, 1.0f );
    // The test repeats the sampling in float, adding the step each time. Computing i * step
    // instead would round differently and could break the exact comparison.
    const float step = 1.0f / 99.0f;
    float x = 0.0f;
    const qiv::ValueArray<float>& t = f.opacityMap().table();
    ASSERT_EQ( t.size(), n );
    for ( uint64_t i = 0; i < n; ++i )
    {
        // Rounding can carry the sum past 1, so the expected value is clamped like the table
        // entry.
        EXPECT_EQ( t[i], x > 1.0f ? 1.0f : x ) << i;
        x = x + step;
    }
}

TEST( ExtendedTransferFunction, OneAndNoSamples )
{
    // A single sample is taken at the minimum, x = 3, which gives red 10. There is no interval to
    // divide the range by, so the maximum plays no part.
    const ExtendedTransferFunction one( "x+7", "0", "0", "0.5", 1, 3.0f, 9.0f );
    ASSERT_EQ( one.colorMap().table().size(), 3u );
    ASSERT_EQ( one.opacityMap().table().size(), 1u );
    EXPECT_EQ( one.colorMap().table()[0], 10 );
    EXPECT_EQ( one.opacityMap().table()[0], 0.5f );
    EXPECT_EQ( one.colorMap().resolution(), 1u );

    // Zero samples leave maps without points or entries, not the 256-entry defaults.
    const ExtendedTransferFunction none( "x", "x", "x", "x", 0, 0.0f, 1.0f );
    EXPECT_EQ( none.colorMap().resolution(), 0u );
    EXPECT_EQ( none.opacityMap().resolution(), 0u );
    EXPECT_TRUE( none.colorMap().points().empty() );
    EXPECT_TRUE( none.opacityMap().points().empty() );
    EXPECT_EQ( none.colorMap().table().size(), 0u );
    EXPECT_EQ( none.opacityMap().table().size(), 0u );
}

TEST( ExtendedTransferFunction, LooseParsing )
{
    // Trailing material after a complete expression is ignored; a faulty text samples its tree.
    struct Case
    {
        const char* text;
        float expected;
    };
    // The unclosed "(x+1" and the empty text give 0 at all samples, whereas "x+" behaves as x
    // alone.
    const Case cases[] = { { "0.5 foo", 0.5f }, { "0.5)", 0.5f }, { "(x+1", 0.0f }, { "", 0.0f }, { "x+", 0.0f } };
    for ( const Case& c : cases )
    {
        const ExtendedTransferFunction f( "0", "0", "0", c.text, 3, 0.0f, 0.5f );
        const qiv::ValueArray<float>& t = f.opacityMap().table();
        ASSERT_EQ( t.size(), 3u ) << c.text;
        // Three samples over 0 to 0.5 are 0.25 apart.
        const float x_plus[3] = { 0.0f, 0.25f, 0.5f };
        for ( uint64_t i = 0; i < 3; ++i )
        {
            const float want = std::string( c.text ) == "x+" ? x_plus[i] : c.expected;
            EXPECT_EQ( t[i], want ) << c.text << " entry " << i;
        }
    }
}

TEST( ExtendedTransferFunction, EqualEndsSampleAtTheMinimum )
{
    // Every sample is taken at the minimum with step 0; the tables are then the maps' business.
    const ExtendedTransferFunction f( "x", "0", "0", "x/10", 4, 5.0f, 5.0f );
    // Points are counted by value and color, not compared by position, so the map may hold others
    // besides the four samples. Red is 5 because x is 5 at each sample.
    int at_minimum = 0;
    for ( const auto& p : f.colorMap().points() )
    {
        if ( p.value == 5.0f && p.color.red() == 5 ) ++at_minimum;
    }
    EXPECT_EQ( at_minimum, 4 );
    EXPECT_EQ( f.colorMap().table().size(), 12u );
    EXPECT_EQ( f.opacityMap().table().size(), 4u );
}
