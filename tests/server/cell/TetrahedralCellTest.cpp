/*
 * Pins down the tetrahedral cell: its constant tables, the fold that turns three uniform numbers
 * into a point of the tetrahedron, the volume factor, the maps between local and global points,
 * the uniformity of sampled points and the gradient. A typical test builds a small volume,
 * constructs a cell on it, binds it, sets or draws a point and then reads the results. Where
 * results must match exactly they are compared for equality or bit by bit, elsewhere within a
 * tolerance. The gradient tests ask the same cell through its own method and through the base
 * class, and expect the two to agree.
 */
#include "server/cell/TetrahedralCell.h"

#include "tests/server/cell/CellTestVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using glim_test::MakeVolume;
using qiv::Vector3;

// Expected coordinates are written as whole numbers over 2^24, which floats hold exactly.
const float Two24 = 16777216.0f;

// Tells apart values that == treats as equal, such as 0 and -0. The copy through memcpy reads the
// bytes without breaking the aliasing rules.
uint32_t Bits( float f )
{
    uint32_t b;
    std::memcpy( &b, &f, sizeof( b ) );
    return b;
}

TEST( TetrahedralCellTest, ConstructionAndConstantTables )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, { 0, 1, 2, 3 },
                       { 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cell( &v );
    EXPECT_STREQ( "glim::TetrahedralCell", cell.className() );
    EXPECT_EQ( 4u, cell.numberOfCellNodes() );
    // Even before a bind or a set point the cell stands at the local origin, which is node 3, so
    // that node has the full weight.
    const float at_origin[] = { 0, 0, 0, 1 };
    // Three rows of four, the derivatives by each local coordinate at nodes 0 to 3. The last
    // function is 1 - s - t - u, hence the -1 that ends each row.
    const float table[] = { 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1, -1 };
    for ( int i = 0; i < 4; ++i ) EXPECT_EQ( at_origin[i], cell.interpolationFunctions()[i] );
    for ( int i = 0; i < 12; ++i ) EXPECT_EQ( table[i], cell.differentialFunctions()[i] );
    cell.setLocalPoint( Vector3<float>( 0.2f, 0.3f, 0.4f ) );
    EXPECT_EQ( 0.2f, cell.interpolationFunctions()[0] );
    EXPECT_EQ( 0.3f, cell.interpolationFunctions()[1] );
    EXPECT_EQ( 0.4f, cell.interpolationFunctions()[2] );
    // Float subtraction depends on its order, so the parentheses spell out the order that the
    // exact comparison relies on.
    EXPECT_EQ( ( ( 1.0f - 0.2f ) - 0.3f ) - 0.4f, cell.interpolationFunctions()[3] );
    for ( int i = 0; i < 12; ++i ) EXPECT_EQ( table[i], cell.differentialFunctions()[i] );
    cell.setReferencePoint();
    EXPECT_EQ( Vector3<float>( 0.25f, 0.25f, 0.25f ), cell.localPoint() );
}

TEST( TetrahedralCellTest, FoldCases )
{
    // The unit cube splits into four corner tetrahedra of volume 1/6 and a central one of 1/3. A
    // corner piece is carried over at full size and the central one shrinks to half its volume, so
    // every piece spreads evenly over the target. The last row has u1 + u3 - u2 above 1 and so
    // belongs to corner (1, 0, 1); 1 - u3 gives 16777216 - 9769033 = 7008183 over 2^24.
    const struct
    {
        float u1, u2, u3;
        Vector3<float> expect;
    } cases[] = {
        { 0.5f, 0.5f, 0.5f, { 0.25f, 0.25f, 0.25f } },  // central piece
        { 0.5f, 0.5f, 0.0f, { 0.5f, 0.5f, 0.0f } },     // sum exactly 1 stays
        { 0.75f, 0.5f, 0.25f, { 0.25f, 0.5f, 0.25f } }, // (u2 + u1) - u3 = 1
        { 0.1f, 0.2f, 0.3f, { 0.1f, 0.2f, 0.3f } },     // corner at the origin
        { 0.75f, 0.25f, 0.5f, { 0.5f, 0.25f, 0.25f } }, // corner (1, 0, 1): (1 - u3, 1 - u1, u2)
        { 0.25f, 0.5f, 0.75f, { 0.25f, 0.25f, 0.5f } }, // corner (0, 1, 1): (1 - u3, u1, 1 - u2)
        { 0.875f, 0.75f, 0.125f, { 0.125f, 0.25f, 0.125f } }, // corner (1, 1, 0): (1 - u1, 1 - u2, u3)
        { 14459717.0f / Two24, 1790230.0f / Two24, 9769033.0f / Two24,
          { 7008183.0f / Two24, 2317499.0f / Two24, 1790230.0f / Two24 } },
    };
    for ( const auto& c : cases )
    {
        EXPECT_EQ( c.expect, glim::TetrahedralCell<float>::FoldIntoTetrahedron( c.u1, c.u2, c.u3 ) )
            << c.u1 << " " << c.u2 << " " << c.u3;
    }
}

TEST( TetrahedralCellTest, FirstRandomPointFromThePublishedSeeds )
{
    glim_test::FreshGenerator<short> fresh;
    // Nodes placed so that the global point equals the local one.
    glim::UnstructuredVolumeObject v;
    MakeVolume<short>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, { 0, 1, 2, 3 },
                       { 0, 0, 0, 0 } );
    glim::TetrahedralCell<short> cell( &v );
    cell.bind( 0 );
    // The result of the last fold case: its three inputs are the first three numbers of a fresh
    // generator.
    const Vector3<float> local( 7008183.0f / Two24, 2317499.0f / Two24, 1790230.0f / Two24 );
    const Vector3<float> x = cell.randomSampling();
    EXPECT_EQ( local, cell.localPoint() );
    EXPECT_EQ( local, x );
    EXPECT_EQ( x, cell.globalPoint() );
    EXPECT_NEAR( 0.4177203f, local.x(), 1e-7 );
    EXPECT_EQ( local.x(), cell.interpolationFunctions()[0] );

    // The next draws continue the sequence: steps 4 to 6 of the generator.
    glim::Xorshift128 g;
    float u[6];
    for ( float& ui : u ) ui = g.uniform();
    EXPECT_EQ( glim::TetrahedralCell<short>::FoldIntoTetrahedron( u[3], u[4], u[5] ), cell.randomSampling() );
}

TEST( TetrahedralCellTest, VolumeUsesTheFactor0_166666InAnyNodeOrder )
{
    const std::vector<float> coords = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
    // The third order swaps two nodes, which flips the sign of the determinant; the expected
    // volume stays positive.
    const std::vector<unsigned int> orders[] = { { 0, 1, 2, 3 }, { 3, 2, 1, 0 }, { 1, 0, 2, 3 }, { 2, 3, 0, 1 } };
    for ( const auto& order : orders )
    {
        glim::UnstructuredVolumeObject v;
        MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, order, { 0, 0, 0, 0 } );
        glim::TetrahedralCell<float> cell( &v );
        cell.bind( 0 );
        // The nearest float to 1/6 has the bits 0x3E2AAAAB, so this tells the factor 0.166666 from
        // a true sixth.
        EXPECT_EQ( 0x3E2AAA7Eu, Bits( cell.volume() ) );
        EXPECT_EQ( 0.16666600108146667, static_cast<double>( cell.volume() ) );
    }
    // A box corner tetrahedron 2 x 3 x 4 and a flat one.
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, { 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 1, 1, 0 },
                       { 0, 1, 2, 3, 0, 1, 2, 4 }, { 0, 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cell( &v );
    cell.bind( 0 );
    EXPECT_EQ( 24.0f * 0.166666f, cell.volume() );
    cell.bind( 1 );
    // Nodes 0, 1, 2 and 4 all have z = 0, so the determinant is zero. The gradient below must then
    // be zero and not the NaN of a division by it.
    EXPECT_EQ( 0.0f, cell.volume() );
    cell.setLocalPoint( Vector3<float>( 0.25f, 0.25f, 0.25f ) );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.gradient() );
}

TEST( TetrahedralCellTest, LocalGlobalRoundTrips )
{
    const std::vector<float> cells[] = {
        { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
        { 2.5f, -1, 0.5f, 0.25f, 3, 1, -1, 0.5f, 4, 0.5f, 0.5f, -0.5f },
        { 100, 200, 300, 101, 200, 300, 100, 201.5f, 300, 100, 200, 302 },
    };
    const Vector3<float> locals[] = { { 0.25f, 0.25f, 0.25f }, { 0.1f, 0.7f, 0.1f }, { 0, 0, 0 }, { 1, 0, 0 }, { 0.3f, 0.3f, 0.4f } };
    for ( const auto& coords : cells )
    {
        glim::UnstructuredVolumeObject v;
        MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
        glim::TetrahedralCell<float> cell( &v );
        cell.bind( 0 );
        for ( int n = 0; n < 4; ++n )
        {
            // Node i sits at its local position.
            const Vector3<float> node_local( n == 0 ? 1.0f : 0.0f, n == 1 ? 1.0f : 0.0f, n == 2 ? 1.0f : 0.0f );
            EXPECT_EQ( cell.vertices()[n], cell.localToGlobal( node_local ) );
        }
        for ( const Vector3<float>& p : locals )
        {
            // A point that is none of those tested, so that a map that moved the cell would be
            // noticed.
            cell.setLocalPoint( Vector3<float>( 0.9f, 0.0f, 0.0f ) );
            const Vector3<float> before = cell.localPoint();
            const Vector3<float> x = cell.localToGlobal( p );
            EXPECT_EQ( before, cell.localPoint() ); // evaluates its argument only
            const Vector3<float> back = cell.globalToLocal( x );
            // Grows with the coordinate: near x = 100 it is 0.002, since differences of large
            // floats keep fewer digits.
            const float tol = 2e-5f * std::max( 1.0f, std::fabs( x.x() ) );
            EXPECT_NEAR( p.x(), back.x(), tol );
            EXPECT_NEAR( p.y(), back.y(), tol );
            EXPECT_NEAR( p.z(), back.z(), tol );
            cell.setGlobalPoint( x );
            EXPECT_EQ( x, cell.globalPoint() );
            EXPECT_EQ( back, cell.localPoint() );
            // The base's interpolated position agrees with the direct map.
            const Vector3<float> y = cell.glim::CellBase<float>::localToGlobal( Vector3<float>() );
            EXPECT_NEAR( x.x(), y.x(), 1e-4 );
            EXPECT_NEAR( x.y(), y.y(), 1e-4 );
            EXPECT_NEAR( x.z(), y.z(), 1e-4 );
        }
    }
}

// Random points must fill the tetrahedron uniformly: barycentric coordinates b_i (s, t, u and
// 1 - s - t - u) each have mean 1/4 and marginal density 3 (1 - b)^2; the point lies inside. The
// tolerances are a few standard errors, far below what a wrong fold (a missing corner, a central piece
// without the factor 1/2, a reflection into the wrong corner) would produce.
TEST( TetrahedralCellTest, RandomPointsAreUniform )
{
    glim_test::FreshGenerator<float> fresh;
    const std::vector<float> coords = { 3, 0, 0, 0, 2, 0, 0, 0, 5, 1, 1, 1 };
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cell( &v );
    cell.bind( 0 );

    const int samples = 400000;
    const int bins = 10;
    double mean[4] = { 0, 0, 0, 0 };
    std::vector<std::vector<int>> histogram( 4, std::vector<int>( bins, 0 ) );
    int largest[4] = { 0, 0, 0, 0 };
    for ( int i = 0; i < samples; ++i )
    {
        const Vector3<float> x = cell.randomSampling();
        const Vector3<float> p = cell.localPoint();
        ASSERT_GE( p.x(), 0.0f );
        ASSERT_GE( p.y(), 0.0f );
        ASSERT_GE( p.z(), 0.0f );
        ASSERT_LE( p.x() + p.y() + p.z(), 1.0f + 1e-6f );
        // The global point is the image of the local one.
        const Vector3<float> back = cell.globalToLocal( x );
        ASSERT_NEAR( p.x(), back.x(), 1e-4 );
        const double b[4] = { p.x(), p.y(), p.z(), 1.0 - p.x() - p.y() - p.z() };
        int arg = 0;
        for ( int k = 0; k < 4; ++k )
        {
            mean[k] += b[k];
            // A weight of exactly 1 would land in bin 10, and rounding can push the fourth one
            // just below 0, so both ends are clamped.
            const int bin = std::min( bins - 1, std::max( 0, static_cast<int>( b[k] * bins ) ) );
            ++histogram[k][bin];
            if ( b[k] > b[arg] ) arg = k;
        }
        ++largest[arg];
    }
    // About 0.0003 for 400000 samples, so a mean may miss 1/4 by about 0.0015.
    const double sd_mean = std::sqrt( 3.0 / 80.0 / samples ); // Beta(1, 3): variance 3/80
    for ( int k = 0; k < 4; ++k )
    {
        EXPECT_NEAR( 0.25, mean[k] / samples, 5 * sd_mean ) << "coordinate " << k;
        double chi2 = 0.0;
        for ( int j = 0; j < bins; ++j )
        {
            const double a = static_cast<double>( j ) / bins;
            const double c = static_cast<double>( j + 1 ) / bins;
            // The integral of 3 (1 - b)^2 over the bin, times the samples. The first bin expects
            // 400000 * (1 - 0.729) = 108400, the last 400000 * 0.001 = 400, still enough for a
            // chi-square sum.
            const double expect = samples * ( std::pow( 1.0 - a, 3 ) - std::pow( 1.0 - c, 3 ) );
            chi2 += ( histogram[k][j] - expect ) * ( histogram[k][j] - expect ) / expect;
        }
        // 9 degrees of freedom: 30 is beyond the 99.9 % point (27.9).
        EXPECT_LT( chi2, 30.0 ) << "coordinate " << k;
    }
    // The four corner regions (nearest to each node) hold a quarter each.
    double chi2 = 0.0;
    for ( int k = 0; k < 4; ++k )
    {
        const double expect = samples / 4.0;
        chi2 += ( largest[k] - expect ) * ( largest[k] - expect ) / expect;
    }
    EXPECT_LT( chi2, 16.3 ); // 3 degrees of freedom, 99.9 %
}

TEST( TetrahedralCellTest, ScalarAtReferencePointIsTheMean )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<double>( v, glim::VolumeObjectBase::Tetrahedra, { 2, 0, 0, 0, 3, 1, 1, 1, 4, 1, 0, 0 }, { 0, 1, 2, 3 },
                        { 1.5, -2.0, 7.25, 3.0 } );
    glim::TetrahedralCell<double> cell( &v );
    cell.bind( 0 );
    // At the reference point each function is 1/4: 9.75 / 4 = 2.4375.
    EXPECT_NEAR( ( 1.5 - 2.0 + 7.25 + 3.0 ) / 4.0, cell.scalarAtReferencePoint(), 1e-6 );
}

} // namespace

// The gradient is kept between points of a bound cell; a bind or replaced values give a fresh one, the
// same as the base's arithmetic gives.
TEST( TetrahedralCellTest, KeptGradientFollowsBindsAndReplacedValues )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra,
                       { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 2, 2 }, { 0, 1, 2, 3, 4, 1, 2, 3 },
                       { 1, 2, 3, 0, 5 } );
    glim::TetrahedralCell<float> cell( &v );
    // The qualified call bypasses the cell's own method and computes from the current state, so a
    // stale kept gradient would differ.
    const auto expect_fresh = [&]() {
        const Vector3<float> kept = cell.gradient();
        EXPECT_EQ( kept, cell.glim::CellBase<float>::gradient() );
        return kept;
    };
    cell.bind( 0 );
    const Vector3<float> first = expect_fresh();
    EXPECT_EQ( first, Vector3<float>( 1, 2, 3 ) );
    cell.setLocalPoint( Vector3<float>( 0.1f, 0.2f, 0.3f ) );
    EXPECT_EQ( first, expect_fresh() );
    // Node 4 at (2, 2, 2) with value 5 takes the place of node 0. The y and z parts stay 2 and 3,
    // and 2x + 4 + 6 = 5 makes the x part -2.5.
    cell.bind( 1 );
    EXPECT_NE( first, expect_fresh() );
    // Writing through this pointer changes the node values without a bind, so the gradient kept
    // from before must not be returned again.
    float* values = cell.writableScalars();
    for ( int i = 0; i < 4; ++i ) values[i] = 0.0f;
    EXPECT_EQ( expect_fresh(), Vector3<float>( 0, 0, 0 ) );
    cell.bind( 0 );
    // The two cells share nodes 1 to 3, so the first gradient can only come back if the zeros
    // stayed in the cell and did not reach the volume.
    EXPECT_EQ( first, expect_fresh() );
}

// The gradient with the constant derivatives put in leaves out only exact products: signed zeros,
// infinite and huge values come out as from the general sums, bit for bit (NaN as NaN).
template <typename T>
void ExpectGeneralGradient( const std::vector<float>& coords, const std::vector<T>& values )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<T>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3 }, values );
    glim::TetrahedralCell<T> cell( &v );
    cell.bind( 0 );
    const Vector3<float> kept = cell.gradient();
    const Vector3<float> general = cell.glim::template CellBase<T>::gradient();
    for ( int k = 0; k < 3; ++k )
    {
        // NaNs can differ in sign and payload, so they are only matched as NaNs; the bit
        // comparison below still tells 0 from -0.
        if ( std::isnan( general[k] ) ) EXPECT_TRUE( std::isnan( kept[k] ) ) << k;
        else EXPECT_EQ( Bits( general[k] ), Bits( kept[k] ) ) << k << ": " << general[k] << " " << kept[k];
    }
}

TEST( TetrahedralCellTest, GradientIsTheGeneralOneBitForBit )
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> unit = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
    const std::vector<float> skew = { 3.5f, -0.25f, 1, -0.0f, 2, 0.5f, 0.125f, 0, -1.75f, -0.0f, -0.0f, 0 };
    // Near the float limit, 3e38 minus -3e38 overflows to infinity; at the other end, 1e-45 rounds
    // to the smallest denormal.
    const std::vector<std::vector<float>> values = {
        { 1, 2, 3, 0 },          { -0.0f, -0.0f, -0.0f, -0.0f },   { -0.0f, -0.0f, -0.0f, 0 },
        { 0, -0.0f, 0, -0.0f },  { -0.0f, 0, -0.0f, 0 },           { 5, 5, 5, 5 },
        { inf, 1, 2, 3 },        { 1, -inf, 2, 3 },                { 1, 2, 3, inf },
        { nan, 1, 2, 3 },        { 3e38f, -3e38f, 3e38f, -3e38f }, { 1e-45f, -1e-45f, 0, -0.0f },
    };
    for ( const auto& c : { unit, skew } )
    {
        for ( const auto& s : values )
        {
            SCOPED_TRACE( s[0] );
            ExpectGeneralGradient<float>( c, s );
            ExpectGeneralGradient<double>( c, std::vector<double>( s.begin(), s.end() ) );
        }
        ExpectGeneralGradient<double>( c, { 1e300, -1e300, 0, 1 } );
        ExpectGeneralGradient<char>( c, { -3, 0, 127, -128 } );
        ExpectGeneralGradient<unsigned short>( c, { 0, 65535, 7, 0 } );
    }
    // Non-finite coordinates: the zero products of the general sums make NaNs of them too.
    std::vector<float> far = unit;
    // Index 1 is the y coordinate of node 0. Zero times infinity is NaN, so leaving out a zero
    // product could change the result here.
    far[1] = inf;
    ExpectGeneralGradient<float>( far, { 1, 2, 3, 4 } );
    far[1] = nan;
    ExpectGeneralGradient<float>( far, { 1, 2, 3, 4 } );
}
