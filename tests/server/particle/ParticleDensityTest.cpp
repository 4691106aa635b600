/*
 * Checks, one stage at a time, the arithmetic that turns an opacity into a particle density. The
 * projection and modelview matrices come first, then the window projection built on them, then the
 * subpixel length l with k, alpha_max and rho_max, and then the density rule and the table made
 * with it. Cube supplies a shared volume and Calculate runs the parameter step for a square
 * window, so a test can vary level, step or window alone. Hand-derived lengths and ratios get a
 * tolerance, while results that must repeat the same float operations are compared exactly.
 */
#include "server/particle/CellByCellParticleGenerator.h"

#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using glim::CellByCellParticleGenerator;

namespace
{

// The external and object boxes [-1, 1]^3.
glim::UnstructuredVolumeObject& Cube()
{
    // Built on first use and shared between tests, so a test must leave it unchanged or later ones
    // would start from another box.
    static glim::UnstructuredVolumeObject v;
    static bool made = false;
    if ( !made )
    {
        particle_test::WorkedTetrahedron( v );
        made = true;
    }
    return v;
}

// k is the density per unit of -log(1 - alpha); from the opacity alpha_max upwards the density
// stays at rho_max.
struct Parameters
{
    float k;
    float alpha_max;
    float rho_max;
};

Parameters Calculate( const glim::ObjectBase& object, float level, float step, uint64_t window = 512 )
{
    qiv::Camera camera;
    camera.setWindowSize( window, window );
    Parameters p{ 0, 0, 0 };
    CellByCellParticleGenerator::CalculateDensityParameters( camera, object, level, step, &p.k, &p.alpha_max, &p.rho_max );
    return p;
}

} // namespace

TEST( ParticleDensity, ProjectionMatrixTerms )
{
    double p[16];
    CellByCellParticleGenerator::CalculateProjectionMatrix( p );
    // Pi / 8, half of a 45 degree field of view. Its bits are pinned because cos and sin are taken
    // in float here and the matrix entries are compared exactly.
    const float theta = 0.3926991f;
    uint32_t bits = 0;
    std::memcpy( &bits, &theta, sizeof( bits ) );
    EXPECT_EQ( bits, 0x3EC90FDBu );
    const double f = static_cast<double>( std::cos( theta ) / std::sin( theta ) );
    EXPECT_NEAR( f, 1.0 / std::tan( M_PI / 8 ), 1e-6 );
    // Column by column, the perspective matrix for near 1 and far 2000: -2001 / 1999 is about
    // -1.0010005 and -4000 / 1999 about -2.0010005. The trailing digits are those of floats
    // widened to double.
    const double expected[16] = { f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0010005235671997, -1, 0, 0, -2.00100040435791, 0 };
    for ( int i = 0; i < 16; ++i ) EXPECT_EQ( p[i], expected[i] ) << i;
}

TEST( ParticleDensity, ModelviewScalesTheLargestExtentToSix )
{
    glim::UnstructuredVolumeObject v;
    particle_test::MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 2, 3, 3, 2, 3, 1, 6, 3, 1, 2, 4 },
                                      { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    // Box [1, 3] x [2, 6] x [3, 4]: L = 4, s = 1.5, centre (2, 4, 3.5).
    double mv[16];
    CellByCellParticleGenerator::CalculateModelviewMatrix( v, mv );
    // The last column is minus s times the centre, with the viewing distance 12 also taken off z:
    // -1.5 * 3.5 - 12 = -17.25. All entries are exact in binary, so no tolerance is needed.
    const double expected[16] = { 1.5, 0, 0, 0, 0, 1.5, 0, 0, 0, 0, 1.5, 0, -3, -6, -5.25 - 12, 1 };
    for ( int i = 0; i < 16; ++i ) EXPECT_EQ( mv[i], expected[i] ) << i;
}

TEST( ParticleDensity, CentreProjectsToTheWindowCentreAndBack )
{
    double mv[16];
    double p[16];
    CellByCellParticleGenerator::CalculateModelviewMatrix( Cube(), mv );
    CellByCellParticleGenerator::CalculateProjectionMatrix( p );
    const int32_t viewport[4] = { 0, 0, 512, 512 };
    double wx = 0;
    double wy = 0;
    double wz = 0;
    CellByCellParticleGenerator::ProjectToWindow( 0, 0, 0, mv, p, viewport, &wx, &wy, &wz );
    // The box centre lies at (0, 0, -12) in eye space, on the view axis, hence at half the window.
    // Its clip z of about 10.011 over w = 12 gives 0.834, between the near and far planes.
    EXPECT_NEAR( wx, 256.0, 1e-9 );
    EXPECT_NEAR( wy, 256.0, 1e-9 );
    EXPECT_GT( wz, 0.0 );
    EXPECT_LT( wz, 1.0 );

    // The way back needs the window depth too, since a pixel alone fixes only a ray.
    const double points[3][3] = { { 0.5, -0.25, 0.75 }, { -1, -1, -1 }, { 1, 1, 1 } };
    for ( const auto& q : points )
    {
        CellByCellParticleGenerator::ProjectToWindow( q[0], q[1], q[2], mv, p, viewport, &wx, &wy, &wz );
        double o[3];
        CellByCellParticleGenerator::UnprojectFromWindow( wx, wy, wz, mv, p, viewport, &o[0], &o[1], &o[2] );
        for ( int i = 0; i < 3; ++i ) EXPECT_NEAR( o[i], q[i], 1e-5 );
    }
}

TEST( ParticleDensity, SubpixelLengthOfTheStandardCase )
{
    const Parameters p = Calculate( Cube(), 1.0f, 1.0f );
    // k = 1 / l^2 for step 1; l is one pixel at the centre's depth in object units.
    const double l = 1.0 / std::sqrt( static_cast<double>( p.k ) );
    EXPECT_NEAR( l, 0.006472, 5e-6 );
    // The view is 2 * 12 * tan(pi / 8) = 9.941 high at the centre's depth; over 512 pixels that is
    // 0.01942, and the modelview scale 6 / 2 = 3 brings it to 0.006472 in object units.
    EXPECT_NEAR( l, 2.0 * 12.0 * std::tan( M_PI / 8 ) / 512.0 / 3.0, 1e-7 );
    // A whole step is far longer than a subpixel: nothing is left transparent.
    EXPECT_EQ( p.alpha_max, 1.0f );
    // With alpha_max at 1, -log(1 - alpha_max) would be infinite, so the remaining transparency is
    // held near 0.02: 3.912 times a k of about 23870 gives roughly 93400.
    EXPECT_EQ( p.rho_max, -( std::log( 0.019999980926513672f ) * p.k ) );

    // The step enters k and alpha_max.
    const Parameters h = Calculate( Cube(), 1.0f, 0.001f );
    // k goes as 1 / step, and the exponent is step / l: 0.001 / 0.006472 = 0.1545, so alpha_max =
    // 1 - exp(-0.1545) = 0.1432.
    EXPECT_NEAR( h.k / p.k, 1000.0, 1e-2 );
    EXPECT_NEAR( h.alpha_max, 1.0 - std::exp( -0.001 / l ), 1e-5 );
    EXPECT_NEAR( h.alpha_max, 0.1432, 1e-3 );
}

TEST( ParticleDensity, DoublingTheLevelHalvesTheLength )
{
    const Parameters one = Calculate( Cube(), 1.0f, 1.0f );
    const Parameters two = Calculate( Cube(), 2.0f, 1.0f );
    // l goes as 1 / level and k as 1 / l^2, hence the factor 4.
    EXPECT_NEAR( two.k / one.k, 4.0, 1e-5 );
    EXPECT_NEAR( two.rho_max / one.rho_max, 4.0, 1e-5 );
}

TEST( ParticleDensity, DensityRule )
{
    const Parameters p = Calculate( Cube(), 1.0f, 1.0f );
    const auto density = [&]( float alpha ) {
        return CellByCellParticleGenerator::Density( alpha, p.k, p.alpha_max, p.rho_max );
    };
    EXPECT_EQ( density( 0.0f ), 0.0f );
    EXPECT_EQ( density( 0.5f ), -std::log( 0.5f ) * p.k );
    EXPECT_EQ( density( p.alpha_max ), p.rho_max );
    EXPECT_EQ( density( 1.0f ), p.rho_max );
    EXPECT_EQ( density( 2.0f ), p.rho_max );
    // Comparisons with NaN are false, so a rule that caps only when alpha >= alpha_max would let
    // the NaN through.
    EXPECT_EQ( density( std::numeric_limits<float>::quiet_NaN() ), p.rho_max );
    // rho_max is the density of the opacity 1 - c0.
    const float c0 = 0.019999980926513672f;
    uint32_t bits = 0;
    std::memcpy( &bits, &c0, sizeof( bits ) );
    // This is ten float steps below the float nearest to 0.02, so the two are not interchangeable
    // in exact comparisons.
    EXPECT_EQ( bits, 0x3CA3D700u );
    EXPECT_NEAR( -std::log( c0 ) * p.k, p.rho_max, p.rho_max * 1e-6 );
}

TEST( ParticleDensity, MaximumParticleDensityEqualsTheMaximumDensity )
{
    const float levels[] = { 1.0f, 3.0f };
    const float steps[] = { 1.0f, 0.25f };
    for ( float level : levels )
    {
        for ( float step : steps )
        {
            // A window other than the usual 512 shows that the size is read from the camera; both
            // calls must get the same one.
            const Parameters p = Calculate( Cube(), level, step, 640 );
            qiv::Camera camera;
            camera.setWindowSize( 640, 640 );
            EXPECT_EQ( CellByCellParticleGenerator::CalculateMaximumParticleDensity( camera, Cube(), level, step ), p.rho_max );
        }
    }
}

TEST( ParticleDensity, DensityMapFollowsTheOpacityTable )
{
    qiv::OpacityMap map( 256 );
    map.setRange( 0.0f, 1.0f );
    qiv::ValueArray<float> table( 256 );
    // Dividing by 255 makes the end entries exactly 0 and 1, which the checks on d[0] and d[255]
    // rely on.
    for ( int i = 0; i < 256; ++i ) table[i] = static_cast<float>( i ) / 255.0f;
    map.setTable( table );
    const qiv::Camera camera = particle_test::Camera512();
    const qiv::ValueArray<float> d = CellByCellParticleGenerator::CalculateDensityMap( camera, Cube(), 1.0f, 1.0f, map );
    ASSERT_EQ( d.size(), 256u );
    const Parameters p = Calculate( Cube(), 1.0f, 1.0f );
    for ( int i = 0; i < 256; ++i )
    {
        EXPECT_EQ( d[i], CellByCellParticleGenerator::Density( table[i], p.k, p.alpha_max, p.rho_max ) ) << i;
    }
    EXPECT_EQ( d[0], 0.0f );
    EXPECT_EQ( d[255], p.rho_max );
}

TEST( ParticleDensity, DegenerateInputsGiveNonFiniteParameters )
{
    glim::UnstructuredVolumeObject point;
    particle_test::MakeVolume<float>( point, glim::VolumeObjectBase::Tetrahedra, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
                                      { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    // A box of no extent gives the scale 6 / L no finite value, and a window of size 0 has no
    // pixels to divide the view by. The result is handed back as it is, so a caller has to test
    // for it.
    const Parameters cases[] = { Calculate( point, 1.0f, 1.0f ), Calculate( Cube(), 1.0f, 1.0f, 0 ) };
    for ( const Parameters& p : cases )
    {
        EXPECT_FALSE( std::isfinite( p.k ) );
        EXPECT_FALSE( std::isfinite( p.rho_max ) );
    }
    // A zero level makes the subpixel length infinite: no density at all.
    const Parameters zero = Calculate( Cube(), 0.0f, 1.0f );
    EXPECT_EQ( zero.k, 0.0f );
    EXPECT_EQ( zero.rho_max, 0.0f );
}

TEST( ParticleDensity, DensityMapThatCannotBeAllocatedIsEmpty )
{
    qiv::OpacityMap map( 2 );
    // At four bytes a float, 2^62 entries need 2^64 bytes, which wraps to 0 in 64 bits. The call
    // must still report failure and return an empty array.
    map.setResolution( uint64_t( 1 ) << 62 );
    const qiv::Camera camera = particle_test::Camera512();
    testing::internal::CaptureStderr();
    const qiv::ValueArray<float> d = CellByCellParticleGenerator::CalculateDensityMap( camera, Cube(), 1.0f, 1.0f, map );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( d.size(), 0u );
    EXPECT_NE( err.find( "Cannot allocate memory for a density map." ), std::string::npos ) << err;
}
