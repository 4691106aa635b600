// The figures of the pyramidal and surface kinds' own rules: pyramid volumes and its six-pyramid fold,
// triangle folds and the unfolded square draw, areas and normals of chosen cells, the fixed line a
// linear triangle prints, reference points that stay, and points that volume leaves alone.

#include "tests/server/cell/CellKindCases.h"
#include "tests/server/cell/CellTestVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace celltest;
using glim::VolumeObjectBase;

namespace
{

// Two to the 24th: whole numbers up to it, and their quotients by it, are exact floats, so folded
// points can be compared for equality.
const float Two24 = 16777216.0f;

// Builds a cell of the given kind and binds it to cell 0. The cast to Cell is unchecked, so a
// caller that names a class must pass the type that goes with it. The volume goes in as a bare
// pointer, and its owner has to keep it alive while the cell is in use.
template <typename Cell = glim::CellBase<float>>
std::unique_ptr<Cell> Bound( const CellType type, const glim::UnstructuredVolumeObject* volume )
{
    auto cell = MakeCell<float>( type, volume );
    cell->bind( 0 );
    return std::unique_ptr<Cell>( static_cast<Cell*>( cell.release() ) );
}

void ExpectNear( const Vec& a, const Vec& b, const float tol, const std::string& what )
{
    EXPECT_NEAR( a.x(), b.x(), tol ) << what;
    EXPECT_NEAR( a.y(), b.y(), tol ) << what;
    EXPECT_NEAR( a.z(), b.z(), tol ) << what;
}

// The exact volume of the isoparametric pyramid, x = r x_0 + (1 - r) B(P, Q) over the bilinear base B,
// by Gauss-Legendre quadrature of its Jacobian in (P, Q, r): det = (1 - r)^2 det[B_P, B_Q, x_0 - B].
double PyramidVolumeByQuadrature( const std::vector<Vec>& x )
{
    // Three points integrate polynomials up to degree 5 exactly. The Jacobian has degree 2 at most
    // in each of P, Q and r, so the sum is exact but for rounding as long as the determinant keeps
    // one sign.
    const double g[3] = { -std::sqrt( 0.6 ), 0.0, std::sqrt( 0.6 ) };
    const double w[3] = { 5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0 };
    // Signs of the base corners in (P, Q): nodes 1 to 4 stand at (-1, -1), (1, -1), (1, 1) and
    // (-1, 1).
    const double sp[4] = { -1, 1, 1, -1 };
    const double sq[4] = { -1, -1, 1, 1 };
    double sum = 0.0;
    for ( int i = 0; i < 3; ++i )
    {
        for ( int j = 0; j < 3; ++j )
        {
            for ( int k = 0; k < 3; ++k )
            {
                const double pp = g[i], qq = g[j], r = 0.5 + 0.5 * g[k];
                double b[3] = { 0, 0, 0 }, bp[3] = { 0, 0, 0 }, bq[3] = { 0, 0, 0 }, apex[3];
                for ( int n = 0; n < 4; ++n )
                {
                    for ( int c = 0; c < 3; ++c )
                    {
                        const double xc = x[n + 1][c];
                        b[c] += 0.25 * ( 1 + sp[n] * pp ) * ( 1 + sq[n] * qq ) * xc;
                        bp[c] += 0.25 * sp[n] * ( 1 + sq[n] * qq ) * xc;
                        bq[c] += 0.25 * sq[n] * ( 1 + sp[n] * pp ) * xc;
                    }
                }
                for ( int c = 0; c < 3; ++c ) apex[c] = x[0][c] - b[c];
                // Triple product of B_P, B_Q and x_0 - B. For the unit base with the apex 1 above,
                // it is 0.5 * 0.5 * 1 = 0.25; the weights over P and Q add up to 4 and (1 - r)^2
                // integrates to 1/3, which gives the volume 1/3.
                const double det = bp[0] * ( bq[1] * apex[2] - bq[2] * apex[1] ) - bp[1] * ( bq[0] * apex[2] - bq[2] * apex[0] ) +
                                   bp[2] * ( bq[0] * apex[1] - bq[1] * apex[0] );
                // P and Q run over [-1, 1]; dr = dg / 2.
                sum += w[i] * w[j] * w[k] * 0.5 * std::fabs( det ) * ( 1 - r ) * ( 1 - r );
            }
        }
    }
    return sum;
}

// In the cases below a is the length of the edge from node 1 to node 2, and b that of the edges
// from node 2 to 3 and from node 4 to 1, which are equally long there.
struct PyramidCase
{
    const char* what;
    std::vector<Vec> nodes; // apex, then the base
    double volume;
    float a, b, height; // what bind records
};

TEST( PyramidRules, VolumeEdgesAndHeight )
{
    // Volumes follow from base area times height over 3. The turned base has the normal (0, -0.8,
    // 0.6), so its apex is 0.4 + 0.6 = 1 above it. The trapezoid has area (2 + 1) / 2 = 1.5 and
    // height 2, hence 1.0, where the product of its edges would give about 1.49. The collinear
    // base has no plane to measure from, and its height is expected as 0.
    const std::vector<PyramidCase> cases = {
        { "unit base", { Vec( 0.5f, 0.5f, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ), Vec( 0, 1, 0 ) }, 1.0 / 3.0, 1, 1, 1 },
        { "turned out of the coordinate planes",
          { Vec( 0.5f, -0.5f, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 0.6f, 0.8f ), Vec( 0, 0.6f, 0.8f ) }, 1.0 / 3.0, 1, 1,
          1 },
        { "apex moved parallel to the base", { Vec( 2, 2, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ), Vec( 0, 1, 0 ) },
          1.0 / 3.0, 1, 1, 1 },
        { "2 x 3 base, apex 4 above", { Vec( 1, 1.5f, 4 ), Vec( 0, 0, 0 ), Vec( 2, 0, 0 ), Vec( 2, 3, 0 ), Vec( 0, 3, 0 ) }, 8.0,
          2, 3, 4 },
        { "collinear base", { Vec( 0, 1, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 3, 0, 0 ), Vec( 2, 0, 0 ) }, 0.0, 1, 2, 0 },
        // Not rectangles: the base's area counts, not the product of two edges.
        { "sheared base", { Vec( 1, 0.5f, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 2, 1, 0 ), Vec( 1, 1, 0 ) }, 1.0 / 3.0, 1,
          std::sqrt( 2.0f ), 1 },
        { "trapezoid base", { Vec( 1, 0.5f, 2 ), Vec( 0, 0, 0 ), Vec( 2, 0, 0 ), Vec( 1.5f, 1, 0 ), Vec( 0.5f, 1, 0 ) }, 1.0, 2,
          std::sqrt( 1.25f ), 2 },
    };
    for ( const PyramidCase& c : cases )
    {
        auto volume = MakeCellVolume( VolumeObjectBase::Pyramid, c.nodes );
        auto cell = Bound<glim::PyramidalCell<float>>( VolumeObjectBase::Pyramid, volume.get() );
        // The added 1 keeps the tolerance above zero for the flat case and lets it grow with the
        // volume: 1e-6 at volume 0, 9e-6 at volume 8.
        EXPECT_NEAR( cell->volume(), c.volume, 1e-6 * ( 1 + c.volume ) ) << c.what;
        EXPECT_NEAR( cell->volume(), PyramidVolumeByQuadrature( c.nodes ), 1e-6 * ( 1 + c.volume ) ) << c.what;
        EXPECT_FLOAT_EQ( cell->edgeLengthA(), c.a ) << c.what;
        EXPECT_FLOAT_EQ( cell->edgeLengthB(), c.b ) << c.what;
        EXPECT_NEAR( cell->height(), c.height, 1e-6f ) << c.what;
    }
    // A warped base and a distorted placement: still the exact volume of the cell.
    for ( const std::vector<Vec>& nodes :
          { std::vector<Vec>{ Vec( 0.4f, 0.6f, 1.3f ), Vec( 0, 0, 0 ), Vec( 1, 0, 0.3f ), Vec( 1.1f, 1, -0.2f ), Vec( 0, 0.9f, 0.1f ) },
            Mapped( Distorted( KindCases()[5].nodes, 0.1f ), Skewed() ) } )
    {
        auto volume = MakeCellVolume( VolumeObjectBase::Pyramid, nodes );
        const double expected = PyramidVolumeByQuadrature( nodes );
        EXPECT_NEAR( Bound( VolumeObjectBase::Pyramid, volume.get() )->volume(), expected, 2e-6 * expected );
    }
}

TEST( PyramidRules, FreshCellAndReferencePoint )
{
    const KindCase kind = KindCases()[5];
    // The kind is picked by its index in the table, so this stops the test if the order of the
    // table changes.
    ASSERT_EQ( kind.type, VolumeObjectBase::Pyramid );
    auto volume = MakeCellVolume<float>( kind.type, kind.nodes, { 5, 1, 2, 3, 4 } );
    glim::PyramidalCell<float> cell( volume.get() );
    EXPECT_EQ( cell.volume(), 0.0f );
    EXPECT_EQ( cell.edgeLengthA(), 0.0f );
    EXPECT_EQ( cell.height(), 0.0f );
    cell.bind( 0 );
    // N at (0, 0, 0.2): 0.2 for the apex, 0.2 for each base node.
    EXPECT_FLOAT_EQ( cell.scalarAtReferencePoint(), 0.2f * 5 + 0.2f * ( 1 + 2 + 3 + 4 ) );
    // The call above leaves the cell standing at the reference point, so a caller that still needs
    // its own point has to set it again.
    EXPECT_EQ( cell.localPoint(), Vec( 0, 0, 0.2f ) );
}

TEST( PyramidRules, FunctionsAtTheApexAndHalvedBlocks )
{
    const KindCase kind = KindCases()[5];
    auto volume = MakeCellVolume( kind.type, kind.nodes );
    glim::PyramidalCell<float> cell( volume.get() );
    // At r = 1 the base coordinates P = 2p / (1 - r) and Q = 2q / (1 - r) have a zero divisor. The
    // functions must still give the apex its full weight, for p and q other than 0 too, and the
    // derivatives must stay finite.
    for ( const Vec& p : { Vec( 0, 0, 1 ), Vec( 0.3f, -0.2f, 1 ), Vec( 5, 7, 1 ) } )
    {
        cell.setLocalPoint( p );
        for ( int i = 0; i < 5; ++i ) EXPECT_EQ( cell.interpolationFunctions()[i], i == 0 ? 1.0f : 0.0f ) << p << " " << i;
        for ( int i = 0; i < 15; ++i ) EXPECT_TRUE( std::isfinite( cell.differentialFunctions()[i] ) ) << p << " " << i;
    }
    // At (0.1, -0.1, 0.5): P = 0.4, Q = -0.4. By p: (Q - 1)/4, (1 - Q)/4, (1 + Q)/4, -(1 + Q)/4, half
    // the exact derivatives; by r: 1 and -1/4 +- PQ/4.
    cell.setLocalPoint( Vec( 0.1f, -0.1f, 0.5f ) );
    const float P = 0.4f, Q = -0.4f;
    // Three rows of five, by p, by q and by r, with the apex first in each. The functions add up
    // to 1, so each row adds up to 0: with PQ/4 = -0.04 the last one is 1 - 0.29 - 0.21 - 0.29 -
    // 0.21.
    const float expected[15] = { 0, ( Q - 1 ) / 4, ( 1 - Q ) / 4, ( 1 + Q ) / 4, -( 1 + Q ) / 4,
                                 0, ( P - 1 ) / 4, -( 1 + P ) / 4, ( 1 + P ) / 4, ( 1 - P ) / 4,
                                 1, -0.25f + P * Q / 4, -0.25f - P * Q / 4, -0.25f + P * Q / 4, -0.25f - P * Q / 4 };
    for ( int i = 0; i < 15; ++i ) EXPECT_NEAR( cell.differentialFunctions()[i], expected[i], 1e-6f ) << i;
    // The third Jacobian row of the reference pyramid is (0, 0, 1) everywhere.
    cell.bind( 0 );
    for ( const Vec& p : InteriorPoints( Element::Pyramid ) )
    {
        cell.setLocalPoint( p );
        const qiv::Matrix33<float> j = cell.jacobianMatrix();
        ExpectNear( Vec( j( 2, 0 ), j( 2, 1 ), j( 2, 2 ) ), Vec( 0, 0, 1 ), 1e-6f, "row r" );
        // The derivatives by p and by q are both halved, so where the exact row would be (1, 0, 0)
        // the matrix has (0.5, 0, 0), and its determinant is a quarter of the exact one.
        ExpectNear( Vec( j( 0, 0 ), j( 0, 1 ), j( 0, 2 ) ), Vec( 0.5f, 0, 0 ), 1e-6f, "row p, halved" );
    }
}

// The unit cube is cut into six pyramids that have its centre as apex and a face as base. The axis
// with the largest distance d from 0.5 picks the piece; r is 1 - 2d, and the other two offsets,
// taken in cyclic order, become p and q. For (0.5, 0.125, 0.75) the offsets are 0, -0.375 and
// 0.25, so axis 2 wins, r = 0.25, p = 0.25 from the third number and q = 0 from the first.
TEST( PyramidRules, Fold )
{
    struct Case
    {
        float u1, u2, u3;
        Vec expected;
    };
    const std::vector<Case> cases = {
        { 0.875f, 0.625f, 0.5f, Vec( 0.125f, 0, 0.25f ) }, // axis 1
        { 0.5f, 0.125f, 0.75f, Vec( 0.25f, 0, 0.25f ) },   // axis 2
        { 0.5f, 0.5f, 0.125f, Vec( 0, 0, 0.25f ) },        // axis 3
        // Ties: 2 over 1, 1 over 3, 3 over 2.
        { 0.75f, 0.25f, 0.5f, Vec( 0, 0.25f, 0.5f ) },
        { 0.75f, 0.5f, 0.25f, Vec( 0, -0.25f, 0.5f ) },
        { 0.5f, 0.75f, 0.25f, Vec( 0, 0.25f, 0.5f ) },
        { 0.5f, 0.5f, 0.5f, Vec( 0, 0, 1 ) },      // the cube's centre is the apex
        { 0.0f, 0.25f, 0.75f, Vec( -0.25f, 0.25f, 0 ) }, // a face of the cube is the base
        { 14459717 / Two24, 1790230 / Two24, 9769033 / Two24, Vec( 1380425 / Two24, 6071109 / Two24, 3580460 / Two24 ) },
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( glim::PyramidalCell<float>::Fold( c.u1, c.u2, c.u3 ), c.expected ) << c.u1 << " " << c.u2 << " " << c.u3;
    }
}

TEST( TriangleRules, Fold )
{
    EXPECT_EQ( glim::TriangleCell<float>::Fold( 0.25f, 0.75f ), Vec( 0.25f, 0.75f, 0 ) ); // sum exactly 1 stays
    // The sum 1.25 is beyond the diagonal, so both numbers are reflected: (1 - 0.75, 1 - 0.5).
    EXPECT_EQ( glim::TriangleCell<float>::Fold( 0.75f, 0.5f ), Vec( 0.25f, 0.5f, 0 ) );
    EXPECT_EQ( glim::TriangleCell<float>::Fold( 0.1f, 0.2f ), Vec( 0.1f, 0.2f, 0 ) );
}

// Draw after draw, the triangles fold the pair of the generator's sequence and the squares take it
// as it is, with the global point the image of the local one.
TEST( SurfaceRules, DrawsFollowTheSequence )
{
    for ( const KindCase& kind : KindCases() )
    {
        if ( !IsSurface( kind.element ) ) continue;
        auto volume = MakeCellVolume<short>( kind.type, Mapped( kind.nodes, Skewed() ) );
        auto cell = MakeCell<short>( kind.type, volume.get() );
        cell->bind( 0 );
        // Opened anew for each kind, so every kind starts at the first step, as g does. It must
        // have the cell's value type, because each type has a generator of its own.
        const glim_test::FreshGenerator<short> fresh;
        glim::Xorshift128 g;
        int folded = 0;
        for ( int i = 0; i < 50; ++i )
        {
            // Separate statements fix the order of the two steps; as arguments of one call they
            // could be evaluated either way round.
            const float u1 = g.uniform();
            const float u2 = g.uniform();
            const Vec x = cell->randomSampling();
            const Vec expected = kind.element == Element::Triangle ? glim::TriangleCell<short>::Fold( u1, u2 ) : Vec( u1, u2, 0 );
            folded += u1 + u2 > 1.0f;
            ASSERT_EQ( cell->localPoint(), expected ) << kind.name << " draw " << i;
            ExpectNear( x, Skewed().apply( expected ), 2e-6f, kind.name );
        }
        // About half of the 50 pairs should sum to more than 1; this makes sure that the folding
        // branch was really taken.
        EXPECT_GT( folded, 10 );
    }
}

// The normal is not of unit length: for a triangle its length is twice the area, for a rectangle
// it is the area. The standing triangle with legs 2 and 3 thus has area 3 and normal (6, 0, 0).
struct SurfaceCase
{
    const char* what;
    CellType type;
    std::vector<Vec> nodes;
    float area;
    Vec normal; // at every local point
};

TEST( SurfaceRules, AreasAndNormals )
{
    const CellType tri = VolumeObjectBase::Triangle;
    const CellType tri6 = VolumeObjectBase::QuadraticTriangle;
    const CellType quad = VolumeObjectBase::Square;
    const CellType quad8 = VolumeObjectBase::QuadraticSquare;
    const float h = 0.5f;
    // The squares have node 1 at the local origin: node 0 lies at local (0, 1), node 2 at (1, 0)
    // and node 3 at (1, 1).
    const std::vector<SurfaceCase> cases = {
        { "unit triangle", tri, { Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ) }, 0.5f, Vec( 0, 0, 1 ) },
        { "unit triangle, nodes 1 and 2 swapped", tri, { Vec( 0, 0, 0 ), Vec( 0, 1, 0 ), Vec( 1, 0, 0 ) }, 0.5f, Vec( 0, 0, -1 ) },
        { "collinear triangle", tri, { Vec( 0, 0, 0 ), Vec( 1, 1, 1 ), Vec( 2, 2, 2 ) }, 0.0f, Vec( 0, 0, 0 ) },
        { "standing triangle 2 x 3", tri, { Vec( 0, 0, 0 ), Vec( 0, 2, 0 ), Vec( 0, 0, 3 ) }, 3.0f, Vec( 6, 0, 0 ) },
        { "unit six-node triangle", tri6,
          { Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ), Vec( h, 0, 0 ), Vec( h, h, 0 ), Vec( 0, h, 0 ) }, 0.5f, Vec( 0, 0, 1 ) },
        { "unit square", quad, { Vec( 0, 1, 0 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ) }, 1.0f, Vec( 0, 0, 1 ) },
        { "rectangle 2 x 3", quad, { Vec( 0, 3, 0 ), Vec( 0, 0, 0 ), Vec( 2, 0, 0 ), Vec( 2, 3, 0 ) }, 6.0f, Vec( 0, 0, 6 ) },
        { "coincident corners", quad, { Vec( 1, 1, 1 ), Vec( 1, 1, 1 ), Vec( 1, 1, 1 ), Vec( 1, 1, 1 ) }, 0.0f, Vec( 0, 0, 0 ) },
        { "unit eight-node square", quad8,
          { Vec( 0, 1, 0 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ), Vec( 0, h, 0 ), Vec( h, 0, 0 ), Vec( 1, h, 0 ),
            Vec( h, 1, 0 ) },
          1.0f, Vec( 0, 0, 1 ) },
    };
    for ( const SurfaceCase& c : cases )
    {
        std::vector<float> values;
        // Values that differ from node to node: the surface kinds return the normal from gradient,
        // and these must not change it.
        for ( size_t i = 0; i < c.nodes.size(); ++i ) values.push_back( 7.0f * i - 3.0f );
        auto volume = MakeCellVolume( c.type, c.nodes, values );
        auto cell = Bound( c.type, volume.get() );
        EXPECT_FLOAT_EQ( cell->volume(), c.area ) << c.what;
        const Element e = c.type == tri || c.type == tri6 ? Element::Triangle : Element::Square;
        for ( const Vec& p : InteriorPoints( e ) )
        {
            cell->setLocalPoint( p );
            ExpectNear( cell->gradient(), c.normal, 1e-6f, std::string( c.what ) + " normal" );
        }
        ExpectNear( Vec( cell->localToGlobal( Vec( 0.3f, 0.7f, 0 ) ) ), cell->localToGlobal( Vec( 0.3f, 0.7f, 0 ) ), 0, c.what );
    }
    // The four-node kind maps (s, t, 0) of the unit square onto (s, t, 0).
    auto volume = MakeCellVolume( quad, cases[5].nodes );
    auto cell = Bound( quad, volume.get() );
    for ( const Vec& p : { Vec( 0.3f, 0.7f, 0 ), Vec( 0.9f, 0.05f, 0 ), Vec( 0.5f, 0.5f, 0 ) } )
    {
        cell->setLocalPoint( p );
        ExpectNear( cell->localToGlobal( p ), p, 1e-7f, "unit square map" );
    }
    // A warped four-node cell measures the triangles (0, 1, 2) and (0, 2, 3).
    auto warped = MakeCellVolume( quad, { Vec( 0, 1, 0 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 1 ) } );
    // Triangle (0, 1, 2) has area 1/2. Triangle (0, 2, 3) has edges (1, -1, 0) and (1, 0, 1),
    // whose cross product (-1, -1, 1) has length sqrt(3), so it adds sqrt(3) / 2, for about 1.366
    // in all.
    EXPECT_FLOAT_EQ( Bound( quad, warped.get() )->volume(), static_cast<float>( 0.5 + 0.5 * std::sqrt( 3.0 ) ) );
}

// Midside nodes lifted off the corner plane curve the surface: the area is still the corners', the
// normal turns with the point, and sampled points leave the plane.
TEST( SurfaceRules, CurvedQuadraticKinds )
{
    for ( const CellType type : { VolumeObjectBase::QuadraticTriangle, VolumeObjectBase::QuadraticSquare } )
    {
        KindCase kind;
        for ( const KindCase& c : KindCases() )
        {
            if ( c.type == type ) kind = c;
        }
        std::vector<Vec> nodes = kind.nodes;
        auto flat = MakeCellVolume( type, nodes );
        // Node 4 is a midside node in both kinds, so the corners stay in the plane.
        nodes[4].z() = 0.3f;
        auto curved = MakeCellVolume( type, nodes );
        auto a = Bound( type, flat.get() );
        auto b = Bound( type, curved.get() );
        // Compared for equality, because the measure depends on the corners alone and both cells
        // have the same ones.
        EXPECT_EQ( b->volume(), a->volume() ) << kind.name;
        b->setLocalPoint( Vec( 0.2f, 0.2f, 0 ) );
        const Vec n1 = b->gradient();
        b->setLocalPoint( Vec( 0.6f, 0.3f, 0 ) );
        const Vec n2 = b->gradient();
        EXPECT_FALSE( n1 == n2 ) << kind.name;
        EXPECT_GT( std::fabs( n1.x() ) + std::fabs( n1.y() ), 0.05f ) << kind.name;
        int lifted = 0;
        // Only node 4 has a z other than 0, so z is 0.3 times its function at the drawn point. The
        // draws go on from wherever the shared float sequence stands, so the count is held to a
        // wide margin only.
        for ( int i = 0; i < 100; ++i ) lifted += b->randomSampling().z() > 1e-3f;
        EXPECT_GT( lifted, 50 ) << kind.name;
    }
}

TEST( SurfaceRules, EveryLinearTriangleCellPrintsOneLine )
{
    const KindCase tri = KindCases()[6];
    const KindCase tri6 = KindCases()[7];
    ASSERT_EQ( tri.type, VolumeObjectBase::Triangle );
    ASSERT_EQ( tri6.type, VolumeObjectBase::QuadraticTriangle );
    auto v3 = MakeCellVolume( tri.type, tri.nodes );
    auto v6 = MakeCellVolume( tri6.type, tri6.nodes );
    // Capture starts after the volumes exist, so it holds just what the cells print, one line for
    // each linear triangle whatever its value type.
    testing::internal::CaptureStdout();
    {
        glim::TriangleCell<char> a( v3.get() );
        glim::TriangleCell<double> b( v3.get() );
        glim::TriangleCell<float> c( v3.get() );
        glim::QuadraticTriangleCell<float> d( v6.get() );
    }
    EXPECT_EQ( testing::internal::GetCapturedStdout(), "Triangle AAAA\nTriangle AAAA\nTriangle AAAA\n" );
    testing::internal::CaptureStdout();
    {
        glim::QuadraticTriangleCell<int> d( v6.get() );
        glim::SquareCell<int> e( v3.get() );
    }
    EXPECT_EQ( testing::internal::GetCapturedStdout(), "" );
}

// The surface kinds have no reference point: scalarAtReferencePoint is the value at the current point.
// volume moves no point on the pyramid and the surface kinds.
TEST( SurfaceRules, ReferencePointStaysAndVolumeMovesNothing )
{
    for ( const KindCase& kind : KindCases() )
    {
        if ( kind.element != Element::Pyramid && !IsSurface( kind.element ) ) continue;
        std::vector<float> values;
        for ( size_t i = 0; i < kind.nodes.size(); ++i ) values.push_back( static_cast<float>( i * i ) );
        auto volume = MakeCellVolume( kind.type, Mapped( kind.nodes, Skewed() ), values );
        auto cell = Bound( kind.type, volume.get() );
        const Vec global = cell->randomSampling();
        const Vec local = cell->localPoint();
        // Copied out, because the pointer leads to the cell's current functions, which a call that
        // moved the point would overwrite.
        std::vector<float> functions( cell->interpolationFunctions(), cell->interpolationFunctions() + kind.nodes.size() );
        cell->volume();
        EXPECT_EQ( cell->localPoint(), local ) << kind.name;
        EXPECT_EQ( cell->globalPoint(), global ) << kind.name;
        for ( size_t i = 0; i < functions.size(); ++i ) EXPECT_EQ( cell->interpolationFunctions()[i], functions[i] ) << kind.name;
        // The pyramid leaves here: its reference value is taken at (0, 0, 0.2), which moves the
        // point.
        if ( !IsSurface( kind.element ) ) continue;
        const float value = cell->scalar();
        EXPECT_EQ( cell->scalarAtReferencePoint(), value ) << kind.name;
        EXPECT_EQ( cell->localPoint(), local ) << kind.name;
    }
}

// A degenerate surface cell has no inverse map: setGlobalPoint stores the point and leaves a finite
// local point in the reference element's plane.
TEST( SurfaceRules, DegenerateCellsInvertToFinitePoints )
{
    for ( const KindCase& kind : KindCases() )
    {
        if ( !IsSurface( kind.element ) ) continue;
        for ( const std::vector<Vec>& nodes :
              { std::vector<Vec>( kind.nodes.size(), Vec( 1, 2, 3 ) ), Mapped( kind.nodes, Affine{ { { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } }, { 0, 0, 0 } } ) } )
        {
            auto volume = MakeCellVolume( kind.type, nodes );
            auto cell = Bound( kind.type, volume.get() );
            // Both shapes lack an area: the first puts all nodes on one point, the second on one
            // line. The point set here lies on neither, so no local point could map to it.
            cell->setGlobalPoint( Vec( 0.5f, 0.25f, 4 ) );
            EXPECT_EQ( cell->globalPoint(), Vec( 0.5f, 0.25f, 4 ) ) << kind.name;
            const Vec p = cell->localPoint();
            EXPECT_TRUE( std::isfinite( p.x() ) && std::isfinite( p.y() ) && p.z() == 0.0f ) << kind.name << " " << p;
            EXPECT_EQ( cell->gradient(), Vec( 0, 0, 0 ) ) << kind.name;
        }
    }
}

} // namespace
