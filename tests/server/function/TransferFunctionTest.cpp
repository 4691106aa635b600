/*
 * Checks the colour and opacity tables of glim::TransferFunction: their default contents and
 * sizes, how copies hold them, and how a new resolution rebuilds them. Sharing is tested by
 * comparing data() pointers, so a copy with equal values in its own memory would fail. Point lists
 * are compared by size alone.
 */
#include "server/function/TransferFunction.h"

#include <gtest/gtest.h>

namespace
{

TEST( TransferFunctionTest, DefaultTablesOfTheResolution )
{
    glim::TransferFunction tf;
    EXPECT_STREQ( "glim::TransferFunction", tf.className() );
    EXPECT_EQ( 256u, tf.colorMap().resolution() );
    EXPECT_EQ( 256u, tf.opacityMap().resolution() );
    // These two sizes are asserted because the lines below index as far as entry 3 * 255 = 765 of
    // 768; a shorter table would be read past its end.
    ASSERT_EQ( 256u * 3, tf.colorMap().table().size() );
    ASSERT_EQ( 256u, tf.opacityMap().table().size() );
    // Hue ramp from blue to red, opacity ramp from 0 to 1.
    EXPECT_EQ( 255, tf.colorMap().table()[2] );
    EXPECT_EQ( 255, tf.colorMap().table()[3 * 255] );
    EXPECT_EQ( 0.0f, tf.opacityMap().table()[0] );
    EXPECT_EQ( 1.0f, tf.opacityMap().table()[255] );

    glim::TransferFunction small( 3 );
    EXPECT_EQ( 3u, small.colorMap().table().size() / 3 );
    EXPECT_EQ( 3u, small.opacityMap().table().size() );
}

TEST( TransferFunctionTest, CopiesShareTablesAndCopyPoints )
{
    glim::TransferFunction a( 16 );
    a.opacityMap().addPoint( 0.5f, 0.25f );
    a.opacityMap().setRange( 0.0f, 1.0f );
    a.opacityMap().create();
    glim::TransferFunction b( a );
    EXPECT_EQ( a.colorMap().table().data(), b.colorMap().table().data() );
    EXPECT_EQ( a.opacityMap().table().data(), b.opacityMap().table().data() );
    EXPECT_EQ( a.opacityMap().points().size(), b.opacityMap().points().size() );
    EXPECT_EQ( 1.0f, b.opacityMap().maxValue() );

    glim::TransferFunction c( 8 );
    c = a;
    EXPECT_EQ( 16u, c.opacityMap().resolution() );
    EXPECT_EQ( a.opacityMap().table().data(), c.opacityMap().table().data() );
    EXPECT_EQ( a.colorMap().table().data(), c.colorMap().table().data() );
    // Self-assignment has to keep the points, which an assignment that cleared its target before
    // reading the source would lose.
    c = c;
    EXPECT_EQ( a.opacityMap().points().size(), c.opacityMap().points().size() );
}

TEST( TransferFunctionTest, SetMapsAndResolution )
{
    glim::TransferFunction tf( 4 );
    qiv::OpacityMap omap( 6, 0.0f, 1.0f );
    omap.addPoint( 0.2f, 0.5f );
    omap.addPoint( 0.4f, 0.8f );
    omap.create();
    tf.setOpacityMap( omap );
    EXPECT_EQ( 6u, tf.opacityMap().resolution() );
    EXPECT_EQ( omap.table().data(), tf.opacityMap().table().data() );
    qiv::ColorMap cmap( 2 );
    cmap.create();
    tf.setColorMap( cmap );
    EXPECT_EQ( cmap.table().data(), tf.colorMap().table().data() );

    // Rebuilt at the new size through the kept points; the old tables stay with their other holders.
    tf.setResolution( 11 );
    EXPECT_EQ( 11u, tf.opacityMap().table().size() );
    EXPECT_EQ( 33u, tf.colorMap().table().size() );
    EXPECT_NE( omap.table().data(), tf.opacityMap().table().data() );
    EXPECT_EQ( 6u, omap.table().size() );
    // Eleven entries over the range 0 to 1 lie 0.1 apart, so entry 2 sits at 0.2, where the kept
    // point has the opacity 0.5.
    EXPECT_FLOAT_EQ( 0.5f, tf.opacityMap().table()[2] );
    EXPECT_EQ( 0.0f, tf.opacityMap().minValue() );
    EXPECT_EQ( 1.0f, tf.opacityMap().maxValue() );
}

} // namespace
