// The figures each kind's own rules give: volume rules on chosen cells, the first draws of a fresh
// generator, where volume leaves the point, folds, fixed function values, names, value types.

#include "tests/server/cell/CellKindCases.h"
#include "tests/server/cell/CellTestVolume.h"
#include "tests/server/ValueTypeCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace celltest;
using glim::VolumeObjectBase;

namespace
{

// Pins down exact results that differ from kind to kind, where a general property would be too
// weak. Each test looks up a kind's row, builds a volume from its nodes or a changed copy of them,
// and compares the cell with figures worked out by hand. Many comparisons demand equality to the
// last bit, so they also fix the order of the float operations and of the random draws. The last
// suite repeats the basic geometry and value checks for each value type.
const float Two24 = 16777216.0f;

// Returns a copy of the row. A type without a row records a failure and yields the first row, so
// the caller goes on with usable data while the test still fails.
KindCase Kind( const CellType type )
{
    for ( const KindCase& c : KindCases() )
    {
        if ( c.type == type ) return c;
    }
    ADD_FAILURE() << "no row for cell type " << type;
    return KindCases()[0];
}

// Scales each axis by itself, so a solid's volume grows by the product of the factors: the unit
// cube with (2, 3, 4) measures 24.
std::vector<Vec> Scaled( const std::vector<Vec>& nodes, const Vec& factors )
{
    std::vector<Vec> r;
    for ( const Vec& p : nodes ) r.push_back( Vec( p.x() * factors.x(), p.y() * factors.y(), p.z() * factors.z() ) );
    return r;
}

// Node order with the two faces exchanged: nodes [0, half) swap with [half, 2 half), and for the
// twenty-node kind the edge nodes of the two faces likewise.
std::vector<Vec> FacesExchanged( const CellType type, std::vector<Vec> nodes )
{
    // Each face of a prism has three corners; the other kinds passed in here have four.
    const size_t half = type == VolumeObjectBase::Prism ? 3 : 4;
    for ( size_t i = 0; i < half; ++i ) std::swap( nodes[i], nodes[i + half] );
    if ( type == VolumeObjectBase::QuadraticHexahedra )
    {
        // Edge nodes 8 to 11 change places with 12 to 15. Nodes 16 to 19 stay, because exchanging
        // the two ends of an edge leaves its middle where it was.
        for ( size_t i = 8; i < 12; ++i ) std::swap( nodes[i], nodes[i + 4] );
    }
    return nodes;
}

float FlatVolume( const CellType type )
{
    std::vector<Vec> nodes = Kind( type ).nodes;
    // Puts every node on one tilted plane. The z values are not constant, so the zero volume has
    // to come out of the terms of the determinant cancelling.
    for ( Vec& p : nodes ) p.z() = 0.25f * p.x() + 0.5f;
    auto volume = MakeCellVolume( type, nodes );
    auto cell = MakeCell<float>( type, volume.get() );
    cell->bind( 0 );
    return cell->volume();
}

struct VolumeCase
{
    const char* what;
    CellType type;
    std::vector<Vec> nodes;
    double expected;
    // Absolute, not relative. 0.0 asks for the exact float, which is why the ten-node figures are
    // written as the floats nearest to 1/6 and 4/3.
    double tolerance;
};

TEST( CellKindRules, VolumeFigures )
{
    const CellType hex = VolumeObjectBase::Hexahedra;
    const CellType hex20 = VolumeObjectBase::QuadraticHexahedra;
    const CellType prism = VolumeObjectBase::Prism;
    const CellType tet10 = VolumeObjectBase::QuadraticTetrahedra;
    const Vec box( 2, 3, 4 );
    const Vec apex( 0.5f, 0.5f, 1.0f );
    // The expected values are what each kind's quadrature gives, even where the solid holds
    // something else. Collapsed hexahedron: (25 + 9 + 1) / 36 / 3 = 35/108, about 0.324 against
    // 1/3. Widened prism: (1.44 + 2.25 + 3.24) / 3 / 2 = 1.155. Exchanging the faces turns the
    // sign of the determinant, yet the volume must stay positive.
    const std::vector<VolumeCase> cases = {
        { "unit cube", hex, Kind( hex ).nodes, 1.0, 0.0 },
        { "box 2 x 3 x 4", hex, Scaled( Kind( hex ).nodes, box ), 24.0, 1e-5 },
        { "box, faces exchanged", hex, FacesExchanged( hex, Scaled( Kind( hex ).nodes, box ) ), 24.0, 1e-5 },
        // det J = (1 - u)^2 at u = 1/6, 1/2, 5/6: 35/108, where the pyramid holds 1/3.
        { "top face collapsed to a point", hex,
          { apex, apex, apex, apex, Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ), Vec( 0, 1, 0 ) }, 35.0 / 108.0, 1e-6 },
        { "unit cube, twenty nodes", hex20, Kind( hex20 ).nodes, 1.0, 1e-6 },
        { "box 2 x 3 x 4, twenty nodes", hex20, Scaled( Kind( hex20 ).nodes, box ), 24.0, 2e-5 },
        { "box, twenty nodes, faces exchanged", hex20, FacesExchanged( hex20, Scaled( Kind( hex20 ).nodes, box ) ), 24.0,
          2e-5 },
        { "reference prism", prism, Kind( prism ).nodes, 0.5, 0.0 },
        { "reference prism, faces exchanged", prism, FacesExchanged( prism, Kind( prism ).nodes ), 0.5, 0.0 },
        // det J = (1 + u)^2 at u = 0.2, 0.5, 0.8, halved: 1.155, where the cell holds 7/6.
        { "top triangle doubled", prism,
          { Vec( 0, 0, 1 ), Vec( 2, 0, 1 ), Vec( 0, 2, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ) }, 1.155, 2e-6 },
        { "reference quadratic tetrahedron", tet10, Kind( tet10 ).nodes, 0.1666666716337204, 0.0 },
        { "doubled quadratic tetrahedron", tet10, Scaled( Kind( tet10 ).nodes, Vec( 2, 2, 2 ) ), 1.3333333730697632, 0.0 },
    };
    for ( const VolumeCase& c : cases )
    {
        auto volume = MakeCellVolume( c.type, c.nodes );
        auto cell = MakeCell<float>( c.type, volume.get() );
        cell->bind( 0 );
        EXPECT_NEAR( cell->volume(), c.expected, c.tolerance ) << c.what;
    }
    // Flat cells are checked apart from the table: cancellation in float may leave a small
    // remainder, so 1e-6 is allowed around zero.
    for ( const CellType type : { hex, hex20, prism, tet10 } ) EXPECT_NEAR( FlatVolume( type ), 0.0f, 1e-6f ) << type;
}

// A curved edge: pulling an edge node of a twenty-node or ten-node cell outwards bulges the cell, and
// the rule measures more than the straight cell.
TEST( CellKindRules, CurvedCellsMeasureTheirBulge )
{
    for ( const CellType type : { VolumeObjectBase::QuadraticHexahedra, VolumeObjectBase::QuadraticTetrahedra } )
    {
        std::vector<Vec> nodes = Kind( type ).nodes;
        auto straight = MakeCellVolume( type, nodes );
        // The cell lies on the side y >= 0 of that face, so lowering y moves the node outwards.
        // The straight volume was built before this change and the curved one after it.
        nodes[type == VolumeObjectBase::QuadraticHexahedra ? 12 : 4].y() -= 0.2f; // an edge on the face t = 0
        auto curved = MakeCellVolume( type, nodes );
        auto a = MakeCell<float>( type, straight.get() );
        auto b = MakeCell<float>( type, curved.get() );
        a->bind( 0 );
        b->bind( 0 );
        // Asks for at least one percent more, so rounding alone cannot satisfy the test.
        EXPECT_GT( b->volume(), a->volume() * 1.01f ) << type;
        // Corners keep their own function only.
        b->setLocalPoint( nodes[1] );
        for ( size_t i = 0; i < nodes.size(); ++i ) EXPECT_EQ( b->interpolationFunctions()[i], i == 1 ? 1.0f : 0.0f );
    }
}

TEST( CellKindRules, DegenerateCellsHaveNoGradient )
{
    for ( const KindCase& c : KindCases() )
    {
        std::vector<float> values;
        // The node values all differ, so a zero gradient cannot be put down to a constant field.
        for ( size_t i = 0; i < c.nodes.size(); ++i ) values.push_back( static_cast<float>( i ) );
        // With all nodes at one point the Jacobian is zero and has no inverse. The cell must
        // answer with a zero vector, not with infinities or NaN.
        auto volume = MakeCellVolume( c.type, std::vector<Vec>( c.nodes.size(), Vec( 1, 2, 3 ) ), values );
        auto cell = MakeCell<float>( c.type, volume.get() );
        cell->bind( 0 );
        cell->setLocalPoint( InteriorPoints( c.element )[0] );
        EXPECT_EQ( cell->gradient(), Vec( 0, 0, 0 ) ) << c.name;
        EXPECT_EQ( cell->volume(), 0.0f ) << c.name;
    }
}

// A fresh generator of the value type yields 14459717, 1790230, 9769033 (/ 2^24) first; the cube and
// prism kinds take them as they are (the pair sums below 1), the tetrahedral kinds fold them.
TEST( CellKindRules, FirstDrawsOfAFreshGenerator )
{
    // Numerators below 2^24 convert to float exactly, so equality is a fair demand. The first two
    // add up to 16249947, less than 16777216, so the triangle fold leaves them alone.
    const Vec plain( 14459717 / Two24, 1790230 / Two24, 9769033 / Two24 );
    // With u1, u2, u3 the draws in order, this is (1 - u3, 1 - u1, u2): 16777216 - 9769033 =
    // 7008183 and 16777216 - 14459717 = 2317499.
    const Vec folded( 7008183 / Two24, 2317499 / Two24, 1790230 / Two24 );
    // For the pyramid the offsets from one half are 6071109, -6598378 and 1380425. The second is
    // the largest in size, so the height is 16777216 - 2 * 6598378 = 3580460, and the third and
    // first offsets become x and y.
    const std::vector<std::pair<CellType, Vec>> cases = {
        { VolumeObjectBase::Hexahedra, plain },
        { VolumeObjectBase::QuadraticHexahedra, plain },
        { VolumeObjectBase::Prism, plain },
        { VolumeObjectBase::QuadraticTetrahedra, folded },
        // The pyramid picks axis 2, the offset farthest from the cube's centre.
        { VolumeObjectBase::Pyramid, Vec( 1380425 / Two24, 6071109 / Two24, 3580460 / Two24 ) },
        // The surface kinds draw two numbers; the pair sums below 1, so the triangles keep it too.
        { VolumeObjectBase::Triangle, Vec( plain.x(), plain.y(), 0 ) },
        { VolumeObjectBase::QuadraticTriangle, Vec( plain.x(), plain.y(), 0 ) },
        { VolumeObjectBase::Square, Vec( plain.x(), plain.y(), 0 ) },
        { VolumeObjectBase::QuadraticSquare, Vec( plain.x(), plain.y(), 0 ) },
    };
    for ( const auto& c : cases )
    {
        const KindCase kind = Kind( c.first );
        auto volume = MakeCellVolume<double>( c.first, kind.nodes );
        auto cell = MakeCell<double>( c.first, volume.get() );
        cell->bind( 0 );
        // Must exist before the first draw of the double cell, as the listed figures hold only for
        // a generator at its start.
        const glim_test::FreshGenerator<double> fresh;
        // Draws of another value type do not advance this one's generator.
        auto other = MakeCell<float>( c.first, volume.get() );
        // If the value types shared one generator, these draws would shift the double cell's
        // sequence and the figures below would not match.
        for ( int i = 0; i < 5; ++i ) other->randomSampling();

        const Vec x = cell->randomSampling();
        EXPECT_EQ( cell->localPoint(), c.second ) << kind.name;
        // The nodes are the reference nodes, so the global point equals the local one up to the
        // rounding of the mapping.
        EXPECT_NEAR( x.x(), c.second.x(), 1e-6f ) << kind.name;
        EXPECT_NEAR( x.y(), c.second.y(), 1e-6f ) << kind.name;
        EXPECT_NEAR( x.z(), c.second.z(), 1e-6f ) << kind.name;
        EXPECT_EQ( cell->globalPoint(), x );
    }
}

TEST( CellKindRules, PrismFold )
{
    struct Case
    {
        float u1, u2, u3;
        Vec expected;
    };
    // Fold reflects only when u1 + u2 is above 1, and swaps the two as it does so: (0.75, 0.5)
    // becomes (1 - 0.5, 1 - 0.75) = (0.5, 0.25). The third draw passes through. The 0.9 and 0.8
    // row spells out its subtractions so that the expected values round in the same way.
    const std::vector<Case> cases = {
        { 0.25f, 0.75f, 0.5f, Vec( 0.25f, 0.75f, 0.5f ) }, // sum exactly 1 stays
        { 0.75f, 0.5f, 0.125f, Vec( 0.5f, 0.25f, 0.125f ) }, // reflected across s + t = 1
        { 0.9f, 0.8f, 0.0f, Vec( 1.0f - 0.8f, 1.0f - 0.9f, 0.0f ) },
        { 0.1f, 0.2f, 0.99f, Vec( 0.1f, 0.2f, 0.99f ) },
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( glim::PrismaticCell<float>::Fold( c.u1, c.u2, c.u3 ), c.expected ) << c.u1 << " " << c.u2;
    }
}

// volume moves the local point to its last quadrature point and leaves the global point alone.
TEST( CellKindRules, VolumeLeavesTheLastQuadraturePoint )
{
    const float h = 1.0f / 3.0f;
    // The last midpoint of three, 5/6, reached by adding h step by step from -h / 2. The grouping
    // matters: writing 5.0f / 6.0f could differ in the last bit and fail the equality below.
    const float c2 = ( ( -h / 2.0f + h ) + h ) + h;
    const std::vector<std::pair<CellType, Vec>> cases = {
        { VolumeObjectBase::Hexahedra, Vec( c2, c2, c2 ) },
        { VolumeObjectBase::QuadraticHexahedra, Vec( c2, c2, c2 ) },
        { VolumeObjectBase::Prism, Vec( 0.3f, 0.6f, 0.8f ) },
        { VolumeObjectBase::QuadraticTetrahedra, Vec( 0.25f, 0.375f, 0.25f ) },
    };
    for ( const auto& c : cases )
    {
        const KindCase kind = Kind( c.first );
        auto volume = MakeCellVolume( c.first, Mapped( kind.nodes, Skewed() ) );
        auto cell = MakeCell<float>( c.first, volume.get() );
        cell->bind( 0 );
        // Sampling first gives the cell a global point that volume could disturb.
        const Vec global = cell->randomSampling();
        // Called for its effect on the point; the result is not needed. Afterwards the local and
        // global points no longer belong together, so code that needs the old local point must set
        // it again.
        cell->volume();
        EXPECT_EQ( cell->localPoint(), c.second ) << kind.name;
        EXPECT_EQ( cell->globalPoint(), global ) << kind.name;
        auto probe = MakeCell<float>( c.first, volume.get() );
        probe->setLocalPoint( c.second );
        for ( size_t i = 0; i < kind.nodes.size(); ++i )
        {
            // The function table must have moved with the point, so it has to equal that of a cell
            // set there directly.
            EXPECT_EQ( cell->interpolationFunctions()[i], probe->interpolationFunctions()[i] ) << kind.name << " " << i;
        }
    }
}

TEST( CellKindRules, QuadraticFunctionsAtTheCentre )
{
    {
        const KindCase kind = Kind( VolumeObjectBase::QuadraticHexahedra );
        auto volume = MakeCellVolume( kind.type, kind.nodes );
        auto cell = MakeCell<float>( kind.type, volume.get() );
        cell->setLocalPoint( Vec( 0.5f, 0.5f, 0.5f ) );
        // The eight corners give -2 and the twelve edge nodes 3, which adds up to 1. The cell is
        // not bound, as the functions need only the local point.
        for ( int i = 0; i < 20; ++i ) EXPECT_EQ( cell->interpolationFunctions()[i], i < 8 ? -0.25f : 0.25f ) << i;
    }
    {
        const KindCase kind = Kind( VolumeObjectBase::QuadraticTetrahedra );
        std::vector<float> values( 10, 0.0f );
        for ( int i = 0; i < 4; ++i ) values[i] = 1.0f;
        auto volume = MakeCellVolume( kind.type, kind.nodes, values );
        auto cell = MakeCell<float>( kind.type, volume.get() );
        cell->bind( 0 );
        // Has to run before the loop below, since this call moves the cell to its centre. Only the
        // corners carry 1, so the result is 4 * -0.125 = -0.5.
        EXPECT_FLOAT_EQ( cell->scalarAtReferencePoint(), -0.5f );
        // All four barycentric coordinates are 0.25 here: a corner gives 0.25 * (2 * 0.25 - 1) =
        // -0.125 and an edge node 4 * 0.25 * 0.25 = 0.25.
        for ( int i = 0; i < 10; ++i ) EXPECT_EQ( cell->interpolationFunctions()[i], i < 4 ? -0.125f : 0.25f ) << i;
        // The plain mean is 4 / 10, unlike the interpolated -0.5 at the centre.
        EXPECT_FLOAT_EQ( cell->averagedScalar(), 0.4f );
    }
}

TEST( CellKindRules, QuadraticTetrahedronDerivativesAtTheOrigin )
{
    const KindCase kind = Kind( VolumeObjectBase::QuadraticTetrahedra );
    auto volume = MakeCellVolume( kind.type, kind.nodes );
    auto cell = MakeCell<float>( kind.type, volume.get() );
    // Three blocks of ten, one per local axis. In each, the origin's corner gives -3, the corner
    // at the far end of that axis -1 and the node between them 4, which cancel. The positions show
    // the node order: the second axis leads to node 3 and the third to node 2.
    const float expected[30] = { -3, -1, 0, 0, 4, 0, 0, 0, 0, 0, -3, 0, 0, -1, 0, 0, 4, 0, 0, 0,
                                 -3, 0, -1, 0, 0, 4, 0, 0, 0, 0 };
    // The cell is fresh and never moved, so this reads the derivative table that construction
    // left.
    for ( int i = 0; i < 30; ++i ) EXPECT_EQ( cell->differentialFunctions()[i], expected[i] ) << i;
}

TEST( CellKindRules, ClassNames )
{
    const std::vector<std::pair<CellType, std::string>> cases = {
        { VolumeObjectBase::QuadraticTetrahedra, "glim::QuadraticTetrahedralCell" },
        { VolumeObjectBase::Hexahedra, "glim::HexahedralCell" },
        { VolumeObjectBase::QuadraticHexahedra, "glim::QuadraticHexahedralCell" },
        { VolumeObjectBase::Prism, "glim::PrismaticCell" },
        { VolumeObjectBase::Pyramid, "glim::PyramidalCell" },
        { VolumeObjectBase::Triangle, "glim::TriangleCell" },
        { VolumeObjectBase::QuadraticTriangle, "glim::QuadraticTriangleCell" },
        { VolumeObjectBase::Square, "glim::SquareCell" },
        { VolumeObjectBase::QuadraticSquare, "glim::QuadraticSquareCell" },
    };
    for ( const auto& c : cases )
    {
        auto volume = MakeCellVolume( c.first, Kind( c.first ).nodes );
        // The name carries no value type: the cell here is made for int, and the expected strings
        // do not mention it.
        EXPECT_EQ( MakeCell<int>( c.first, volume.get() )->className(), c.second );
    }
}

// The ten instantiations share every geometric figure; only the values' type differs.
template <typename T>
class CellKindValueTypes : public ::testing::Test
{
};

typedef valuetypes::All ValueTypes;
TYPED_TEST_SUITE( CellKindValueTypes, ValueTypes );

TYPED_TEST( CellKindValueTypes, SameGeometryAndValuesForEveryType )
{
    for ( const CellType type : { VolumeObjectBase::QuadraticTetrahedra, VolumeObjectBase::Hexahedra,
                                  VolumeObjectBase::QuadraticHexahedra, VolumeObjectBase::Prism, VolumeObjectBase::Pyramid,
                                  VolumeObjectBase::Triangle, VolumeObjectBase::QuadraticTriangle, VolumeObjectBase::Square,
                                  VolumeObjectBase::QuadraticSquare } )
    {
        const KindCase kind = Kind( type );
        std::vector<TypeParam> values;
        float sum = 0.0f;
        for ( size_t i = 0; i < kind.nodes.size(); ++i )
        {
            // Values run from 10 to at most 29 for twenty nodes, so they fit even an eight-bit
            // type and convert to float exactly.
            values.push_back( static_cast<TypeParam>( 10 + i ) );
            // Summed in float and not in TypeParam, because twenty nodes reach 390, more than an
            // eight-bit type can hold.
            sum += static_cast<float>( 10 + i );
        }
        const std::vector<Vec> nodes = Mapped( kind.nodes, Skewed() );
        auto volume = MakeCellVolume<TypeParam>( type, nodes, values );
        auto cell = MakeCell<TypeParam>( type, volume.get() );
        cell->bind( 0 );
        EXPECT_FLOAT_EQ( cell->averagedScalar(), sum / kind.nodes.size() ) << kind.name;
        const double expected = kind.referenceVolume * Skewed().measureFactor( kind.element );
        // The geometry does not involve the value type, so the same relative tolerance serves all
        // of them.
        EXPECT_NEAR( cell->volume(), expected, 2e-5 * expected ) << kind.name;
        // Set after volume, which moves the local point for some kinds. At node 2 only that node's
        // function is 1, so the scalar is its value, 10 + 2 = 12.
        cell->setLocalPoint( kind.nodes[2] );
        EXPECT_FLOAT_EQ( cell->scalar(), 12.0f ) << kind.name;
    }
}

} // namespace
