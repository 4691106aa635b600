/*
 * Checks the vector, matrix and transform types against tables of expected values, from single
 * operations up to the composed camera transform. Matrices are given row by row and multiply
 * column vectors, so a translation sits in the last column and the left factor of a product acts
 * last. Xform builds on this by keeping rotation and scaling readable beside the combined matrix,
 * and XformControl adds a saved transform to return to. Results that floating point represents
 * exactly are compared with equality, the rest within a tolerance. Each test builds its own
 * objects, so none depends on another.
 */
#include "core/numeric/LookAtMatrix.h"
#include "core/numeric/Matrix33.h"
#include "core/numeric/Matrix44.h"
#include "core/numeric/Vector3.h"
#include "core/numeric/Xform.h"
#include "core/numeric/XformControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

// Expected values below were computed independently in double precision (numpy).

namespace
{

// The tolerance is relative for large values and absolute below 1, so an expected 0 still has some
// room. With rel 1e-6, an expected 32.6875 allows about 3.3e-5 and an expected 0 allows 1e-6.
void ExpectNear( double expected, double actual, double rel, const std::string& what )
{
    const double tol = rel * std::max( 1.0, std::fabs( expected ) );
    EXPECT_NEAR( expected, actual, tol ) << what;
}

} // namespace

TEST( Vector3, NormalizeTable )
{
    struct Case
    {
        float in[3];
        float out[3];
    };
    // The first row has length 5, so 3 and 4 become 0.6 and 0.8. A zero vector must come back as
    // zeros, not as the NaN that dividing by its length would give.
    const Case cases[] = {
        { { 3, 0, 4 }, { 0.6f, 0.0f, 0.8f } },
        { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 0, -2, 0 }, { 0, -1, 0 } },
        { { 1, 1, 1 }, { 0.57735026918962573f, 0.57735026918962573f, 0.57735026918962573f } },
        { { 1e-30f, 0, 0 }, { 0, 0, 0 } }, // the square underflows in float: length 0, scale 0
    };
    for ( const Case& c : cases )
    {
        qiv::Vector3<float> v( c.in[0], c.in[1], c.in[2] );
        qiv::Vector3<float>& r = v.normalize();
        // Comparing addresses shows that normalize changes the vector in place and returns that
        // same object, so calls can be chained.
        EXPECT_EQ( &r, &v );
        for ( int i = 0; i < 3; ++i )
            EXPECT_FLOAT_EQ( c.out[i], v[i] ) << c.in[0] << " " << c.in[1] << " " << c.in[2] << " [" << i << "]";
    }
}

TEST( Vector3, NormalizeNaNLengthGivesZero )
{
    qiv::Vector3<float> v( std::numeric_limits<float>::quiet_NaN(), 1, 1 );
    v.normalize();
    // NaN length: scale 0, but NaN * 0 stays NaN in the first component.
    EXPECT_TRUE( std::isnan( v.x() ) );
    // The finite components are 1 * 0, which is exactly 0. The first needs isnan above because NaN
    // compares unequal even to itself.
    EXPECT_EQ( 0.0f, v.y() );
    EXPECT_EQ( 0.0f, v.z() );
}

TEST( Vector3, AccessArithmeticAndPrint )
{
    qiv::Vector3<float> v( 1, 2.5f, -3 );
    EXPECT_EQ( 1.0f, v.x() );
    EXPECT_EQ( 2.5f, v[1] );
    // The named accessor returns a writable reference to the same component that index 2 reads.
    v.z() = 7;
    EXPECT_EQ( 7.0f, v[2] );
    v[2] = -3;

    std::ostringstream os;
    os << v;
    EXPECT_EQ( "1 2.5 -3", os.str() );

    const qiv::Vector3<float> a( 1, 0, 0 ), b( 0, 1, 0 );
    // x cross y gives +z, which fixes the right-handed order of the operands; swapping them would
    // flip the sign.
    EXPECT_EQ( qiv::Vector3<float>( 0, 0, 1 ), a.cross( b ) );
    EXPECT_EQ( 0.0f, a.dot( b ) );
    EXPECT_EQ( qiv::Vector3<float>( 1, 1, 0 ), a + b );
    EXPECT_EQ( qiv::Vector3<float>( 2, -2, 0 ), 2.0f * ( a - b ) );
    EXPECT_EQ( qiv::Vector3<float>(), qiv::Vector3<float>( 0, 0, 0 ) );
}

TEST( Matrix33, InverseTable )
{
    struct Case
    {
        float m[9];
        double inv[9];
        double det;
    };
    // In the second row the determinant is 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = 1, so the
    // inverse consists of whole numbers. The fourth is a rotation, whose inverse is its transpose.
    const Case cases[] = {
        { { 2, 0, 0, 0, 4, 0, 0, 0, 0.5 }, { 0.5, 0, 0, 0, 0.25, 0, 0, 0, 2 }, 4 },
        { { 1, 2, 3, 0, 1, 4, 5, 6, 0 }, { -24, 18, 5, 20, -15, -4, -5, 4, 1 }, 1 },
        { { 0.5f, -1.25f, 2, 3, 0.75f, -1, -2, 4, 1.5f },
          { 0.15678776290630975, 0.3021032504780115, -0.0076481835564053595, -0.07648183556405354, 0.1453154875717017,
            0.1988527724665392, 0.4130019120458891, 0.015296367112810695, 0.12619502868068833 },
          32.6875 },
        { { 0, 1, 0, -1, 0, 0, 0, 0, 1 }, { 0, -1, 0, 1, 0, 0, 0, 0, 1 }, 1 },
        { { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, 1 },
    };
    int n = 0;
    for ( const Case& c : cases )
    {
        qiv::Matrix33<float> m( c.m );
        // No case expects -99, so a determinant that was never written shows up as a failure.
        float det = -99;
        qiv::Matrix33<float>& r = m.invert( &det );
        EXPECT_EQ( &r, &m );
        ExpectNear( c.det, det, 1e-6, "det case " + std::to_string( n ) );
        for ( int i = 0; i < 9; ++i ) ExpectNear( c.inv[i], m[i], 2e-6, "case " + std::to_string( n ) + " [" + std::to_string( i ) + "]" );
        ++n;
    }
}

TEST( Matrix33, SingularInverseIsNonFiniteAndDoesNotFail )
{
    // The second row is twice the first, so the determinant is -2 - 4 + 6 = 0, exact in float for
    // such small integers. No exception or error marks this: a caller has to look at the
    // determinant or at the elements.
    qiv::Matrix33<float> m( 1, 2, 3, 2, 4, 6, 0, 1, 1 );
    float det = -1;
    m.invert( &det );
    EXPECT_EQ( 0.0f, det );
    bool nonFinite = false;
    // One non-finite element is enough here; which elements become infinite or NaN is left open.
    for ( int i = 0; i < 9; ++i ) nonFinite = nonFinite || !std::isfinite( m[i] );
    EXPECT_TRUE( nonFinite );

    // Without the determinant pointer.
    qiv::Matrix33<float> id = qiv::Matrix33<float>::Identity();
    id.invert();
    EXPECT_EQ( qiv::Matrix33<float>::Identity(), id );
}

TEST( Matrix33, ProductLayoutAndVector )
{
    qiv::Matrix33<float> a( 1, 2, 3, 4, 5, 6, 7, 8, 10 );
    const qiv::Matrix33<float> b( 0.5f, 0, -1, 2, 1, 0, -3, 0.25f, 4 );
    const float expected[9] = { -4.5f, 2.75f, 11, -6, 6.5f, 20, -10.5f, 10.5f, 33 };
    // The left operand is overwritten with a * b, not b * a. Its first element is 1 * 0.5 + 2 * 2
    // + 3 * -3 = -4.5.
    a *= b;
    for ( int i = 0; i < 9; ++i ) EXPECT_EQ( expected[i], a[i] ) << i;
    // Row-major layout: row 1, column 2 is element 1 * 3 + 2 = 5.
    EXPECT_EQ( a[5], a( 1, 2 ) );

    // a *= a uses the operands as they were.
    qiv::Matrix33<float> s( 0, 1, 0, 0, 0, 1, 1, 0, 0 );
    // The last row of the product is the first row of the right operand, (0, 1, 0). Writing
    // results straight into s would already have replaced that row with (0, 0, 1).
    s *= s;
    EXPECT_EQ( qiv::Matrix33<float>( 0, 0, 1, 1, 0, 0, 0, 1, 0 ), s );

    const qiv::Matrix33<float> rz( 0, -1, 0, 1, 0, 0, 0, 0, 1 );
    EXPECT_EQ( qiv::Vector3<float>( -2, 1, 3 ), rz * qiv::Vector3<float>( 1, 2, 3 ) );
    EXPECT_EQ( qiv::Matrix33<float>( 0, 1, 0, -1, 0, 0, 0, 0, 1 ), rz.transposed() );
}

TEST( Matrix44, InverseTable )
{
    struct Case
    {
        double m[16];
        double inv[16];
    };
    // The first row is a pure translation by (3, -2, 5), undone by its negative. The zero in the
    // projection's last corner rules out a method that divides by that element without first
    // exchanging rows.
    const Case cases[] = {
        { { 1, 0, 0, 3, 0, 1, 0, -2, 0, 0, 1, 5, 0, 0, 0, 1 }, { 1, 0, 0, -3, 0, 1, 0, 2, 0, 0, 1, -5, 0, 0, 0, 1 } },
        { { 2, -1, 0, 1, 1, 3, 2, 0, 0, 1, 4, -1, 1, 0, 1, 2 },
          { 0.5476190476190476, 0.19047619047619047, -0.023809523809523808, -0.2857142857142857, -0.16666666666666666,
            0.3333333333333333, -0.16666666666666666, 0.0, -0.02380952380952382, -0.09523809523809522, 0.26190476190476186,
            0.14285714285714285, -0.2619047619047619, -0.04761904761904762, -0.11904761904761904, 0.5714285714285714 } },
        // A perspective projection: element (3,3) is 0.
        { { 1.3032253728412058, 0, 0, 0, 0, 1.3032253728412058, 0, 0, 0, 0, -1.0010005235671997, -2.00100040435791, 0, 0, -1, 0 },
          { 0.7673269879789604, 0, 0, 0, 0, 0.7673269879789604, 0, 0, 0, 0, 0, -0.9999999999999998, 0, 0, -0.4997500239490878,
            0.5002500356257574 } },
    };
    int n = 0;
    for ( const Case& c : cases )
    {
        qiv::Matrix44<double> m( c.m );
        qiv::Matrix44<double>& r = m.invert();
        EXPECT_EQ( &r, &m );
        for ( int i = 0; i < 16; ++i ) ExpectNear( c.inv[i], m[i], 1e-12, "case " + std::to_string( n ) + " [" + std::to_string( i ) + "]" );
        // Inverse times original is the identity.
        const qiv::Matrix44<double> p = m * qiv::Matrix44<double>( c.m );
        // In a flat 4x4 array the diagonal elements are 0, 5, 10 and 15, the multiples of 5.
        for ( int i = 0; i < 16; ++i ) EXPECT_NEAR( ( i % 5 == 0 ) ? 1.0 : 0.0, p[i], 1e-12 ) << n << " " << i;
        ++n;
    }
}

TEST( Matrix44, ProductAndWidening )
{
    double a[16];
    for ( int i = 0; i < 16; ++i ) a[i] = i + 1;
    qiv::Matrix44<double> m( a );
    // The first result is row (1, 2, 3, 4) times column (2, 0, 1, 0), which is 2 + 3 = 5.
    m *= qiv::Matrix44<double>( 2, 0, 0, 1, 0, 3, 0, -1, 1, 0, 1, 0, 0, 0, 0, 1 );
    const double expected[16] = { 5, 6, 3, 3, 17, 18, 7, 7, 29, 30, 11, 11, 41, 42, 15, 15 };
    for ( int i = 0; i < 16; ++i ) EXPECT_EQ( expected[i], m[i] ) << i;
    EXPECT_EQ( m[7], m( 1, 3 ) );

    const qiv::Matrix44<float> f = qiv::Matrix44<float>::Translation( 0.1f, 2, 3 );
    const qiv::Matrix44<double> d( f );
    // Widening keeps the rounded float value, so the expectation is 0.1f converted to double and
    // not the literal 0.1, which differs.
    EXPECT_EQ( static_cast<double>( 0.1f ), d( 0, 3 ) );
    EXPECT_EQ( qiv::Vector3<float>( 1.1f, 2, 3 ), f.transformPoint( qiv::Vector3<float>( 1, 0, 0 ) ) );
}

TEST( LookAtMatrix, Table )
{
    struct Case
    {
        float eye[3], up[3], target[3];
        double m[16];
    };
    // The upper three rows are the camera's right, up and backward axes, each ending in minus its
    // dot product with the eye. For the eye at (12, 0, 0), backward is (1, 0, 0), right is up
    // cross backward = (0, 0, -1), and the third row ends in -12. In the later rows the given up
    // is not perpendicular to the view, so the second axis differs from it.
    const Case cases[] = {
        { { 0, 0, 12 }, { 0, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -12, 0, 0, 0, 1 } },
        { { 12, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -12, 0, 0, 0, 1 } },
        { { 1, 2, 3 }, { 0, 0, 1 }, { -2, 0.5f, 1 },
          { -0.4472135954999579, 0.8944271909999159, 0.0, -1.3416407864998738, -0.45807866745109455, -0.22903933372554727,
            0.8588975014708023, -1.6605351695102177, 0.7682212795973759, 0.3841106397986879, 0.5121475197315839,
            -3.0728851183895034, 0, 0, 0, 1 } },
        { { 3, -4, 5 }, { 0.2f, 1, 0.1f }, { 1, 1, 1 },
          { 0.8269767696299569, -0.11026356928399425, -0.5513178464199713, -0.16539535392599136, 0.4766765502974867,
            0.6574848969620505, 0.5835178460538198, -1.7176792933133576, 0.29814239699997197, -0.7453559924999299,
            0.5962847939999439, -6.857275130999355, 0, 0, 0, 1 } },
    };
    int n = 0;
    for ( const Case& c : cases )
    {
        const qiv::Vector3<float> eye( c.eye ), up( c.up ), target( c.target );
        const qiv::Matrix44<float> m = qiv::LookAtMatrix( eye, up, target );
        for ( int i = 0; i < 16; ++i ) ExpectNear( c.m[i], m[i], 2e-6, "case " + std::to_string( n ) + " [" + std::to_string( i ) + "]" );
        // Whatever the orientation, the eye itself must land on the origin of view space.
        const qiv::Vector3<float> o = m.transformPoint( eye );
        for ( int i = 0; i < 3; ++i ) EXPECT_NEAR( 0.0f, o[i], 1e-5f ) << n;
        ++n;
    }
    // The fixed camera of particle generation is exact.
    const qiv::Matrix44<float> v = qiv::LookAtMatrix( { 0, 0, 12 }, { 0, 1, 0 }, { 0, 0, 0 } );
    EXPECT_EQ( qiv::Matrix44<float>( 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -12, 0, 0, 0, 1 ), v );
}

TEST( Xform, DefaultIsIdentity )
{
    const qiv::Xform x;
    EXPECT_STREQ( "qiv::Xform", x.className() );
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), x.matrix() );
    EXPECT_EQ( qiv::Matrix33<float>::Identity(), x.rotation() );
    EXPECT_EQ( qiv::Vector3<float>( 1, 1, 1 ), x.scaling() );

    const qiv::XformControl c;
    // Asking through a base reference shows that className is dispatched on the object's real
    // type.
    const qiv::Xform& base = c;
    EXPECT_STREQ( "qiv::XformControl", base.className() );
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), c.matrix() );
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), c.initialXform().matrix() );
    EXPECT_TRUE( c.flag() );
}

TEST( Xform, RotateTable )
{
    const qiv::Matrix33<float> identity = qiv::Matrix33<float>::Identity();
    const qiv::Matrix33<float> rz90( 0, -1, 0, 1, 0, 0, 0, 0, 1 );
    struct Case
    {
        const qiv::Matrix33<float>* r;
        float translation[3];
        float expectedTranslation[3];
    };
    // Rotation acts on the stored translation too: a quarter turn about z takes (1, 2, 3) to (-2,
    // 1, 3).
    const Case cases[] = {
        { &identity, { 1, 2, 3 }, { 1, 2, 3 } },
        { &rz90, { 1, 2, 3 }, { -2, 1, 3 } },
        { &rz90, { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for ( const Case& c : cases )
    {
        qiv::Xform x;
        // Scaling comes first because it also multiplies the translation column, which is still
        // zero here; afterwards it would change the translation the table starts from.
        x.scale( qiv::Vector3<float>( 2, 3, 4 ) );
        x.translate( qiv::Vector3<float>( c.translation ) );
        const qiv::Matrix44<float> before = x.matrix();
        x.rotate( *c.r );
        EXPECT_EQ( *c.r, x.rotation() );
        EXPECT_EQ( qiv::Vector3<float>( 2, 3, 4 ), x.scaling() );
        EXPECT_EQ( qiv::Vector3<float>( c.expectedTranslation ), x.translation() );
        const qiv::Matrix44<float> expected = qiv::Matrix44<float>( *c.r ) * before;
        // Rotating equals multiplying the whole matrix from the left, and the small whole numbers
        // let the comparison be exact.
        EXPECT_EQ( expected, x.matrix() );
        EXPECT_EQ( 1.0f, x( 3, 3 ) );
    }

    // Rotations compose: R applied after the stored rotation.
    qiv::Xform x;
    x.rotate( rz90 );
    x.rotate( rz90 );
    EXPECT_EQ( qiv::Matrix33<float>( -1, 0, 0, 0, -1, 0, 0, 0, 1 ), x.rotation() );
}

TEST( Xform, ComposeLikeTheCameraBlock )
{
    // identity, rotate, scale rows 0..2 (translation column included), then add the translation.
    qiv::Xform x;
    x.translate( { 5, 5, 5 } );
    // The reset has to drop the earlier translation. If it stayed, (5, 5, 5) would be rotated to
    // (-5, 5, 5), scaled to (-10, 15, 20) and end up as (-9, 17, 23) instead of (1, 2, 3).
    x.setIdentity();
    x.rotate( qiv::Matrix33<float>( 0, -1, 0, 1, 0, 0, 0, 0, 1 ) );
    x.scale( { 2, 3, 4 } );
    // Added after scaling, the translation stays as given; before it, the column would become (2,
    // 6, 12).
    x.translate( { 1, 2, 3 } );
    EXPECT_EQ( qiv::Matrix44<float>( 0, -2, 0, 1, 3, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1 ), x.matrix() );
    EXPECT_EQ( qiv::Vector3<float>( 2, 3, 4 ), x.scaling() );
    EXPECT_EQ( qiv::Matrix33<float>( 0, -1, 0, 1, 0, 0, 0, 0, 1 ), x.rotation() );
}

TEST( XformControl, InitialTransformStaysUntilSaved )
{
    qiv::XformControl c;
    c.translate( { 1, 2, 3 } );
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), c.initialXform().matrix() );
    // Saving copies the current state, so the following setIdentity clears the working matrix but
    // not the saved one, and resetXform can bring (1, 2, 3) back.
    c.saveXform();
    c.setIdentity();
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), c.matrix() );
    c.resetXform();
    EXPECT_EQ( qiv::Vector3<float>( 1, 2, 3 ), c.translation() );

    // Copies are independent.
    qiv::XformControl d( c );
    // Translations add up, so this moves d on from (1, 2, 3), while c must not follow.
    d.translate( { 1, 1, 1 } );
    EXPECT_EQ( qiv::Vector3<float>( 1, 2, 3 ), c.translation() );
    EXPECT_STREQ( "qiv::XformControl", d.className() );
}

TEST( Matrix44, SelfProductUsesOperandsAsTheyWere )
{
    // This matrix moves each row up by one, cyclically, so its square moves them by two. The last
    // row needs the original first row, (0, 1, 0, 0), which an in-place product would have
    // overwritten by then.
    qiv::Matrix44<float> m( 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0 );
    m *= m;
    EXPECT_EQ( qiv::Matrix44<float>( 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0 ), m );
}
