/*
 * Checks a crop region through its public setters and getters: which points count as inside, which
 * corners the bounding box gets, and what a copy keeps. Regions are mostly built by a helper that
 * sets the type and then the parameters, because the corners are worked out when the parameters
 * arrive, from the type in force at that moment. The inside test and the box are checked
 * separately, since they treat odd input such as a negative radius differently.
 */
#include "server/object/CropRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

const float NaN = std::numeric_limits<float>::quiet_NaN();

// Sets the type before the parameters; the other way round the corners would follow the old type.
// The last two parameters default to 0 because a sphere needs four values and a pillar five.
CropRegion Make( int type, float p0, float p1, float p2, float p3, float p4 = 0.0f, float p5 = 0.0f )
{
    const float p[6] = { p0, p1, p2, p3, p4, p5 };
    CropRegion crop;
    crop.setType( type );
    crop.setParameters( p );
    return crop;
}

struct InsideCase
{
    const char* what;
    CropRegion crop;
    float point[3];
    bool inside;
};

// Takes the maximum first, then the minimum, the reverse of the order in which a box's parameters
// are given. The array references accept braced lists, which must not hold more than three values.
void ExpectCorners( const CropRegion& crop, const float ( &max )[3], const float ( &min )[3] )
{
    for ( int i = 0; i < 3; ++i )
    {
        EXPECT_FLOAT_EQ( crop.maxCorner()[i], max[i] ) << "max " << i;
        EXPECT_FLOAT_EQ( crop.minCorner()[i], min[i] ) << "min " << i;
    }
}

} // end of namespace

TEST( CropRegion, DefaultIsAllZeroAndDisabled )
{
    const CropRegion crop;
    EXPECT_EQ( crop.type(), 0 );
    EXPECT_FALSE( crop.isEnabled() );
    for ( int i = 0; i < 6; ++i ) EXPECT_EQ( crop.parameter( i ), 0.0f );
    ExpectCorners( crop, { 0, 0, 0 }, { 0, 0, 0 } );
    // A disabled region accepts any point, even NaN, so the type has to be looked at before a
    // coordinate is compared.
    const float far[3] = { 1e30f, -1e30f, 5.0f };
    const float nan[3] = { NaN, NaN, NaN };
    EXPECT_TRUE( crop.isInside( far ) );
    EXPECT_TRUE( crop.isInside( nan ) );
}

TEST( CropRegion, EnabledForEveryNonZeroType )
{
    // Enabled means different from 0, not recognised: 7 has no shape of its own and -1 is
    // negative, yet both count.
    for ( int type : { 1, 2, 3, 4, 5, 7, -1 } )
    {
        CropRegion crop;
        crop.setType( type );
        EXPECT_TRUE( crop.isEnabled() ) << type;
    }
}

TEST( CropRegion, InsideOnBorderOutside )
{
    // A box is given as minimum corner, then maximum corner: x -1 to 1, y 0 to 3, z 2 to 4, faces
    // included.
    const CropRegion box = Make( 1, -1, 0, 2, 1, 3, 4 );
    // With x running from 1 to -1, no x can be both at least 1 and at most -1, so even its own
    // corners are outside.
    const CropRegion inverted = Make( 1, 1, 0, 0, -1, 1, 1 );
    const CropRegion sphere = Make( 2, 1, 2, 3, 2 );
    const CropRegion point = Make( 2, 1, 2, 3, 0 );
    const CropRegion negative = Make( 2, 0, 0, 0, -2 );
    // A pillar is base point, radius, height. This one stands on (1, 1, 2) and reaches z = 2 + 3 =
    // 5.
    const CropRegion pz = Make( 3, 1, 1, 2, 1, 3 );
    // The top lies at 0 - 1 = -1, below the base, so no z satisfies both limits, not even the base
    // itself.
    const CropRegion pzDown = Make( 3, 0, 0, 0, 1, -1 );
    // The base keeps its x, y, z order whatever the axis; types 4 and 5 only change which
    // coordinate the height is added to, here x from 5 to 7.
    const CropRegion px = Make( 4, 5, 0, 0, 1, 2 );
    const CropRegion py = Make( 5, 0, 5, 0, 1, 2 );
    const CropRegion unknown = Make( 7, 0, 0, 0, 1, 1, 1 );

    // Borders count as inside, and NaN fails because comparisons with it are false. The point
    // (2.9, 3.9, 4.9) is inside the sphere's bounding box, but its squared distance is 3 x 1.9 x
    // 1.9 = 10.83, more than 4, so the box alone cannot decide.
    const std::vector<InsideCase> cases = {
        { "box centre", box, { 0, 1.5f, 3 }, true },
        { "box face x min", box, { -1, 1, 3 }, true },
        { "box face x max", box, { 1, 1, 3 }, true },
        { "box corner", box, { 1, 3, 4 }, true },
        { "box beyond x max", box, { 1.0001f, 1, 3 }, false },
        { "box below y min", box, { 0, -0.0001f, 3 }, false },
        { "box beyond z max", box, { 0, 1, 4.5f }, false },
        { "box nan", box, { NaN, 1, 3 }, false },
        { "inverted box holds nothing", inverted, { 0, 0.5f, 0.5f }, false },
        { "inverted box corner", inverted, { 1, 0, 0 }, false },
        { "sphere centre", sphere, { 1, 2, 3 }, true },
        { "sphere on surface x", sphere, { 3, 2, 3 }, true },
        { "sphere on surface z", sphere, { 1, 2, 1 }, true },
        { "sphere just outside", sphere, { 3.001f, 2, 3 }, false },
        { "sphere box corner outside", sphere, { 2.9f, 3.9f, 4.9f }, false },
        { "sphere nan", sphere, { 1, NaN, 3 }, false },
        { "radius 0 centre", point, { 1, 2, 3 }, true },
        { "radius 0 elsewhere", point, { 1, 2, 3.0001f }, false },
        { "radius -2 acts as 2", negative, { 0, -2, 0 }, true },
        { "radius -2 outside", negative, { 0, 0, 2.01f }, false },
        { "pillar z axis", pz, { 1, 1, 3 }, true },
        { "pillar z base", pz, { 1, 1, 2 }, true },
        { "pillar z top", pz, { 1, 1, 5 }, true },
        { "pillar z rim", pz, { 2, 1, 4 }, true },
        { "pillar z above", pz, { 1, 1, 5.001f }, false },
        { "pillar z below", pz, { 1, 1, 1.999f }, false },
        { "pillar z beside", pz, { 2, 2, 3 }, false },
        { "pillar z negative height", pzDown, { 0, 0, -0.5f }, false },
        { "pillar z negative height base", pzDown, { 0, 0, 0 }, false },
        { "pillar x base", px, { 5, 0, 0 }, true },
        { "pillar x top", px, { 7, 0, 0 }, true },
        { "pillar x rim", px, { 6, 0, -1 }, true },
        { "pillar x before base", px, { 4.999f, 0, 0 }, false },
        { "pillar x beyond top", px, { 7.001f, 0, 0 }, false },
        { "pillar x beside", px, { 6, 1, 1 }, false },
        { "pillar x ignores axis-x reading", px, { 0, 0, 0 }, false },
        { "pillar y base", py, { 0, 5, 0 }, true },
        { "pillar y top", py, { 0, 7, 0 }, true },
        { "pillar y rim", py, { 1, 6, 0 }, true },
        { "pillar y beyond top", py, { 0, 7.001f, 0 }, false },
        { "pillar y beside", py, { 0, 6, 1.01f }, false },
        { "pillar y nan", py, { 0, 6, NaN }, false },
        { "unknown type holds everything", unknown, { 100, -100, NaN }, true },
    };
    for ( const InsideCase& c : cases )
    {
        EXPECT_EQ( c.crop.isInside( c.point ), c.inside ) << c.what;
    }
}

TEST( CropRegion, BoundingBoxPerType )
{
    ExpectCorners( Make( 1, -1, 0, 2, 1, 3, 4 ), { 1, 3, 4 }, { -1, 0, 2 } );
    ExpectCorners( Make( 2, 1, 2, 3, 2 ), { 3, 4, 5 }, { -1, 0, 1 } );
    // The radius widens the two cross axes, 1 - 1 to 1 + 1, while the height extends just the
    // axis, 2 to 5.
    ExpectCorners( Make( 3, 1, 1, 2, 1, 3 ), { 2, 2, 5 }, { 0, 0, 2 } );
    ExpectCorners( Make( 4, 5, 0, 0, 1, 2 ), { 7, 1, 1 }, { 5, -1, -1 } );
    ExpectCorners( Make( 5, 0, 5, 0, 1, 2 ), { 1, 7, 1 }, { -1, 5, -1 } );
    // Types without a shape, 0 included, take the parameters as two corners, like a box.
    ExpectCorners( Make( 7, 1, 2, 3, 4, 5, 6 ), { 4, 5, 6 }, { 1, 2, 3 } );
    ExpectCorners( Make( 0, 1, 2, 3, 4, 5, 6 ), { 4, 5, 6 }, { 1, 2, 3 } );
    // A negative radius is squared in the test but inverts the box.
    ExpectCorners( Make( 2, 0, 0, 0, -2 ), { -2, -2, -2 }, { 2, 2, 2 } );
}

TEST( CropRegion, SetTypeLeavesTheBoxUntilSetParameters )
{
    const float p[6] = { 1, 2, 3, 4, 5, 6 };
    CropRegion crop;
    crop.setType( 1 );
    crop.setParameters( p );
    crop.setType( 2 );
    ExpectCorners( crop, { 4, 5, 6 }, { 1, 2, 3 } );
    // The same numbers now read as centre (1, 2, 3) and radius 4, giving 1 + 4 = 5 and 1 - 4 = -3
    // in x.
    crop.setParameters( p );
    ExpectCorners( crop, { 5, 6, 7 }, { -3, -2, -1 } );
}

TEST( CropRegion, PillarTopIsTheSinglePrecisionSum )
{
    // 1e8 + 6 rounds up to 1e8 + 8 in single precision, so 1e8 + 8 lies on the top.
    const CropRegion crop = Make( 3, 0, 0, 1e8f, 1, 6 );
    // Neighbouring floats are 8 apart here. With the sum kept in double precision the top would be
    // 1e8 + 6 and this point would fall outside.
    const float onTop[3] = { 0, 0, 1e8f + 8.0f };
    const float above[3] = { 0, 0, 1e8f + 16.0f };
    EXPECT_TRUE( crop.isInside( onTop ) );
    EXPECT_FALSE( crop.isInside( above ) );
    EXPECT_EQ( crop.maxCorner()[2], 1e8f + 8.0f );
}

TEST( CropRegion, CopyKeepsEverything )
{
    CropRegion crop = Make( 2, 1, 2, 3, 2 );
    const CropRegion copy = crop;
    // Type and parameters of the original are both overwritten, so a copy sharing any state with
    // it would show up below.
    crop.setType( 0 );
    const float p[6] = { 0, 0, 0, 0, 0, 0 };
    crop.setParameters( p );
    EXPECT_EQ( copy.type(), 2 );
    EXPECT_EQ( copy.parameter( 3 ), 2.0f );
    ExpectCorners( copy, { 3, 4, 5 }, { -1, 0, 1 } );
}
