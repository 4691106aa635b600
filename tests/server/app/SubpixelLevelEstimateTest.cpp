#include "server/app/SubpixelLevelEstimate.h"

#include "server/data/FilterInformationList.h"
#include "tests/server/app/CommandLineWords.h"
#include "tests/server/app/TetDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{

using app_test::TetDataSet;

class BoxList : public FilterInformationList
{
public:
    BoxList( float x, float y, float z )
    {
        setMinCoord( -1.0f, 2.0f, 5.0f );
        setMaxCoord( -1.0f + x, 2.0f + y, 5.0f + z );
    }
};

uint64_t Bits( double v )
{
    uint64_t b = 0;
    std::memcpy( &b, &v, sizeof( b ) );
    return b;
}

} // end of namespace

TEST( SamplingStep, IsATenthOfTheLargestSide )
{
    struct Case
    {
        float x, y, z, step;
    };
    const Case cases[] = {
        { 10, 40, 20, 4.0f },
        { 50, 40, 20, 5.0f },
        { 10, 4, 30, 3.0f },
        // 0.1 is applied in double precision: float(3 x 0.1) is not 3 x 0.1f.
        { 3, 1, 1, static_cast<float>( 3.0 * 0.1 ) },
        { 0, 0, 0, 0.0f },
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( c.step, computeSamplingStep( BoxList( c.x, c.y, c.z ) ) ) << c.x << " " << c.y << " " << c.z;
    }
}

TEST( SubpixelLevel, FollowsTheSquareRootOfLimitOverDensityVolume )
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int32_t limit;
        float q;
        uint64_t level;
    };
    const Case cases[] = {
        { 1000000, 10000.0f, 10 },
        { 1000000, 100.0f, 12 },    // 100 before the clamp
        { 1000000, 4000000.0f, 1 }, // 0.5 before the clamp
        { 625, 100.0f, 3 },         // 2.5 rounds up
        { 624, 100.0f, 2 },
        { 1000000, 1000000.0f, 1 },
        { 144, 1.0f, 12 },
        // Estimates without a value: no volume (0 / 0), a negative limit, nothing to divide by.
        { 1000000, nan, 1 },
        { -5, 100.0f, 1 },
        { 1000000, 0.0f, 1 },
        { 1000000, -3.0f, 1 },
        { 1000000, inf, 1 },
        { 0, 100.0f, 1 },
    };
    for ( const Case& c : cases ) EXPECT_EQ( c.level, SubpixelLevelOf( c.limit, c.q ) ) << c.limit << " / " << c.q;
}

class SubpixelLevelEstimateTest : public DataTestDirectory
{
};

// The volumes are measured once; every later estimate only recomputes the densities, with the very
// numbers a fresh measure gives, for any camera.
TEST_F( SubpixelLevelEstimateTest, KeptVolumesGiveTheLevelsOfAFreshMeasure )
{
    TetDataSet a;
    TetDataSet b;
    b.subvolumes = 2;
    b.edge = 0.3f;
    a.write( path( "" ), "a" );
    b.write( path( "" ), "b" );
    const std::string list_path = write( "set.gvl", "#GLIM GVI FILES\n" + path( "a.gvi" ) + "\n" + path( "b.gvi" ) + "\n" );
    FilterInformationList list;
    ASSERT_EQ( 2, list.load( list_path ) );
    ASSERT_EQ( 5, list.subvolumeCount() );

    app_test::ParsedArgument parsed( {} );
    Argument& argument = parsed.argument;
    argument.setSamplingStep( computeSamplingStep( list ) );

    SubpixelLevelEstimate kept;
    EXPECT_FALSE( kept.measured() );
    struct View
    {
        uint64_t width, height;
        int32_t limit;
    };
    const View views[] = { { 512, 512, 200000 }, { 512, 512, 60000 }, { 1024, 1024, 200000 }, { 100, 50, 200000 },
                           { 620, 620, 1000000 }, { 3, 7, 5000 }, { 2000, 1000, 20000 } };
    bool seen[13] = {};
    for ( const View& v : views )
    {
        qiv::Camera camera;
        camera.setWindowSize( v.width, v.height );
        argument.setParticleLimit( v.limit );
        const uint64_t level = kept.estimate( argument, list, camera );
        EXPECT_TRUE( kept.measured() );
        SubpixelLevelEstimate fresh;
        EXPECT_EQ( fresh.estimate( argument, list, camera ), level ) << v.width << "x" << v.height;
        EXPECT_EQ( Bits( fresh.lastSum() ), Bits( kept.lastSum() ) );
        EXPECT_EQ( Bits( fresh.lastTotal() ), Bits( kept.lastTotal() ) );
        ASSERT_LE( level, 12u );
        seen[level] = true;
    }
    // The views are not all clamped to one end.
    int levels = 0;
    for ( bool s : seen ) levels += s;
    EXPECT_GE( levels, 4 );
    EXPECT_NEAR( 3 * a.cellsPerSubvolume() * a.cellVolume() + 2 * b.cellsPerSubvolume() * b.cellVolume(),
                 kept.lastTotal(), 1e-5 );

    // Nothing is imported again: with the files gone the kept volumes still count, a fresh measure
    // finds none.
    qiv::Camera camera;
    argument.setParticleLimit( 200000 );
    const uint64_t before = kept.estimate( argument, list, camera );
    for ( int j = 0; j < 3; ++j ) std::filesystem::remove( TetDataSet::SplitName( path( "a" ), 0, j, 3 ) );
    for ( int j = 0; j < 2; ++j ) std::filesystem::remove( TetDataSet::SplitName( path( "b" ), 0, j, 2 ) );
    EXPECT_EQ( before, kept.estimate( argument, list, camera ) );
    SubpixelLevelEstimate fresh;
    EXPECT_EQ( 1u, fresh.estimate( argument, list, camera ) );
    EXPECT_EQ( 0.0, fresh.lastTotal() );
    // After a reset (a new load) the data set is measured again.
    kept.reset();
    EXPECT_EQ( 1u, kept.estimate( argument, list, camera ) );
}
