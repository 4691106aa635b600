/*
 * Checks that a transfer function holds a colour map and an opacity map that are filled on
 * construction, and how copying, assignment and installing a map share their tables. Sharing shows
 * in equal data addresses and in use counts. Replacing the map of one copy must leave the other
 * copy's table untouched.
 */
#include "core/visual/TransferFunction.h"

#include <gtest/gtest.h>

TEST( TransferFunction, DefaultMapsAndSharing )
{
    qiv::TransferFunction tf;
    EXPECT_STREQ( "qiv::TransferFunction", tf.className() );
    EXPECT_EQ( 256u, tf.colorMap().resolution() );
    EXPECT_EQ( 256u, tf.opacityMap().resolution() );
    // Three bytes per entry, 256 x 3 = 768.
    EXPECT_EQ( 768u, tf.colorMap().table().size() );
    ASSERT_EQ( 256u, tf.opacityMap().table().size() );
    EXPECT_EQ( 1.0f, tf.opacityMap().table()[255] );
    EXPECT_EQ( 255, tf.colorMap().table()[2] ); // entry 0 blue
    EXPECT_EQ( 0.0f, tf.opacityMap().minValue() );
    EXPECT_EQ( 0.0f, tf.colorMap().maxValue() );

    qiv::TransferFunction small( 3 );
    EXPECT_EQ( 3u, small.opacityMap().table().size() );
    EXPECT_EQ( 9u, small.colorMap().table().size() );

    // Copies share both tables.
    qiv::TransferFunction copy( tf );
    EXPECT_EQ( tf.colorMap().table().data(), copy.colorMap().table().data() );
    EXPECT_EQ( tf.opacityMap().table().data(), copy.opacityMap().table().data() );
    EXPECT_EQ( 2u, tf.opacityMap().table().useCount() );

    // Installing a map built from a table, as the server does with a viewer's table.
    qiv::ValueArray<float> table( 4 );
    for ( int i = 0; i < 4; ++i ) table[i] = 0.1f * i;
    // A map built from a table has the range 0, 0, so the range must be set before lookups by
    // value make sense.
    qiv::OpacityMap received( table );
    received.setRange( 10.0f, 20.0f );
    copy.setOpacityMap( received );
    EXPECT_EQ( 4u, copy.opacityMap().resolution() );
    EXPECT_EQ( table.data(), copy.opacityMap().table().data() );
    EXPECT_EQ( 0.0f, copy.opacityMap().at( 10.0f ) );
    // Installing the new map released the copy's hold on the default table, which leaves tf as its
    // only owner.
    EXPECT_EQ( 1u, tf.opacityMap().table().useCount() );

    qiv::TransferFunction assigned( 2 );
    assigned = copy;
    EXPECT_EQ( 20.0f, assigned.opacityMap().maxValue() );
    EXPECT_EQ( table.data(), assigned.opacityMap().table().data() );
}
