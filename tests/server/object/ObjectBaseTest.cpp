/*
 * Checks the state that geometry, volume and mapper objects share: object and external bounding
 * boxes, the centres and scaling derived from them, and the value range of a volume. Two small
 * subclasses make the abstract bases usable, and helpers fill a volume with typed values and its
 * counts. Ranges and boxes are not known until an update scans the data, and a flag tells a known
 * one from a default. The mapper tests then follow these results into transfer function ranges and
 * the boxes of an output object.
 */
#include "server/object/GeometryObjectBase.h"
#include "server/object/MapperBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/object/VolumeObjectBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using qiv::Vector3;

// Overrides just the geometry type, so the behaviour seen through it is that of the base class,
// including the class name.
class TestGeometry : public glim::GeometryObjectBase
{
public:
    GeometryType geometryType() const override { return Point; }
};

// Execution yields no object; the tests call the range and box helpers of the base directly.
class TestMapper : public glim::MapperBase
{
public:
    explicit TestMapper( const glim::TransferFunction& tf ): glim::MapperBase( tf ) {}
    glim::PointObject* exec( const glim::ObjectBase& ) override { return nullptr; }
};

// The element type chosen here decides how the volume later reads the buffer, so callers name it
// explicitly instead of leaving it to the literals.
template <typename T>
qiv::AnyValueArray MakeValues( const std::vector<T>& v )
{
    qiv::AnyValueArray a;
    T* p = static_cast<T*>( a.allocate<T>( v.size() ) );
    for ( size_t i = 0; i < v.size(); ++i ) p[i] = v[i];
    return a;
}

TEST( ObjectBaseTest, NewObjectHasDefaultBoxes )
{
    TestGeometry g;
    EXPECT_STREQ( "glim::GeometryObjectBase", g.className() );
    EXPECT_EQ( "unknown", g.name() );
    EXPECT_EQ( glim::ObjectBase::Geometry, g.objectType() );
    EXPECT_EQ( Vector3<float>( -3, -3, -3 ), g.minObjectCoord() );
    EXPECT_EQ( Vector3<float>( 3, 3, 3 ), g.maxObjectCoord() );
    EXPECT_EQ( Vector3<float>( -3, -3, -3 ), g.minExternalCoord() );
    EXPECT_EQ( Vector3<float>( 3, 3, 3 ), g.maxExternalCoord() );
    // The boxes hold -3 to 3 from the start, so their values cannot tell whether they were ever
    // set; these flags can.
    EXPECT_FALSE( g.hasMinMaxObjectCoords() );
    EXPECT_FALSE( g.hasMinMaxExternalCoords() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), g.objectCenter() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), g.externalCenter() );
    // Scaling starts at 0 and is not derived from the default boxes, whose equal sizes would give
    // 1.
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), g.normalizeScaling() );
    EXPECT_EQ( 0u, g.numberOfVertices() );
}

TEST( ObjectBaseTest, NormalizeParameters )
{
    struct Case
    {
        Vector3<float> omin, omax, emin, emax, ocenter, ecenter, scaling;
    };
    // Centres are midpoints, and scaling is external size over object size per axis: the second
    // row gives 2 / 1, 2 / 2 and 2 / 4. A flat object axis would divide by 0, so it borrows the
    // larger ratio of the other two.
    const Case cases[] = {
        // Flat z takes the larger of the other two ratios.
        { { 0, 0, 0 }, { 2, 2, 0 }, { 0, 0, 0 }, { 4, 4, 4 }, { 1, 1, 0 }, { 2, 2, 2 }, { 2, 2, 2 } },
        { { 0, 0, 0 }, { 1, 2, 4 }, { 0, 0, 0 }, { 2, 2, 2 }, { 0.5f, 1, 2 }, { 1, 1, 1 }, { 2, 1, 0.5f } },
        // Flat x: r_y = 3 beats r_z = 1.
        { { 0, 0, 0 }, { 0, 1, 2 }, { 0, 0, 0 }, { 5, 3, 2 }, { 0, 0.5f, 1 }, { 2.5f, 1.5f, 1 }, { 3, 3, 1 } },
        // Flat y: r_x = 1 loses to r_z = 4.
        { { 0, 0, 0 }, { 1, 0, 1 }, { 0, 0, 0 }, { 1, 1, 4 }, { 0.5f, 0, 0.5f }, { 0.5f, 0.5f, 2 }, { 1, 4, 4 } },
    };
    for ( const Case& c : cases )
    {
        TestGeometry g;
        g.setMinMaxObjectCoords( c.omin, c.omax );
        g.setMinMaxExternalCoords( c.emin, c.emax );
        EXPECT_TRUE( g.hasMinMaxObjectCoords() );
        EXPECT_TRUE( g.hasMinMaxExternalCoords() );
        EXPECT_EQ( c.ocenter, g.objectCenter() );
        EXPECT_EQ( c.ecenter, g.externalCenter() );
        EXPECT_EQ( c.scaling, g.normalizeScaling() );
    }
}

TEST( GeometryObjectBaseTest, UpdateMinMaxCoordsKeepsAnExternalBox )
{
    TestGeometry g;
    // Coordinates are stored vertex by vertex: (1, 5, -2), (-1, 6, 0) and (3, 4, 2). The minimum
    // (-1, 4, -2) therefore mixes components of different vertices.
    const float xyz[] = { 1, 5, -2, -1, 6, 0, 3, 4, 2 };
    g.setCoords( qiv::ValueArray<float>( xyz, 9 ) );
    EXPECT_EQ( 3u, g.numberOfVertices() );
    g.updateMinMaxCoords();
    EXPECT_EQ( Vector3<float>( -1, 4, -2 ), g.minObjectCoord() );
    EXPECT_EQ( Vector3<float>( 3, 6, 2 ), g.maxObjectCoord() );
    // No external box was given, so the update uses the object box for it too.
    EXPECT_EQ( g.minObjectCoord(), g.minExternalCoord() );
    EXPECT_EQ( g.maxObjectCoord(), g.maxExternalCoord() );

    TestGeometry h;
    // Setting the external box beforehand marks it as known, and the later update then changes the
    // object box alone.
    h.setMinMaxExternalCoords( Vector3<float>( -10, -10, -10 ), Vector3<float>( 10, 10, 10 ) );
    h.setCoords( qiv::ValueArray<float>( xyz, 9 ) );
    h.updateMinMaxCoords();
    EXPECT_EQ( Vector3<float>( -1, 4, -2 ), h.minObjectCoord() );
    EXPECT_EQ( Vector3<float>( -10, -10, -10 ), h.minExternalCoord() );
    EXPECT_EQ( Vector3<float>( 10, 10, 10 ), h.maxExternalCoord() );

    // Without vertices nothing is read and the boxes stay.
    TestGeometry e;
    e.updateMinMaxCoords();
    EXPECT_FALSE( e.hasMinMaxObjectCoords() );
    EXPECT_EQ( Vector3<float>( 3, 3, 3 ), e.maxObjectCoord() );
}

TEST( GeometryObjectBaseTest, SettersShareAndClearReleases )
{
    TestGeometry g;
    qiv::ValueArray<float> coords( 6 );
    g.setCoords( coords );
    // Equal addresses show that the array is shared, not copied, so a write through one handle
    // would be seen through the other.
    EXPECT_EQ( coords.data(), g.coords().data() );
    EXPECT_EQ( 2u, coords.useCount() );
    // Clearing gives up the object's hold on the array; the caller's handle stays valid and
    // becomes the sole one.
    g.clear();
    EXPECT_EQ( 0u, g.coords().size() );
    EXPECT_EQ( 1u, coords.useCount() );
}

// Volume whose node count is set directly: the value range reads veclen x nodes entries.
void SetCounts( glim::UnstructuredVolumeObject& v, uint64_t veclen, uint64_t nnodes )
{
    v.setVeclen( veclen );
    v.setNumberOfNodes( nnodes );
}

TEST( VolumeObjectBaseTest, ValueRangeScalarAndComponentMajorVectors )
{
    struct Case
    {
        uint64_t veclen;
        uint64_t nnodes;
        std::vector<float> values;
        double min, max;
    };
    // Vectors are measured by length, with all first components stored before all second ones. The
    // third row tells this layout apart: read node by node it would give the lengths of (1, 2, 3)
    // and (4, 5, 6), the roots of 14 and 77. The second row gives 1 and 5 either way.
    const Case cases[] = {
        { 1, 3, { 5, -2, 7 }, -2, 7 },
        // Component-major: node 0 is (3, 4, 0), node 1 is (0, 0, 1).
        { 3, 2, { 3, 0, 4, 0, 0, 1 }, 1, 5 },
        // Node 0 = (1, 3, 5), node 1 = (2, 4, 6).
        { 3, 2, { 1, 2, 3, 4, 5, 6 }, std::sqrt( 35.0 ), std::sqrt( 56.0 ) },
        // All-zero vectors: the maximum never leaves its start value.
        { 2, 2, { 0, 0, 0, 0 }, 0, std::sqrt( std::numeric_limits<double>::min() ) },
    };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject v;
        SetCounts( v, c.veclen, c.nnodes );
        v.setValues( MakeValues<float>( c.values ) );
        // Storing values does not scan them; the range stays unknown until the update below.
        EXPECT_FALSE( v.hasMinMaxValues() );
        v.updateMinMaxValues();
        EXPECT_TRUE( v.hasMinMaxValues() );
        EXPECT_DOUBLE_EQ( c.min, v.minValue() );
        EXPECT_DOUBLE_EQ( c.max, v.maxValue() );
    }
    // Pins the odd maximum of all-zero vectors to a number: the root of the smallest normal
    // double, tiny but not 0.
    EXPECT_DOUBLE_EQ( 1.4916681462400413e-154, std::sqrt( std::numeric_limits<double>::min() ) );
}

TEST( VolumeObjectBaseTest, ValueRangeByElementType )
{
    {
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 1, 3 );
        // A minimum of -100 relies on plain char being signed on the platform.
        v.setValues( MakeValues<char>( { 10, -100, 20 } ) );
        v.updateMinMaxValues();
        EXPECT_EQ( -100.0, v.minValue() );
        EXPECT_EQ( 20.0, v.maxValue() );
    }
    {
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 1, 2 );
        // The largest 64-bit value read as signed would be -1 and become the minimum. As a double
        // it rounds to 2 to the power of 64, and the expected literal rounds the same way.
        v.setValues( MakeValues<unsigned long long>( { 18446744073709551615ull, 3 } ) );
        v.updateMinMaxValues();
        EXPECT_EQ( 3.0, v.minValue() );
        EXPECT_EQ( 18446744073709551615.0, v.maxValue() );
    }
    {
        // Squares beyond 32 bits stay true squares.
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 2, 1 );
        // 100000 squared is 10000000000, beyond what 32 bits hold, so the squares must be formed
        // in a wider type.
        v.setValues( MakeValues<int>( { 100000, 0 } ) );
        v.updateMinMaxValues();
        EXPECT_DOUBLE_EQ( 100000.0, v.maxValue() );
    }
    {
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 2, 2 );
        // The nodes are (3, 4) and (0, 1), with lengths 5 and 1; a node-by-node reading would give
        // 3 and the root of 17.
        v.setValues( MakeValues<short>( { 3, 0, 4, 1 } ) );
        v.updateMinMaxValues();
        EXPECT_DOUBLE_EQ( 1.0, v.minValue() );
        EXPECT_DOUBLE_EQ( 5.0, v.maxValue() );
    }
    {
        // Only the first veclen x nodes entries count.
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 1, 2 );
        // One component times two nodes makes two entries, so the trailing 100 is left out of the
        // range.
        v.setValues( MakeValues<double>( { 1.5, 2.5, 100.0 } ) );
        v.updateMinMaxValues();
        EXPECT_EQ( 2.5, v.maxValue() );
    }
}

TEST( VolumeObjectBaseTest, ValueRangeNeverReadsPastTheValues )
{
    // No values, or fewer than the counts say: the range and its flag stay unchanged.
    glim::UnstructuredVolumeObject empty;
        SetCounts( empty, 1, 0 );
    empty.setValues( MakeValues<float>( {} ) );
    empty.updateMinMaxValues();
    EXPECT_FALSE( empty.hasMinMaxValues() );

    glim::UnstructuredVolumeObject untyped;
        SetCounts( untyped, 1, 3 );
    // No value array was ever set here, so there is no element type to choose a reading by; the
    // update has to cope with that too.
    untyped.updateMinMaxValues();
    EXPECT_FALSE( untyped.hasMinMaxValues() );

    glim::UnstructuredVolumeObject shorter;
        SetCounts( shorter, 2, 3 );
    // Two components times three nodes call for 6 entries and just 3 exist. This mismatch is
    // reported on stderr, so the capture must start before the update.
    shorter.setValues( MakeValues<float>( { 1, 2, 3 } ) );
    testing::internal::CaptureStderr();
    shorter.updateMinMaxValues();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE( shorter.hasMinMaxValues() );
    EXPECT_NE( std::string::npos, err.find( "QIV ERROR" ) );
}

TEST( VolumeObjectBaseTest, DownCastAndCoordinateSynthesis )
{
    glim::UnstructuredVolumeObject volume;
    TestGeometry geometry;
    EXPECT_EQ( &volume, glim::VolumeObjectBase::DownCast( static_cast<glim::ObjectBase*>( &volume ) ) );
    testing::internal::CaptureStderr();
    // An object of another kind gives a null pointer and a message on stderr, not an exception, so
    // callers have to test the result.
    EXPECT_EQ( nullptr, glim::VolumeObjectBase::DownCast( static_cast<glim::ObjectBase*>( &geometry ) ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "Input object is not a volume object." ) );

    EXPECT_EQ( nullptr, volume.coordinateSynthesis() );
    CoordinateSynthesis record( 3, "X*2", "", "" );
    // The volume keeps its own copy: the address differs, and changing the record afterwards does
    // not reach it. A caller may therefore pass a local object.
    volume.setCoordinateSynthesis( &record );
    ASSERT_NE( nullptr, volume.coordinateSynthesis() );
    EXPECT_NE( &record, volume.coordinateSynthesis() );
    EXPECT_EQ( "X*2", volume.coordinateSynthesis()->xExpression() );
    EXPECT_EQ( 3, volume.coordinateSynthesis()->timeStep() );
    record.setXExpression( "Y" );
    EXPECT_EQ( "X*2", volume.coordinateSynthesis()->xExpression() );
    // Passing null is the way to remove the stored record.
    volume.setCoordinateSynthesis( nullptr );
    EXPECT_EQ( nullptr, volume.coordinateSynthesis() );
}

TEST( CoordinateSynthesisTest, ConstructAssignCopy )
{
    const CoordinateSynthesis a( 3, "X*2", "", "z" );
    EXPECT_EQ( "X*2", a.xExpression() );
    EXPECT_EQ( "", a.yExpression() );
    EXPECT_EQ( "z", a.zExpression() );
    EXPECT_EQ( 3, a.timeStep() );
    // The time step may come first or last; the type of the first argument picks the constructor.
    const CoordinateSynthesis b( "x", "y", "", 7 );
    EXPECT_EQ( "x", b.xExpression() );
    EXPECT_EQ( 7, b.timeStep() );

    CoordinateSynthesis c( b );
    // Assignment replaces all three expressions and the time step, empty strings included, and
    // leaves the object that was first copied unchanged.
    c = a;
    EXPECT_EQ( "X*2", c.xExpression() );
    EXPECT_EQ( "", c.yExpression() );
    EXPECT_EQ( "z", c.zExpression() );
    EXPECT_EQ( 3, c.timeStep() );
    EXPECT_EQ( "x", b.xExpression() );
    CoordinateSynthesis& self = c;
    // Source and target are the same object, so an assignment that cleared its target first would
    // lose the strings.
    c = self;
    EXPECT_EQ( "X*2", c.xExpression() );
}

TEST( MapperBaseTest, SetRangeByElementType )
{
    struct Case
    {
        float cmin, cmax, omin, omax;
        int type; // 0 char, 1 unsigned char, 2 float
        float expect_min, expect_max;
    };
    // If either map has equal ends, both maps get a new range, as in the second row, where a
    // usable colour range of 0 to 1 still becomes 0 to 255. The 8-bit types take the full span of
    // the type, not the data's 1 to 3; float takes the scanned range, -2 to 7.
    const Case cases[] = {
        { 0, 0, 0, 1, 0, -128, 127 }, // colour range empty
        { 0, 1, 5, 5, 1, 0, 255 },    // opacity range empty
        { 0, 0, 0, 0, 2, -2, 7 },     // other types take the volume's range
        { 0, 1, 2, 3, 2, 0, 1 },      // both usable: unchanged (colour shown)
    };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject v;
        SetCounts( v, 1, 3 );
        if ( c.type == 0 ) v.setValues( MakeValues<char>( { 1, 2, 3 } ) );
        if ( c.type == 1 ) v.setValues( MakeValues<unsigned char>( { 1, 2, 3 } ) );
        if ( c.type == 2 ) v.setValues( MakeValues<float>( { 5, -2, 7 } ) );
        glim::TransferFunction tf;
        tf.colorMap().setRange( c.cmin, c.cmax );
        tf.opacityMap().setRange( c.omin, c.omax );
        TestMapper mapper( tf );
        mapper.setVolume( &v );
        mapper.set_range( v );
        // The test never asks for the value range itself; the mapper calls above have it worked
        // out, also in the row where the maps stay as they are.
        EXPECT_TRUE( v.hasMinMaxValues() );
        EXPECT_EQ( c.expect_min, mapper.transferFunction().colorMap().minValue() );
        EXPECT_EQ( c.expect_max, mapper.transferFunction().colorMap().maxValue() );
        // The last row alone takes the other branch: float values with both ranges usable, where
        // the opacity range must remain 2 to 3.
        if ( c.type != 2 || c.cmin == c.cmax )
        {
            EXPECT_EQ( c.expect_min, mapper.transferFunction().opacityMap().minValue() );
            EXPECT_EQ( c.expect_max, mapper.transferFunction().opacityMap().maxValue() );
        }
        else
        {
            EXPECT_EQ( c.omin, mapper.transferFunction().opacityMap().minValue() );
        }
        // The argument's maps are not touched.
        EXPECT_EQ( c.cmin, tf.colorMap().minValue() );
    }
}

TEST( MapperBaseTest, SetMinMaxCoordsCopiesTheVolumeBoxes )
{
    glim::UnstructuredVolumeObject v;
    const float xyz[] = { 0, 0, 0, 1, 2, 3 };
    v.setCoords( qiv::ValueArray<float>( xyz, 6 ) );
    v.setNumberOfNodes( 2 );
    // The external box differs from the one the coordinates span, so mixing up the two in the copy
    // would show.
    v.setMinMaxExternalCoords( Vector3<float>( -1, -1, -1 ), Vector3<float>( 5, 5, 5 ) );
    glim::TransferFunction tf;
    TestMapper mapper( tf );
    EXPECT_STREQ( "glim::MapperBase", mapper.className() );
    EXPECT_FALSE( mapper.isSuccess() );
    mapper.setVolume( &v );
    TestGeometry out;
    // The object box was never set by hand, yet the output receives (0, 0, 0) to (1, 2, 3), found
    // from the two vertices, while the external box given above is passed on unchanged.
    mapper.set_min_max_coords( v, &out );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), out.minObjectCoord() );
    EXPECT_EQ( Vector3<float>( 1, 2, 3 ), out.maxObjectCoord() );
    EXPECT_EQ( Vector3<float>( -1, -1, -1 ), out.minExternalCoord() );
    EXPECT_EQ( Vector3<float>( 5, 5, 5 ), out.maxExternalCoord() );
}

} // namespace
