// Properties every cell kind shares, one row per kind (CellKindCases.h). The surface kinds measure
// areas and return the surface normal as their gradient.

#include "tests/server/cell/CellKindCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace celltest;

namespace
{

// Puts every row of the shared case table through the same parameterised tests. A test builds a
// volume from the row's nodes, as given or moved by an affine map, binds a cell to it, moves the
// cell's point, and compares what the cell reports with the row's figures or an independent
// calculation. The cell keeps a current local point, and its function and derivative tables follow
// that point, so tests needing two points at once use a second cell as a probe. The surface
// fixture reuses these helpers on the surface rows only.
class CellKindTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // The volume is passed as a raw pointer and stays the caller's. Callers keep it in a local
    // declared before the cell, so the cell is destroyed first.
    std::unique_ptr<glim::CellBase<float>> bound( const glim::UnstructuredVolumeObject* volume ) const
    {
        auto cell = MakeCell<float>( GetParam().type, volume );
        cell->bind( 0 );
        return cell;
    }
};

// A cell that interpolates positions and values with the same functions reproduces a linear field
// without error, so tolerances on it need cover only rounding. Example: (1, 0, 0) gives 4 and (0,
// 1, 0) gives -1.
float Linear( const Vec& x ) { return 3.0f * x.x() - 2.0f * x.y() + 0.5f * x.z() + 1.0f; }
// Holds the coefficients of Linear, so the two must be changed together.
const Vec LinearGradient( 3.0f, -2.0f, 0.5f );

// Keeps node order: value i belongs to node i, as the volume expects for a single component.
std::vector<float> LinearValues( const std::vector<Vec>& nodes )
{
    std::vector<float> v;
    for ( const Vec& p : nodes ) v.push_back( Linear( p ) );
    return v;
}

// The tolerance is absolute and applies to each component by itself. Failures are not fatal, so
// one call can report all three axes.
void ExpectNear( const Vec& a, const Vec& b, const float tol, const char* what )
{
    EXPECT_NEAR( a.x(), b.x(), tol ) << what;
    EXPECT_NEAR( a.y(), b.y(), tol ) << what;
    EXPECT_NEAR( a.z(), b.z(), tol ) << what;
}

TEST_P( CellKindTest, ShapeFunctionsAreOneAtTheirOwnNodeOnly )
{
    const KindCase& c = GetParam();
    auto volume = MakeCellVolume( c.type, c.nodes );
    auto cell = this->bound( volume.get() );
    // Fatal on mismatch, because the loops below index the cell's function table by the row's node
    // count.
    ASSERT_EQ( cell->numberOfCellNodes(), c.nodes.size() );
    for ( size_t j = 0; j < c.nodes.size(); ++j )
    {
        cell->setLocalPoint( c.nodes[j] );
        for ( size_t i = 0; i < c.nodes.size(); ++i )
        {
            EXPECT_NEAR( cell->interpolationFunctions()[i], i == j ? 1.0f : 0.0f, 1e-6f ) << "N_" << i << " at node " << j;
        }
    }
}

TEST_P( CellKindTest, ConstructionEvaluatesTheFunctionsAtTheOrigin )
{
    const KindCase& c = GetParam();
    auto volume = MakeCellVolume( c.type, c.nodes );
    auto cell = MakeCell<float>( c.type, volume.get() );
    // The cell has been neither bound nor moved here, so the point and both tables checked below
    // come from construction alone.
    EXPECT_EQ( cell->localPoint(), Vec( 0, 0, 0 ) );
    for ( size_t i = 0; i < c.nodes.size(); ++i )
    {
        // An empty originFunctions means that the origin is a node: function originNode is 1 there
        // and the others are 0. Otherwise the row lists each function's value.
        const float expected = c.originFunctions.empty() ? ( static_cast<int>( i ) == c.originNode ? 1.0f : 0.0f )
                                                         : c.originFunctions[i];
        EXPECT_EQ( cell->interpolationFunctions()[i], expected ) << i;
    }
    // The derivative table belongs to the origin too.
    auto probe = MakeCell<float>( c.type, volume.get() );
    // Moving away and back makes the probe's table the result of setLocalPoint at the origin, so
    // the comparison is not between two tables left by construction.
    probe->setLocalPoint( Vec( 0.3f, 0.2f, 0.1f ) );
    probe->setLocalPoint( Vec( 0, 0, 0 ) );
    for ( size_t i = 0; i < 3 * c.nodes.size(); ++i )
    {
        EXPECT_EQ( cell->differentialFunctions()[i], probe->differentialFunctions()[i] ) << i;
    }
}

// Sum of the functions is 1, each derivative block sums to 0, and every derivative matches a central
// difference of its function.
TEST_P( CellKindTest, DerivativesAreThoseOfTheFunctions )
{
    const KindCase& c = GetParam();
    const size_t n = c.nodes.size();
    auto volume = MakeCellVolume( c.type, c.nodes );
    auto cell = this->bound( volume.get() );
    auto probe = this->bound( volume.get() );
    // A power of two, so the step itself is exact in float and adds no error of its own to the
    // quotient.
    const float step = 1.0f / 512.0f;
    for ( const Vec& p : InteriorPoints( c.element ) )
    {
        // Only the probe moves to the neighbouring points below. The derivative pointer d is read
        // after those moves, so the cell itself must stay at p.
        cell->setLocalPoint( p );
        float sum = 0.0f;
        for ( size_t i = 0; i < n; ++i ) sum += cell->interpolationFunctions()[i];
        EXPECT_NEAR( sum, 1.0f, 1e-5f );
        for ( int axis = 0; axis < 3; ++axis )
        {
            // The table holds three blocks of n entries, one per local axis: the derivative of
            // function i by axis k is entry k * n + i.
            const float* d = cell->differentialFunctions() + axis * n;
            float block = 0.0f;
            for ( size_t i = 0; i < n; ++i ) block += d[i];
            // The functions add up to the constant 1, so their derivatives along an axis must
            // cancel.
            EXPECT_NEAR( block, 0.0f, 1e-5f ) << "block " << axis;

            Vec lo = p;
            Vec hi = p;
            lo[axis] -= step;
            hi[axis] += step;
            std::vector<float> nlo( n ), nhi( n );
            probe->setLocalPoint( lo );
            for ( size_t i = 0; i < n; ++i ) nlo[i] = probe->interpolationFunctions()[i];
            probe->setLocalPoint( hi );
            for ( size_t i = 0; i < n; ++i ) nhi[i] = probe->interpolationFunctions()[i];
            for ( size_t i = 0; i < n; ++i )
            {
                // derivativeScale brings the plain difference to the scale in which the kind
                // stores its derivatives. The divisor is 1/256, so a rounding error of 1e-7 in a
                // function grows to about 2.6e-5, well under the tolerance of 2e-3.
                const float difference = c.derivativeScale[axis] * ( nhi[i] - nlo[i] ) / ( 2.0f * step );
                EXPECT_NEAR( d[i], difference, 2e-3f ) << "dN_" << i << " by axis " << axis << " at " << p;
            }
        }
    }
}

TEST_P( CellKindTest, VolumeOfReferenceAndAffinelyMappedCells )
{
    const KindCase& c = GetParam();
    auto reference = MakeCellVolume( c.type, c.nodes );
    EXPECT_FLOAT_EQ( this->bound( reference.get() )->volume(), c.referenceVolume );

    for ( const Affine& m : { Skewed(), Mirrored() } )
    {
        auto mapped = MakeCellVolume( c.type, Mapped( c.nodes, m ) );
        // An affine map multiplies the measure of every part of the cell by one factor, so the
        // reference figure times that factor is the whole answer. measureFactor takes the element
        // because areas and volumes scale differently.
        const double expected = c.referenceVolume * m.measureFactor( c.element );
        // The tolerance is relative to the expected measure, which therefore has to be positive,
        // for the mirrored placement as well.
        EXPECT_NEAR( this->bound( mapped.get() )->volume(), expected, 2e-5 * expected ) << "det " << m.determinant();
    }
}

TEST_P( CellKindTest, LinearFieldIsInterpolatedExactlyWithItsGradient )
{
    const KindCase& c = GetParam();
    // The second cell is distorted before it is mapped, so the gradient has to be right where the
    // Jacobian need not be constant, not just on affine cells.
    for ( const std::vector<Vec>& nodes : { Mapped( c.nodes, Skewed() ), Mapped( Distorted( c.nodes ), Mirrored() ) } )
    {
        auto volume = MakeCellVolume( c.type, nodes, LinearValues( nodes ) );
        auto cell = this->bound( volume.get() );
        for ( const Vec& p : InteriorPoints( c.element ) )
        {
            cell->setLocalPoint( p );
            const Vec x = cell->localToGlobal( p );
            // The field is evaluated at the global image of p, while the cell interpolates the
            // node values at p itself. Agreement needs both to use the same functions.
            EXPECT_NEAR( cell->scalar(), Linear( x ), 2e-5f * 8 ) << p;
            // A surface cell's gradient is its normal (SurfaceNormalIsTheAnalyticNormal).
            if ( !IsSurface( c.element ) ) ExpectNear( cell->gradient(), LinearGradient, 5e-4f, "gradient" );
        }
        // The average is the plain mean of the node values, with no weighting by volume or by the
        // functions.
        EXPECT_NEAR( cell->averagedScalar(), [&] {
            float sum = 0;
            for ( const Vec& q : nodes ) sum += Linear( q );
            return sum / nodes.size();
        }(), 1e-5f );
    }
}

TEST_P( CellKindTest, LocalToGlobalToLocalRoundTrips )
{
    const KindCase& c = GetParam();
    auto volume = MakeCellVolume( c.type, Mapped( Distorted( c.nodes ), Skewed() ) );
    auto cell = this->bound( volume.get() );
    for ( const Vec& p : InteriorPoints( c.element ) )
    {
        cell->setLocalPoint( p );
        const Vec x = cell->localToGlobal( p );
        cell->setGlobalPoint( x );
        // The global point is kept exactly as given; only the local point found from it carries a
        // tolerance.
        EXPECT_EQ( cell->globalPoint(), x );
        ExpectNear( cell->localPoint(), p, 2e-5f, "local" );
        // Mapping the recovered point forward again bounds the error in global space too, where
        // the cell's placement may have enlarged it.
        ExpectNear( cell->localToGlobal( cell->localPoint() ), x, 5e-5f, "global" );
    }
}

TEST_P( CellKindTest, RandomPointsStayInsideTheCell )
{
    const KindCase& c = GetParam();
    auto volume = MakeCellVolume( c.type, Mapped( Distorted( c.nodes ), Mirrored() ) );
    auto cell = this->bound( volume.get() );
    // A second cell does the inverse mapping, so the sampling cell's own point and tables are not
    // disturbed between draws.
    auto check = this->bound( volume.get() );
    for ( int i = 0; i < 2000; ++i )
    {
        const Vec x = cell->randomSampling();
        // Fatal assertions end the test at the first bad draw instead of repeating the message up
        // to 2000 times.
        ASSERT_EQ( cell->globalPoint(), x );
        const Vec p = cell->localPoint();
        ASSERT_TRUE( InsideElement( c.element, p, 1e-6f ) ) << p;
        // The upper bound is strict: a coordinate of exactly 1 is refused even where the element's
        // closed shape would admit it.
        ASSERT_TRUE( p.x() < 1.0f && p.y() < 1.0f && p.z() < 1.0f ) << p;
        // The global point is the image of the local one, and maps back into the element.
        ExpectNear( cell->localToGlobal( p ), x, 1e-6f, "image" );
        check->setGlobalPoint( x );
        // The tolerance is wider than the 1e-6 for the drawn point because the inverse mapping
        // adds its own error.
        ASSERT_TRUE( InsideElement( c.element, check->localPoint(), 1e-4f ) ) << check->localPoint();
    }
}

// A reference cell moved far from the origin: the mapping must round with the cell's size, so every
// point stays inside the cell's box exactly and inside its slanted faces up to one float step there.
TEST_P( CellKindTest, RandomPointsOfAFarCellStayInTheClosedCell )
{
    const KindCase& c = GetParam();
    const Vec offset( 1000.0f, -1000.0f, 1000.0f );
    std::vector<Vec> nodes;
    for ( const Vec& p : c.nodes ) nodes.push_back( p + offset );
    auto volume = MakeCellVolume( c.type, nodes );
    auto cell = this->bound( volume.get() );
    Vec lo = c.nodes[0];
    Vec hi = c.nodes[0];
    for ( const Vec& p : c.nodes )
    {
        // The box is taken from the unshifted nodes, since the draws are brought back by the
        // offset before they are compared.
        lo.set( std::min( lo.x(), p.x() ), std::min( lo.y(), p.y() ), std::min( lo.z(), p.z() ) );
        hi.set( std::max( hi.x(), p.x() ), std::max( hi.y(), p.y() ), std::max( hi.z(), p.z() ) );
    }
    // The spacing of floats just above 1000 is 2^-14, about 6.1e-5.
    const float step = std::nextafter( 1000.0f, 2000.0f ) - 1000.0f;
    for ( int i = 0; i < 20000; ++i )
    {
        const Vec x = cell->randomSampling();
        // Exact: the offset and the cell's coordinates are float steps at this distance.
        const Vec p( x.x() - offset.x(), x.y() - offset.y(), x.z() - offset.z() );
        // No tolerance here: the box faces lie on representable coordinates, so a correctly
        // rounded point has no reason to pass them.
        ASSERT_TRUE( p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() ) << "past a face: " << p;
        ASSERT_TRUE( p.x() <= hi.x() && p.y() <= hi.y() && p.z() <= hi.z() ) << "past a face: " << p;
        // Along a slanted face the coordinates are rounded separately, so their sum can pass the
        // face slightly although each one is within the box.
        ASSERT_TRUE( InsideElement( c.element, p, step ) ) << p;
    }
}

// Points of an affinely placed cell, taken back to the reference element by the placement's exact
// inverse, fill a grid of bins as a uniform density does; a fold or map that bends the density or
// leaves the element cannot meet the bound.
TEST_P( CellKindTest, RandomPointsAreUniform )
{
    const KindCase& c = GetParam();
    const Affine m = Skewed();
    auto volume = MakeCellVolume( c.type, Mapped( c.nodes, m ) );
    auto cell = this->bound( volume.get() );

    // Four bins per axis make 64 bins. A cube kind then expects 1000 of the 64000 draws in each,
    // enough for the chi-square approximation.
    const int k = 4;
    const int draws = 64000;
    std::vector<int> counts( k * k * k, 0 );
    int outside = 0;
    for ( int n = 0; n < draws; ++n )
    {
        // binOrigin shifts the reference element so that its bins start at zero; the inside test
        // adds it back.
        const Vec p = m.invert( cell->randomSampling() ) - c.binOrigin;
        if ( !InsideElement( c.element, p + c.binOrigin, 1e-5f ) )
        {
            ++outside;
            continue;
        }
        // The cap keeps a coordinate of 1, or one a rounding error above it, in the last bin. A
        // tiny negative one truncates to bin 0.
        const int i = std::min( k - 1, static_cast<int>( p.x() * k ) );
        const int j = std::min( k - 1, static_cast<int>( p.y() * k ) );
        const int l = std::min( k - 1, static_cast<int>( p.z() * k ) );
        // Axis 0 runs fastest: i = 1, j = 2, l = 3 is entry (3 * 4 + 2) * 4 + 1 = 57.
        ++counts[( l * k + j ) * k + i];
    }
    EXPECT_EQ( outside, 0 );

    double chi2 = 0.0;
    int bins = 0;
    for ( int l = 0; l < k; ++l )
    {
        for ( int j = 0; j < k; ++j )
        {
            for ( int i = 0; i < k; ++i )
            {
                const double expected = draws * BinProbability( c.element, i, j, l, k );
                const int observed = counts[( l * k + j ) * k + i];
                // A bin the element does not reach would divide by zero below. It must be empty,
                // and it does not count towards the degrees of freedom.
                if ( expected == 0.0 )
                {
                    EXPECT_EQ( observed, 0 ) << i << " " << j << " " << l;
                    continue;
                }
                chi2 += ( observed - expected ) * ( observed - expected ) / expected;
                ++bins;
            }
        }
    }
    const double dof = bins - 1;
    // A chi-square value has mean dof and variance 2 * dof, so the bound lies six standard
    // deviations up. With 64 bins dof is 63 and the limit about 130.3.
    EXPECT_LT( chi2, dof + 6.0 * std::sqrt( 2.0 * dof ) ) << bins << " bins";
}

TEST_P( CellKindTest, ReferencePointValue )
{
    const KindCase& c = GetParam();
    auto volume = MakeCellVolume( c.type, c.nodes, LinearValues( c.nodes ) );
    auto cell = this->bound( volume.get() );
    EXPECT_NEAR( cell->scalarAtReferencePoint(), Linear( c.referencePoint ), 1e-5f );
    // scalarAtReferencePoint moves the cell: the reference point stays behind as the local point.
    EXPECT_EQ( cell->localPoint(), c.referencePoint );
}

// bind takes component k of node n from entry k x V + n, and keeps the current point.
TEST_P( CellKindTest, RebindingKeepsThePoint )
{
    const KindCase& c = GetParam();
    const size_t n = c.nodes.size();
    // Component 0 is the constant 1 and component 1 the linear field, so a mix-up of the two shows
    // in the scalar.
    std::vector<float> values( 2 * n );
    for ( size_t i = 0; i < n; ++i )
    {
        values[i] = 1.0f;
        values[n + i] = Linear( c.nodes[i] );
    }
    std::vector<unsigned int> connections( n );
    for ( size_t i = 0; i < n; ++i ) connections[i] = static_cast<unsigned int>( i );
    auto volume = MakeVolume<float>( c.type, c.nodes, connections, values, 2 );
    auto cell = MakeCell<float>( c.type, volume.get() );
    const Vec p = InteriorPoints( c.element )[1];
    cell->bind( 0, 0 );
    cell->setLocalPoint( p );
    EXPECT_NEAR( cell->scalar(), 1.0f, 1e-6f );
    // No setLocalPoint follows, so the new component must be read with the functions still held
    // for p.
    cell->bind( 0, 1 );
    EXPECT_EQ( cell->localPoint(), p );
    EXPECT_NEAR( cell->scalar(), Linear( p ), 1e-5f );
}

// The normal of a surface kind is T_s x T_t of the surface it interpolates, whatever the node values:
// on an affinely placed cell the image of the reference normal; on the surface (s, t, g(s, t)), which
// every kind reproduces exactly (g linear for the linear triangle, bilinear for the four-node square,
// quadratic for the quadratic kinds), (-dg/ds, -dg/dt, 1).
class SurfaceKindTest : public CellKindTest
{
};

TEST_P( SurfaceKindTest, SurfaceNormalIsTheAnalyticNormal )
{
    const KindCase& c = GetParam();
    const Affine m = Mirrored();
    double n[3];
    // Computed in double from the map alone and narrowed afterwards, so the expected normal does
    // not depend on any cell code.
    m.planeNormal( n );
    const Vec placed( static_cast<float>( n[0] ), static_cast<float>( n[1] ), static_cast<float>( n[2] ) );

    const size_t count = c.nodes.size();
    const float a = 0.3f, b = -0.2f;
    // Terms a kind cannot reproduce are switched off: three nodes leave only a and b, four add the
    // s * t term, and more than four add both squares.
    const float e = count == 3 ? 0.0f : 0.5f;
    const float f = count > 4 ? 0.4f : 0.0f;
    const float g = count > 4 ? -0.25f : 0.0f;
    // Not scaled to unit length. For a quadratic kind at (0.5, 0.25) the slopes are 0.3 + 0.125 +
    // 0.4 = 0.825 and -0.2 + 0.25 - 0.125 = -0.075, giving (-0.825, 0.075, 1).
    const auto normal = [&]( const Vec& p ) {
        return Vec( -( a + e * p.y() + 2.0f * f * p.x() ), -( b + e * p.x() + 2.0f * g * p.y() ), 1.0f );
    };
    std::vector<Vec> curved;
    for ( const Vec& q : c.nodes )
    {
        // x and y stay equal to s and t, so the tangents are (1, 0, dg/ds) and (0, 1, dg/dt),
        // whose cross product is the normal above.
        curved.push_back( Vec( q.x(), q.y(), a * q.x() + b * q.y() + e * q.x() * q.y() + f * q.x() * q.x() + g * q.y() * q.y() ) );
    }
    // The normal must be the same for a zero field and for uneven node values, as it depends on
    // the geometry alone.
    for ( const bool zero_values : { true, false } )
    {
        std::vector<float> values( count, 0.0f );
        if ( !zero_values )
        {
            for ( size_t i = 0; i < count; ++i ) values[i] = 40.0f * std::sin( 3.0f * i + 1.0f );
        }
        auto flat = MakeCellVolume( c.type, Mapped( c.nodes, m ), values );
        auto surface = MakeCellVolume( c.type, curved, values );
        auto on_flat = this->bound( flat.get() );
        auto on_surface = this->bound( surface.get() );
        for ( const Vec& p : InteriorPoints( c.element ) )
        {
            on_flat->setLocalPoint( p );
            ExpectNear( on_flat->gradient(), placed, 2e-5f, "placed" );
            on_surface->setLocalPoint( p );
            ExpectNear( on_surface->gradient(), normal( p ), 2e-5f, "curved" );
        }
        // A random point leaves its own normal behind.
        on_surface->randomSampling();
        const Vec p = on_surface->localPoint();
        // A surface kind samples two coordinates only; the third local one stays 0.
        EXPECT_EQ( p.z(), 0.0f );
        ExpectNear( on_surface->gradient(), normal( p ), 2e-5f, "sampled" );
    }
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P( Kinds, CellKindTest, ::testing::ValuesIn( KindCases() ),
                          []( const ::testing::TestParamInfo<KindCase>& info ) { return std::string( info.param.name ); } );

// Keeps the table's order and drops the volume kinds, whose gradient is that of the field and not
// a normal.
std::vector<KindCase> SurfaceKindCases()
{
    std::vector<KindCase> r;
    for ( const KindCase& c : KindCases() )
    {
        if ( IsSurface( c.element ) ) r.push_back( c );
    }
    return r;
}

// Tests written for the base fixture are not repeated here; only those declared on SurfaceKindTest
// run with these rows.
INSTANTIATE_TEST_SUITE_P( Kinds, SurfaceKindTest, ::testing::ValuesIn( SurfaceKindCases() ),
                          []( const ::testing::TestParamInfo<KindCase>& info ) { return std::string( info.param.name ); } );

} // namespace
