/*
 * Checks what a cell computes from an unstructured volume: interpolation, gradients, averages,
 * coordinate mappings and random draws. The usual path is to build a small volume, construct a
 * cell over it, bind a cell index (and optionally a component), set a local point, and then
 * compare the results with values worked out by hand. Order matters, because bind loads vertices
 * and scalars while setLocalPoint fixes the point at which later calls evaluate. A minimal
 * concrete cell exposes the base class's own behaviour, and the tetrahedral cell covers the rest.
 * Expected values that floats represent exactly are compared with EXPECT_EQ, the others with a
 * tolerance.
 */
#include "server/cell/CellBase.h"
#include "server/cell/TetrahedralCell.h"
#include "server/cell/Xorshift128.h"

#include "tests/server/cell/CellTestVolume.h"
#include "tests/server/ValueTypeCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace
{

using glim_test::MakeVolume;
using qiv::Vector3;

// 2^24. A float holds each integer up to this bound exactly, so an integer below it divided by
// Two24 is exact and can be compared with EXPECT_EQ.
const float Two24 = 16777216.0f;

// A kind that keeps the base's randomSampling, volume, globalToLocal and localToGlobal: the linear
// tetrahedron's shape functions with node 3 at the origin.
template <typename T>
class PlainCell : public glim::CellBase<T>
{
public:
    // The functions are evaluated here because a virtual call made inside the base constructor
    // would not reach this class's overrides.
    explicit PlainCell( const glim::UnstructuredVolumeObject* v ): glim::CellBase<T>( v, 4 )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }
    void updateInterpolationFunctions( const Vector3<float>& p ) override
    {
        // The four weights sum to 1, which makes a constant field interpolate to itself. At (0.1,
        // 0.2, 0.3) they are 0.1, 0.2, 0.3 and 0.4.
        float* n = this->m_interpolation_functions;
        n[0] = p.x();
        n[1] = p.y();
        n[2] = p.z();
        n[3] = ( ( 1.0f - p.x() ) - p.y() ) - p.z();
    }
    void updateDifferentialFunctions( const Vector3<float>& ) override
    {
        // Three blocks of four: the derivatives by x for nodes 0 to 3, then by y, then by z. Each
        // block sums to 0, so a constant field has no gradient. The functions are linear, hence
        // the unused point.
        const float d[12] = { 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1, -1 };
        for ( int i = 0; i < 12; ++i ) this->m_differential_functions[i] = d[i];
    }
    // At this point all four functions equal 0.25, so the scalar there is the plain mean of the
    // node values.
    void setReferencePoint() override { this->setLocalPoint( Vector3<float>( 0.25f, 0.25f, 0.25f ) ); }
};

// Coordinates are x, y, z per node. Node 3 is the origin and nodes 0 to 2 sit on the axes, so
// local and global coordinates coincide.
const std::vector<float> UnitTet = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };

TEST( Xorshift128Test, PublishedSequence )
{
    glim::Xorshift128 g;
    EXPECT_EQ( 3701687786u, g.next() );
    EXPECT_EQ( 458299110u, g.next() );
    EXPECT_EQ( 2500872618u, g.next() );
    // A second generator is needed because g has already advanced. The uniform value drops the low
    // 8 bits of the draw: 3701687786 / 256 gives 14459717, which is then divided by 2^24.
    glim::Xorshift128 h;
    EXPECT_EQ( 14459717.0f / Two24, h.uniform() );
    EXPECT_EQ( 1790230.0f / Two24, h.uniform() );
    EXPECT_EQ( 9769033.0f / Two24, h.uniform() );
    EXPECT_EQ( 0.0f, glim::Xorshift128::ToUniform( 0u ) );
    // Converting all 32 bits to float would round up to 2^32 and give 1.0. Keeping 24 bits caps
    // the result just below 1.
    EXPECT_EQ( 16777215.0f / Two24, glim::Xorshift128::ToUniform( 0xFFFFFFFFu ) );
    EXPECT_LT( glim::Xorshift128::ToUniform( 0xFFFFFFFFu ), 1.0f );
}

TEST( CellBaseTest, EachValueTypeHasItsOwnGenerator )
{
    glim_test::FreshGenerator<float> fresh_float;
    glim_test::FreshGenerator<double> fresh_double;
    glim::UnstructuredVolumeObject vf;
    glim::UnstructuredVolumeObject vd;
    MakeVolume<float>( vf, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    MakeVolume<double>( vd, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cf( &vf );
    glim::TetrahedralCell<double> cd( &vd );
    cf.bind( 0 );
    cd.bind( 0 );
    // These draws advance the float generator only. With a generator shared between value types,
    // the double cell below would not start at the first three values of the sequence.
    for ( int i = 0; i < 5; ++i ) cf.randomSampling();
    float u[3];
    cd.drawUniforms( u, 3 );
    EXPECT_EQ( 14459717.0f / Two24, u[0] );
    EXPECT_EQ( 1790230.0f / Two24, u[1] );
    EXPECT_EQ( 9769033.0f / Two24, u[2] );
}

TEST( CellBaseTest, ConstructionAndAccessors )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 1, 2, 3, 4 } );
    PlainCell<float> cell( &v );
    EXPECT_STREQ( "glim::CellBase", cell.className() );
    EXPECT_EQ( 4u, cell.numberOfCellNodes() );
    EXPECT_EQ( &v, cell.referenceVolume() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.localPoint() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.globalPoint() );
    // The volume holds the values 1 to 4, so zeros here show that construction loads no cell data;
    // that waits for bind.
    for ( int i = 0; i < 4; ++i )
    {
        EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.vertices()[i] );
        EXPECT_EQ( 0.0f, cell.scalars()[i] );
    }
    // The local point starts at the origin, where node 3's function is 1 - 0 - 0 - 0 = 1.
    EXPECT_EQ( 1.0f, cell.interpolationFunctions()[3] );
}

TEST( CellBaseTest, AllocationFailureIsReportedAndThrown )
{
    // A node count whose arrays cannot exist: the constructor reports the first array and throws.
    struct HugeCell : public glim::CellBase<float>
    {
        // With 2^62 nodes even one byte per node exceeds available memory. The empty overrides
        // below only make the class concrete.
        explicit HugeCell( const glim::UnstructuredVolumeObject* v ): glim::CellBase<float>( v, uint64_t( 1 ) << 62 ) {}
        void updateInterpolationFunctions( const Vector3<float>& ) override {}
        void updateDifferentialFunctions( const Vector3<float>& ) override {}
        void setReferencePoint() override {}
    };
    glim::UnstructuredVolumeObject v;
    // Capture has to start before the constructor runs, since the message is written before the
    // exception leaves it.
    testing::internal::CaptureStderr();
    EXPECT_THROW( HugeCell cell( &v ), std::bad_alloc );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "QIV ERROR: Cannot allocate memory for 'm_vertices'" ) ) << err;
}

TEST( CellBaseTest, AveragedScalarByValueType )
{
    {
        glim::UnstructuredVolumeObject v;
        MakeVolume<int>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 1, 2, 3, 4 } );
        glim::TetrahedralCell<int> cell( &v );
        cell.bind( 0 );
        // The sum is 10, and an integer division by 4 would give 2 instead of 2.5.
        EXPECT_EQ( 2.5f, cell.averagedScalar() );
    }
    {
        glim::UnstructuredVolumeObject v;
        MakeVolume<unsigned char>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 255, 255, 255, 255 } );
        glim::TetrahedralCell<unsigned char> cell( &v );
        cell.bind( 0 );
        // The sum 1020 does not fit in an unsigned char, so adding in the value type would wrap.
        EXPECT_EQ( 255.0f, cell.averagedScalar() );
    }
    {
        const char minus_one = static_cast<char>( 0xFF );
        glim::UnstructuredVolumeObject v;
        MakeVolume<char>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 },
                          { minus_one, minus_one, minus_one, minus_one } );
        glim::TetrahedralCell<char> cell( &v );
        cell.bind( 0 );
        EXPECT_EQ( -1.0f, cell.averagedScalar() );
    }
    {
        // 64-bit unsigned values at and above 2^63 are read unsigned.
        const unsigned long long big = 9223372036854775808ull;
        glim::UnstructuredVolumeObject v;
        MakeVolume<unsigned long long>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { big, big, big, big } );
        glim::TetrahedralCell<unsigned long long> cell( &v );
        cell.bind( 0 );
        // 2^63 is a power of two and therefore exact in float. Adding the four values as 64-bit
        // integers would wrap to 0, and a signed read would turn the result negative.
        EXPECT_EQ( 9223372036854775808.0f, cell.averagedScalar() );
    }
}

TEST( CellBaseTest, BindReadsComponentMajorValuesAndKeepsThePoint )
{
    // Two cells over five nodes, two components: entries k x 5 + n.
    const std::vector<float> coords = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 2, 2 };
    const std::vector<float> values = { 0, 1, 2, 3, 4, 10, 11, 12, 13, 14 };
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3, 4, 1, 2, 3 }, values, 2 );
    ASSERT_TRUE( v.validate() );
    glim::TetrahedralCell<float> cell( &v );
    // Cell 1 connects nodes 4, 1, 2, 3. For component 1 its first scalar is entry 1 x 5 + 4, which
    // holds 14.
    cell.bind( 1, 1 );
    const float expect1[] = { 14, 11, 12, 13 };
    for ( int i = 0; i < 4; ++i ) EXPECT_EQ( expect1[i], cell.scalars()[i] );
    EXPECT_EQ( Vector3<float>( 2, 2, 2 ), cell.vertices()[0] );
    cell.bind( 1, 0 );
    const float expect0[] = { 4, 1, 2, 3 };
    for ( int i = 0; i < 4; ++i ) EXPECT_EQ( expect0[i], cell.scalars()[i] );

    // The local point survives a rebind: scalar interpolates the new values there.
    cell.bind( 0, 0 );
    // Here node 0's function is 1 and the others are 0, so scalar returns the bound cell's first
    // node value: 0, then 10, then 14 across the binds below.
    cell.setLocalPoint( Vector3<float>( 1, 0, 0 ) );
    EXPECT_EQ( 0.0f, cell.scalar() );
    cell.bind( 0, 1 );
    EXPECT_EQ( 10.0f, cell.scalar() );
    cell.bind( 1, 1 );
    EXPECT_EQ( 14.0f, cell.scalar() );
    EXPECT_EQ( Vector3<float>( 1, 0, 0 ), cell.localPoint() );
}

TEST( CellBaseTest, BaseMappingsAndNotImplementedReports )
{
    const std::vector<float> coords = { 3, 1, 0, 1, 4, 1, 1, 1, 5, 1, 1, 1 };
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3 }, { 1, 2, 3, 4 } );
    PlainCell<float> cell( &v );
    cell.bind( 0 );
    // The mapping uses the functions evaluated here. For x it gives 0.1 x 3 + 0.2 x 1 + 0.3 x 1 +
    // 0.4 x 1 = 1.2.
    cell.setLocalPoint( Vector3<float>( 0.1f, 0.2f, 0.3f ) );
    // The base localToGlobal ignores its argument.
    const Vector3<float> a = cell.localToGlobal( Vector3<float>( 0, 0, 0 ) );
    const Vector3<float> b = cell.localToGlobal( Vector3<float>( 9, 9, 9 ) );
    EXPECT_EQ( a, b );
    EXPECT_NEAR( 1.2f, a.x(), 1e-6 );
    EXPECT_NEAR( 1.6f, a.y(), 1e-6 );
    EXPECT_NEAR( 2.1f, a.z(), 1e-6 );

    // Newton: the image of the start point converges after one evaluation.
    cell.setLocalPoint( Vector3<float>( 0.25f, 0.25f, 0.25f ) );
    const Vector3<float> g = cell.localToGlobal( Vector3<float>() );
    EXPECT_EQ( Vector3<float>( 0.25f, 0.25f, 0.25f ), cell.globalToLocal( g ) );
    // And another point comes back through setGlobalPoint.
    cell.setLocalPoint( Vector3<float>( 0.6f, 0.1f, 0.2f ) );
    const Vector3<float> h = cell.localToGlobal( Vector3<float>() );
    // Moving the local point away first ensures that the checks below pass only if setGlobalPoint
    // recomputes it from h.
    cell.setLocalPoint( Vector3<float>( 0, 0, 0 ) );
    cell.setGlobalPoint( h );
    EXPECT_EQ( h, cell.globalPoint() );
    EXPECT_NEAR( 0.6f, cell.localPoint().x(), 1e-6 );
    EXPECT_NEAR( 0.1f, cell.localPoint().y(), 1e-6 );
    EXPECT_NEAR( 0.2f, cell.localPoint().z(), 1e-6 );

    testing::internal::CaptureStderr();
    // The base versions do not throw; they report to stderr and return zero.
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.randomSampling() );
    EXPECT_EQ( 0.0f, cell.volume() );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "QIV ERROR: 'randomSampling' is not implemented." ) );
    EXPECT_NE( std::string::npos, err.find( "QIV ERROR: 'volume' is not implemented." ) );
    // PlainCell's reference point weights each node by 0.25: (1 + 2 + 3 + 4) / 4 = 2.5.
    EXPECT_EQ( 2.5f, cell.scalarAtReferencePoint() );
}

TEST( CellBaseTest, GradientOfCoincidentNodesIsZero )
{
    glim::UnstructuredVolumeObject v;
    // With all nodes at one point the Jacobian is zero and has no inverse. The node values differ,
    // so the zero gradient must come from handling that case and not from a constant field.
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, { 0, 1, 2, 3 },
                       { 1, 5, 9, 2 } );
    glim::TetrahedralCell<float> cell( &v );
    cell.bind( 0 );
    cell.setLocalPoint( Vector3<float>( 0.2f, 0.2f, 0.2f ) );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), cell.gradient() );
}

// A linear field f = 2 + 3x - 2y + 5z on an oblique tetrahedron, for all ten value types: the values
// are whole numbers, so every type holds them exactly.
template <typename T>
class LinearFieldTest : public testing::Test
{
};

typedef valuetypes::All ValueTypes;
TYPED_TEST_SUITE( LinearFieldTest, ValueTypes );

TYPED_TEST( LinearFieldTest, InterpolatesAndDifferentiatesExactly )
{
    typedef TypeParam T;
    const std::vector<float> coords = { 2, 0, 0, 0, 3, 1, 1, 1, 4, 1, 0, 0 };
    std::vector<T> values;
    for ( int n = 0; n < 4; ++n )
    {
        const float* p = &coords[3 * n];
        // The nodes give 8, 1, 23 and 5. They are non-negative and below 128, so they fit the
        // unsigned types and the 8-bit ones too.
        values.push_back( static_cast<T>( 2.0f + 3.0f * p[0] - 2.0f * p[1] + 5.0f * p[2] ) );
    }
    glim::UnstructuredVolumeObject v;
    MakeVolume<T>( v, glim::VolumeObjectBase::Tetrahedra, coords, { 0, 1, 2, 3 }, values );
    glim::TetrahedralCell<T> cell( &v );
    cell.bind( 0 );
    // Two interior points and two corners: (0, 0, 0) is node 3 with value 5, and (0, 0, 1) is node
    // 2 with value 23.
    const Vector3<float> locals[] = { { 0.25f, 0.25f, 0.25f }, { 0.5f, 0.125f, 0.25f }, { 0, 0, 0 }, { 0, 0, 1 } };
    for ( const Vector3<float>& p : locals )
    {
        cell.setLocalPoint( p );
        const Vector3<float> x = cell.localToGlobal( p );
        EXPECT_NEAR( 2.0f + 3.0f * x.x() - 2.0f * x.y() + 5.0f * x.z(), cell.scalar(), 1e-5 );
        const Vector3<float> g = cell.gradient();
        EXPECT_NEAR( 3.0f, g.x(), 1e-5 );
        EXPECT_NEAR( -2.0f, g.y(), 1e-5 );
        EXPECT_NEAR( 5.0f, g.z(), 1e-5 );
    }
    float sum = 0.0f;
    for ( const T& s : values ) sum += static_cast<float>( s );
    // The functions all equal 1/4 at the reference point, so both results must match the mean, 37
    // / 4 = 9.25.
    EXPECT_NEAR( sum / 4.0f, cell.scalarAtReferencePoint(), 1e-5 );
    EXPECT_NEAR( sum / 4.0f, cell.averagedScalar(), 1e-5 );
}

TEST( CellBaseTest, DoubleValuesKeepPrecisionInTheProduct )
{
    // 0.1f x (1 + 2^-30): the product in double rounds once; a float value would lose the 2^-30.
    const double value = 1.0 + std::ldexp( 1.0, -30 );
    glim::UnstructuredVolumeObject v;
    // Only node 0 carries a value, which reduces the interpolation sum to the single product
    // checked below.
    MakeVolume<double>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { value, 0, 0, 0 } );
    glim::TetrahedralCell<double> cell( &v );
    cell.bind( 0 );
    cell.setLocalPoint( Vector3<float>( 0.1f, 0, 0 ) );
    EXPECT_EQ( static_cast<float>( static_cast<double>( 0.1f ) * value ), cell.scalar() );
}

} // namespace
