/*
 * Checks uniform sampling over a precomputed density map, the path taken for the non-float value
 * types and for float volumes without a synthesizer. SampleTyped runs the sampler, whose
 * constructor generates the particles, and ExpectedCounts derives each cell's expectation from the
 * sampler's own density map. ReplayTyped then repeats the generation from fresh generators, one
 * for the counts and one for the points, so serial builds can compare particles and generator
 * state exactly. Threaded builds fall back on bounds and statistics. Exact tests need the
 * generators reset before the sampler runs.
 */
#include "server/particle/CellByCellUniformSampling.h"

#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplerRandom.h"
#include "server/particle/ValueDensityMap.h"
#include "tests/server/cell/CellKindCases.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using glim::CellByCellUniformSampling;
using glim::SamplerRandom;
using glim::Xorshift128;

// 256-entry default ramps (opacity entry i is i / 255) over [0, 1]: mapping moves both to the volume's
// value range before it builds the density map.
glim::TransferFunction DefaultRamps()
{
    // The range set here is only a starting point: for the cube of 100 x it ends up as 0 to 100,
    // which the tests read back from the sampler.
    glim::TransferFunction f( 256 );
    f.colorMap().setRange( 0.0f, 1.0f );
    f.opacityMap().setRange( 0.0f, 1.0f );
    return f;
}

// The step is the tests' control over the number of particles: a smaller step gives a higher
// density. On the cube of 100 x a step of 50 gives some hundreds of particles and a step of 2 more
// than 30000. The synthesizer is null unless a test passes one.
std::unique_ptr<CellByCellUniformSampling> SampleTyped( glim::UnstructuredVolumeObject& volume, const float step,
                                                        TransferFunctionSynthesizer* synthesizer = nullptr,
                                                        const float particle_density = 1.0f,
                                                        const CropRegion& crop = CropRegion() )
{
    const qiv::Camera camera = particle_test::Camera512();
    return std::make_unique<CellByCellUniformSampling>( &camera, &volume, 1, step, DefaultRamps(), synthesizer, crop,
                                                        particle_density, false );
}

// Eight nodes as x, y, z triples, the face z = 1 first and then z = 0 in the same turning order.
// The hexahedra of CubeGrid list their nodes in this order too.
const std::vector<float> CubeNodes = { 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };

// The unit-cube hexahedron with value 100 x; further components 7 + 3 y, 2 + 5 z, ...
template <typename T>
void CubeOf100X( glim::UnstructuredVolumeObject& v, const uint64_t veclen = 1 )
{
    std::vector<T> values;
    // Nodes have x = 0 or 1, so the values are 0 and 100, which fit even a signed char. The field
    // is therefore the same for each value type.
    for ( int i = 0; i < 8; ++i ) values.push_back( static_cast<T>( 100 * CubeNodes[3 * i] ) );
    for ( uint64_t k = 1; k < veclen; ++k )
    {
        for ( int i = 0; i < 8; ++i )
        {
            // Components are stored one after the other, all eight nodes of component 0 first.
            // Component 1 is 7 + 3 y, and later ones are 2 + 5 z, which lets a test tell from a
            // result which component was read.
            values.push_back( static_cast<T>( k == 1 ? 7 + 3 * CubeNodes[3 * i + 1] : 2 + 5 * CubeNodes[3 * i + 2] ) );
        }
    }
    particle_test::MakeVolume<T>( v, glim::VolumeObjectBase::Hexahedra, CubeNodes, { 0, 1, 2, 3, 4, 5, 6, 7 }, values,
                                  veclen );
}

// n x n x n hexahedra over [0, 1]^3 with node value 100 x.
template <typename T>
void CubeGrid( glim::UnstructuredVolumeObject& v, const unsigned int n )
{
    // n cells along an edge need n + 1 nodes, so n = 3 gives 64 nodes and 27 cells.
    const unsigned int m = n + 1;
    std::vector<float> coords;
    std::vector<T> values;
    for ( unsigned int k = 0; k < m; ++k )
    {
        for ( unsigned int j = 0; j < m; ++j )
        {
            for ( unsigned int i = 0; i < m; ++i )
            {
                coords.insert( coords.end(), { static_cast<float>( i ) / n, static_cast<float>( j ) / n,
                                               static_cast<float>( k ) / n } );
                // Integer arithmetic, multiplied before dividing: n = 3 gives 0, 33, 66 and 100,
                // truncated where 100 x is not whole. With n = 10 the values are exact.
                values.push_back( static_cast<T>( 100 * i / n ) );
            }
        }
    }
    // Matches the order in which the nodes were pushed, x fastest and z slowest. For n = 3, node
    // (1, 2, 0) has index (0 * 4 + 2) * 4 + 1 = 9.
    const auto id = [m]( unsigned int i, unsigned int j, unsigned int k ) { return ( k * m + j ) * m + i; };
    std::vector<unsigned int> connections;
    for ( unsigned int k = 0; k < n; ++k )
    {
        for ( unsigned int j = 0; j < n; ++j )
        {
            for ( unsigned int i = 0; i < n; ++i )
            {
                // The face at k + 1 comes first, as in CubeNodes. Cells are also numbered with x
                // fastest, so c % n is a cell's column along x; the column statistics below rely
                // on it.
                connections.insert( connections.end(),
                                    { id( i, j, k + 1 ), id( i + 1, j, k + 1 ), id( i + 1, j + 1, k + 1 ),
                                      id( i, j + 1, k + 1 ), id( i, j, k ), id( i + 1, j, k ), id( i + 1, j + 1, k ),
                                      id( i, j + 1, k ) } );
            }
        }
    }
    particle_test::MakeVolume<T>( v, glim::VolumeObjectBase::Hexahedra, coords, connections, values );
}

// Wraps the sampler's density map for lookup by value, using the range its colour map has after
// generation. Because the map comes from the sampler, the tests check how the map is used and not
// the entries in it.
glim::ValueDensityMap DensityOf( const CellByCellUniformSampling& sampler )
{
    return glim::ValueDensityMap( sampler.densityMap(), sampler.transferFunction().opacityMap().resolution(),
                                  sampler.transferFunction().colorMap().minValue(),
                                  sampler.transferFunction().colorMap().maxValue() );
}

// The expected count V x d of every cell, from an independent cell object.
template <typename T>
std::vector<float> ExpectedCounts( const glim::UnstructuredVolumeObject& volume, const CellByCellUniformSampling& sampler )
{
    // Needs a sampler that has already run, since its density map and value range are read here.
    const glim::ValueDensityMap density = DensityOf( sampler );
    auto cell = celltest::MakeCell<T>( volume.cellType(), &volume );
    std::vector<float> p;
    for ( uint32_t c = 0; c < volume.numberOfCells(); ++c )
    {
        cell->bind( c, 0 );
        // One density for the whole cell, looked up at the mean of its node values. The cube of
        // 100 x averages 50, so with volume 1 its expectation is the density at 50.
        p.push_back( cell->volume() * density.density( cell->averagedScalar() ) );
    }
    return p;
}

// What the sampler must produce from fresh generators: one count draw per cell, then the cell's points,
// each with its negative gradient.
struct Replay
{
    // One count per cell, in cell order and including cells with 0 particles.
    std::vector<uint64_t> counts;
    // Three floats per particle, cell after cell, as in the sampler's own arrays. These are the
    // points as drawn, before any coordinate expression is applied.
    std::vector<float> positions;
    std::vector<float> normals;
    // State of the count generator after the last cell. Comparing it with the sampler's state
    // reveals a draw too many or too few even when the particles agree.
    Xorshift128 sampler_after;
};

// Only meaningful against a sampler that ran serially and from fresh generators. The count draws
// come from a local generator, so SamplerRandom keeps the state the sampler left; the point
// generator of CellBase<T> is overwritten.
template <typename T>
Replay ReplayTyped( const glim::UnstructuredVolumeObject& volume, const CellByCellUniformSampling& sampler )
{
    Replay r;
    const std::vector<float> expected = ExpectedCounts<T>( volume, sampler );
    Xorshift128 draws;
    // The points have a generator of their own, shared by the cells of type T. It is reset so that
    // the first point below uses the same words as the sampler's first point.
    glim::CellBase<T>::RandomGenerator() = Xorshift128();
    auto cell = celltest::MakeCell<T>( volume.cellType(), &volume );
    for ( uint32_t c = 0; c < volume.numberOfCells(); ++c )
    {
        cell->bind( c, 0 );
        // The draw is taken even if the expectation is 0. Skipping it would shift the counts of
        // the cells that follow.
        const uint64_t n = SamplerRandom::StochasticRound( expected[c], SamplerRandom::ToUniform( draws.next() ) );
        r.counts.push_back( n );
        for ( uint64_t i = 0; i < n; ++i )
        {
            const qiv::Vector3<float> p = cell->randomSampling();
            // Read after randomSampling, while the cell still holds the point just drawn.
            const qiv::Vector3<float> g = cell->gradient();
            r.positions.insert( r.positions.end(), { p.x(), p.y(), p.z() } );
            r.normals.insert( r.normals.end(), { -g.x(), -g.y(), -g.z() } );
        }
    }
    r.sampler_after = draws;
    return r;
}

// Copies the array into a vector so that whole results can be compared with EXPECT_EQ.
std::vector<float> Floats( const qiv::ValueArray<float>& a ) { return std::vector<float>( a.data(), a.data() + a.size() ); }

using particle_test::Upcoming;

using particle_test::FreshTypedGenerators;

// Holds no state. It only gives the typed suite a name, under which the test body below is built
// once for each listed value type.
template <typename T>
class UniformTypedSampling : public testing::Test
{
};

using particle_test::NonFloatTypes;
TYPED_TEST_SUITE( UniformTypedSampling, NonFloatTypes );

// Every value type: count from the density map, colour from the colour map (moved to the volume's range)
// at the interpolated value, normal the negative value gradient; the attached synthesizer, the crop
// region and the particle density are not used, and no histograms are made.
TYPED_TEST( UniformTypedSampling, SamplesTheCubeOverTheDensityMap )
{
    typedef TypeParam T;
    // Resets both generators before the sampler runs, which the replay at the end of the test
    // depends on.
    FreshTypedGenerators<T> fresh;
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<T>( volume );
    // Nothing of the cube is inside this crop region.
    CropRegion crop;
    crop.setType( CropRegion::Box );
    const float box[6] = { 5, 5, 5, 6, 6, 6 };
    crop.setParameters( box );
    // The density factor of 4 and the crop region far from the cube are there to be ignored.
    // Applying the first would multiply the count, and applying the second would leave no
    // particles.
    auto sampler = SampleTyped( volume, 50.0f, synthesizer.get(), 4.0f, crop );

    EXPECT_EQ( sampler->transferFunction().colorMap().minValue(), 0.0f );
    EXPECT_EQ( sampler->transferFunction().colorMap().maxValue(), 100.0f );
    const std::vector<float> expected = ExpectedCounts<T>( volume, *sampler );
    ASSERT_EQ( expected.size(), 1u );
    const uint64_t n = sampler->coords().size() / 3;
    // With an expectation above 100, a count scaled by 4 cannot fall between the floor and the
    // floor plus 1 checked below.
    ASSERT_GT( expected[0], 100.0f );
    EXPECT_GE( static_cast<float>( n ), std::floor( expected[0] ) ) << "the particle density is not applied";
    EXPECT_LE( static_cast<float>( n ), std::floor( expected[0] ) + 1.0f );
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 0u );
    EXPECT_EQ( sampler->opacityFrequencyTables().size(), 0u );
    ASSERT_EQ( sampler->sizes().size(), 1u );
    EXPECT_EQ( sampler->sizes()[0], 1.0f );
    // A synthesizer that had been evaluated would have recorded the ranges of its variables.
    EXPECT_TRUE( synthesizer->variableRange().empty() );

    const qiv::ColorMap& colors = sampler->transferFunction().colorMap();
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float* p = &sampler->coords()[3 * i];
        for ( int k = 0; k < 3; ++k )
        {
            EXPECT_GE( p[k], -1e-6f );
            EXPECT_LE( p[k], 1.0f + 1e-6f );
        }
        // The field is 100 x, so its gradient is (100, 0, 0) at each point, and the normal is the
        // opposite, at full length.
        EXPECT_NEAR( sampler->normals()[3 * i], -100.0f, 1e-2f );
        EXPECT_NEAR( sampler->normals()[3 * i + 1], 0.0f, 1e-2f );
        EXPECT_NEAR( sampler->normals()[3 * i + 2], 0.0f, 1e-2f );
        // The field is linear in x, so the interpolated value can be read off the particle: x =
        // 0.25 has value 25. The colours may differ by one step because of rounding.
        const qiv::RGBColor rgb = colors.at( 100.0f * p[0] );
        EXPECT_NEAR( sampler->colors()[3 * i], rgb.r(), 1 );
        EXPECT_NEAR( sampler->colors()[3 * i + 1], rgb.g(), 1 );
        EXPECT_NEAR( sampler->colors()[3 * i + 2], rgb.b(), 1 );
    }

#ifdef GLIM_SERIAL_BUILD
    // Copied straight after sampling, as the state that the replay's count generator must reach
    // too.
    const Xorshift128 after = SamplerRandom::State();
    const Replay replay = ReplayTyped<T>( volume, *sampler );
    EXPECT_EQ( replay.counts[0], n );
    EXPECT_EQ( replay.positions, Floats( sampler->coords() ) );
    EXPECT_EQ( replay.normals, Floats( sampler->normals() ) );
    EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) );
#endif
}

#ifdef GLIM_SERIAL_BUILD
// Worked case: 27 cells of value 100 x in cell order, one draw each before the cell's points.
TEST( UniformTypedSamplingExact, CountsOfTheGridFollowThePublishedDraws )
{
    // Resets the sequence for unsigned char; the grid's node values 0, 33, 66 and 100 fit the
    // type.
    FreshTypedGenerators<unsigned char> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeGrid<unsigned char>( volume, 3 );
    auto sampler = SampleTyped( volume, 20.0f );
    const Xorshift128 after = SamplerRandom::State();
    const std::vector<float> expected = ExpectedCounts<unsigned char>( volume, *sampler );
    ASSERT_EQ( expected.size(), 27u );

    // The first cell by hand: its fraction against the first published draw.
    const float u0 = SamplerRandom::ToUniform( Xorshift128().next() );
    const float whole = std::floor( expected[0] );
    // Worked out without StochasticRound, so that an error in that function cannot hide in both
    // the sampler and the replay.
    const uint64_t first = static_cast<uint64_t>( whole ) + ( expected[0] - whole > u0 ? 1 : 0 );

    const Replay replay = ReplayTyped<unsigned char>( volume, *sampler );
    EXPECT_EQ( replay.counts[0], first );
    uint64_t total = 0;
    bool rounded_up = false;
    bool rounded_down = false;
    for ( uint32_t c = 0; c < 27; ++c )
    {
        total += replay.counts[c];
        const float w = std::floor( expected[c] );
        // The conditional picks which of the two flags is set. An expectation without a fraction
        // cannot be rounded either way, so such cells set neither.
        if ( expected[c] > w ) ( static_cast<float>( replay.counts[c] ) > w ? rounded_up : rounded_down ) = true;
    }
    // The replay meets both roundings, so a floor or a nearest rule cannot pass.
    EXPECT_TRUE( rounded_up );
    EXPECT_TRUE( rounded_down );
    EXPECT_EQ( sampler->coords().size(), 3 * total );
    EXPECT_EQ( replay.positions, Floats( sampler->coords() ) );
    EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) ) << "one draw per cell";
}
#endif

// All ten kinds over their reference cells with value 50 + 40 x: points inside the cell; the solid kinds
// take the negative value gradient, the planar kinds the opposite of their surface normal.
TEST( UniformTypedSamplingKinds, EveryKindIsSampled )
{
    // Each kind gets a volume of one cell whose node list is also its connection list, so node i
    // of the cell is node i of the volume.
    for ( const celltest::KindCase& c : celltest::KindCases() )
    {
        std::vector<short> values;
        std::vector<unsigned int> connections;
        for ( size_t i = 0; i < c.nodes.size(); ++i )
        {
            values.push_back( static_cast<short>( 50 + 40 * c.nodes[i].x() ) );
            connections.push_back( static_cast<unsigned int>( i ) );
        }
        auto volume = celltest::MakeVolume<short>( c.type, c.nodes, connections, values );
        // Made anew in each pass, because the replay at its end compares from the first word of
        // both generators.
        FreshTypedGenerators<short> fresh;
        testing::internal::CaptureStdout();
        auto sampler = SampleTyped( *volume, 50.0f );
        testing::internal::GetCapturedStdout();
        const uint64_t n = sampler->coords().size() / 3;
        // Guards the loop from passing without a particle, and makes the pointer to the first
        // normal valid.
        ASSERT_GT( n, 20u ) << c.name;
        const bool planar = celltest::IsSurface( c.element );
        const float* first = &sampler->normals()[0];
        for ( uint64_t i = 0; i < n; ++i )
        {
            const float* p = &sampler->coords()[3 * i];
            const float* normal = &sampler->normals()[3 * i];
            EXPECT_TRUE( celltest::InsideElement( c.element, celltest::Vec( p[0], p[1], p[2] ), 1e-5f ) ) << c.name;
            if ( planar )
            {
                // The reference cells lie in z = 0 with counter-clockwise or clockwise nodes; flat cells
                // have one normal throughout.
                EXPECT_EQ( normal[0], 0.0f ) << c.name;
                EXPECT_EQ( normal[1], 0.0f ) << c.name;
                EXPECT_NE( normal[2], 0.0f ) << c.name;
                // The sign of z depends on the node order and is left open here; what counts is
                // that all particles of the cell agree with the first.
                EXPECT_NEAR( normal[2], first[2], 1e-5f ) << c.name;
            }
            else
            {
                // The value rises by 40 per unit of x, so the negative gradient is (-40, 0, 0).
                EXPECT_NEAR( normal[0], -40.0f, 0.05f ) << c.name;
                EXPECT_NEAR( normal[1], 0.0f, 0.05f ) << c.name;
                EXPECT_NEAR( normal[2], 0.0f, 0.05f ) << c.name;
            }
        }
#ifdef GLIM_SERIAL_BUILD
        const Xorshift128 after = SamplerRandom::State();
        testing::internal::CaptureStdout();
        const Replay replay = ReplayTyped<short>( *volume, *sampler );
        testing::internal::GetCapturedStdout();
        EXPECT_EQ( replay.counts[0], n ) << c.name;
        EXPECT_EQ( replay.positions, Floats( sampler->coords() ) ) << c.name;
        EXPECT_EQ( replay.normals, Floats( sampler->normals() ) ) << c.name;
        EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) ) << c.name;
#endif
    }
}

// A triangle's particles share one normal: the negative edge cross product, of length twice the area.
TEST( UniformTypedSamplingKinds, TriangleNormalIsTheNegativeEdgeCrossProduct )
{
    // The edges from the first node are (2, 0, 0) and (0, 3, 0). Their cross product is (0, 0, 6),
    // twice the area of 3, so the stored normal has z = -6. The node values 0, 100 and 50 have no
    // part in it.
    auto volume = celltest::MakeCellVolume<int>( glim::VolumeObjectBase::Triangle,
                                                 { celltest::Vec( 1, 1, 0 ), celltest::Vec( 3, 1, 0 ), celltest::Vec( 1, 4, 0 ) },
                                                 { 0, 100, 50 } );
    testing::internal::CaptureStdout();
    auto sampler = SampleTyped( *volume, 50.0f );
    const std::string out = testing::internal::GetCapturedStdout();
    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( n, 20u );
    for ( uint64_t i = 0; i < n; ++i )
    {
        EXPECT_EQ( sampler->normals()[3 * i], 0.0f );
        EXPECT_EQ( sampler->normals()[3 * i + 1], 0.0f );
        EXPECT_EQ( sampler->normals()[3 * i + 2], -6.0f );
        EXPECT_EQ( sampler->coords()[3 * i + 2], 0.0f );
    }
}

// A refused kind has to be turned away before anything else happens: no expression is parsed, no
// number drawn and no array of the sampler changed.
TEST( UniformTypedSamplingKinds, PointAndUnknownKindsAreRefused )
{
    for ( const auto type : { glim::VolumeObjectBase::Point, glim::VolumeObjectBase::UnknownCellType } )
    {
        FreshTypedGenerators<int> fresh;
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<int>( volume );
        // Only the kind is replaced on an otherwise valid cube, so the refusal cannot come from
        // the data.
        volume.setCellType( type );
        // The faulty text is never parsed.
        const CoordinateSynthesis record( 0, "x)", "", "" );
        volume.setCoordinateSynthesis( &record );
        testing::internal::CaptureStderr();
        auto sampler = SampleTyped( volume, 50.0f );
        EXPECT_NE( testing::internal::GetCapturedStderr().find( "Unsupported cell type." ), std::string::npos );
        EXPECT_EQ( sampler->coords().size(), 0u );
        // Compared with a default PointObject, because a normal run would have set the size array
        // to a single 1.
        EXPECT_EQ( sampler->sizes().size(), glim::PointObject().sizes().size() ) << "left alone";
#ifdef GLIM_SERIAL_BUILD
        EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( Xorshift128() ) ) << "no draw";
#endif
    }
}

// Positions are uniform in the cell whatever the density inside it: on the cube of value 100 x a rule
// that follows the density would put the mean of x near 3/4.
TEST( UniformTypedSamplingStatistics, PositionsAreUniformInTheCell )
{
    FreshTypedGenerators<unsigned short> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<unsigned short>( volume );
    auto sampler = SampleTyped( volume, 2.0f );
    const uint64_t n = sampler->coords().size() / 3;
    // The limits below assume a sample of this size: with 30000 points the mean of a coordinate
    // scatters by about 0.0017, and so does the share of a bin, which puts the limit of 0.006
    // beyond three standard deviations.
    ASSERT_GT( n, 30000u );
    const int bins = 10;
    double mean[3] = { 0, 0, 0 };
    std::vector<double> histogram( bins, 0.0 );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float* p = &sampler->coords()[3 * i];
        for ( int k = 0; k < 3; ++k ) mean[k] += p[k];
        // A point at exactly x = 1 would give index 10, so it is counted in the last bin.
        histogram[std::min( bins - 1, static_cast<int>( p[0] * bins ) )] += 1.0;
    }
    for ( int k = 0; k < 3; ++k ) EXPECT_NEAR( mean[k] / static_cast<double>( n ), 0.5, 0.006 ) << k;
    for ( int b = 0; b < bins; ++b ) EXPECT_NEAR( histogram[b] / static_cast<double>( n ), 0.1, 0.006 ) << "bin " << b;
}

// Over many cells the counts average V x d per cell, each cell floor or floor + 1; the particle density
// does not multiply them, and the denser columns get more.
TEST( UniformTypedSamplingStatistics, CountsAverageTheExpectation )
{
    // From the published seeds, whatever ran before: the bounds hold for this sequence, not for every one.
    FreshTypedGenerators<int> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeGrid<int>( volume, 10 );
    // The particle density of 3 must have no effect on the counts. The synthesizer is null here.
    auto sampler = SampleTyped( volume, 60.0f, nullptr, 3.0f );
    const std::vector<float> expected = ExpectedCounts<int>( volume, *sampler );
    double sum = 0.0;
    double variance = 0.0;
    for ( const float p : expected )
    {
        sum += p;
        // The variance of one rounded count is f (1 - f), at most 1/4. For the 1000 cells that is
        // at most 250 in total, which limits the tolerance below to about 79 particles.
        const double f = p - std::floor( p );
        variance += f * ( 1.0 - f );
    }
    // With more than 1000 particles expected, applying the density factor of 3 would add over
    // 2000, far outside the tolerance.
    ASSERT_GT( sum, 1000.0 );
    ASSERT_GT( variance, 50.0 );
    const double n = static_cast<double>( sampler->coords().size() / 3 );
    EXPECT_NEAR( n, sum, 5.0 * std::sqrt( variance ) );

    // Per column of cells along x: the particles there against the column's expectation.
    std::vector<double> column( 10, 0.0 );
    std::vector<double> expected_column( 10, 0.0 );
    for ( uint64_t i = 0; i < sampler->coords().size() / 3; ++i )
    {
        // The column comes from the particle's position: x = 0.37 falls in column 3. The upper
        // limit keeps x = 1 in column 9.
        column[std::min( 9, static_cast<int>( sampler->coords()[3 * i] * 10 ) )] += 1.0;
    }
    // Cells run along x first, so the remainder is the column: cell 37 lies in column 7.
    for ( size_t c = 0; c < expected.size(); ++c ) expected_column[c % 10] += expected[c];
    for ( int i = 0; i < 10; ++i )
    {
        EXPECT_NEAR( column[i], expected_column[i], 10.0 + 0.1 * expected_column[i] ) << "column " << i;
    }
    // Column 9 has a mean value of 95 and column 2 one of 25, so the expectation has to differ
    // clearly between them for the column check to show anything.
    EXPECT_GT( expected_column[9], 2.0 * expected_column[2] );
}

// Expressions move particles over the random point's coordinates and components; colour and normal
// stay on component 0.
TEST( UniformTypedSamplingExpressions, MoveParticlesOverTheirOwnVariables )
{
    struct Case
    {
        // The first letter of the name selects the expected result in the switch below, so a
        // renamed or added case has to keep to that scheme.
        const char* name;
        int time_step;
        const char* x;
        const char* y;
        const char* z;
    };
    const Case cases[] = {
        { "x is component 1", 0, "q2", "", "" },
        { "y lifted by 1", 0, "", "Y+1", "" },
        { "x is the time step, z component 2 plus y", 4, "T", "", "q3+y" },
        { "all three see the random point", 0, "y", "x", "x+y" },
    };
    for ( const Case& c : cases )
    {
        FreshTypedGenerators<long long> fresh;
        glim::UnstructuredVolumeObject volume;
        // Three components, so that q2 reads 7 + 3 y and q3 reads 2 + 5 z at the drawn point.
        CubeOf100X<long long>( volume, 3 );
        const CoordinateSynthesis record( c.time_step, c.x, c.y, c.z );
        volume.setCoordinateSynthesis( &record );
        auto sampler = SampleTyped( volume, 50.0f );
        const uint64_t n = sampler->coords().size() / 3;
        ASSERT_GT( n, 100u ) << c.name;
#ifdef GLIM_SERIAL_BUILD
        // The replay knows nothing of the expressions and returns the points as drawn, from which
        // the moved positions are worked out below.
        const Replay replay = ReplayTyped<long long>( volume, *sampler );
        ASSERT_EQ( replay.positions.size(), 3 * n ) << c.name;
#endif
        const qiv::ColorMap& colors = sampler->transferFunction().colorMap();
        for ( uint64_t i = 0; i < n; ++i )
        {
            const float* p = &sampler->coords()[3 * i];
            EXPECT_NEAR( sampler->normals()[3 * i], -100.0f, 1e-2f ) << c.name;
#ifdef GLIM_SERIAL_BUILD
            const float* r = &replay.positions[3 * i];
            // Looked up at the drawn point r and not at the moved particle p, since an expression
            // changes the position only.
            const qiv::RGBColor rgb = colors.at( 100.0f * r[0] );
            EXPECT_NEAR( sampler->colors()[3 * i], rgb.r(), 1 ) << c.name;
            float want[3] = { r[0], r[1], r[2] };
            // Starts from the drawn point, so an axis with an empty expression keeps its
            // coordinate. Cases named with x are told apart by their time step.
            switch ( c.name[0] )
            {
            case 'x':
                if ( c.time_step == 0 ) want[0] = 7.0f + 3.0f * r[1];
                else
                {
                    want[0] = 4.0f;
                    // For a drawn point (0.2, 0.5, 0.4) this is 2 + 2 + 0.5 = 4.5, while x is the
                    // time step 4 and y stays 0.5.
                    want[2] = 2.0f + 5.0f * r[2] + r[1];
                }
                break;
            case 'y': want[1] = r[1] + 1.0f; break;
            default:
                // All three right-hand sides use r. If an expression saw a coordinate already
                // moved, x and y would not be swapped here.
                want[0] = r[1];
                want[1] = r[0];
                want[2] = r[0] + r[1];
            }
            for ( int k = 0; k < 3; ++k ) EXPECT_NEAR( p[k], want[k], 1e-4f ) << c.name << " " << k;
#else
            (void)colors;
            // Without a replay the drawn point is unknown, so only facts that hold for any point
            // of the cube are checked: y in [0, 1] lifted by 1 is at least 1, and x equals the
            // time step.
            if ( c.name[0] == 'y' )
            {
                EXPECT_GE( p[1], 1.0f - 1e-6f ) << c.name;
            }
            if ( c.time_step == 4 )
            {
                EXPECT_EQ( p[0], 4.0f ) << c.name;
            }
#endif
        }
    }
}

// Two kinds of failure arrive as the same exception type. A syntax error is found when the text is
// parsed, while a division by zero shows only when a particle's coordinate is evaluated; each axis
// is tried once and has its own ending.
TEST( UniformTypedSamplingExpressions, FailuresLeaveAsNumericException )
{
    struct Case
    {
        const char* x;
        const char* y;
        const char* z;
        const char* begins;
        const char* ends;
    };
    const Case cases[] = {
        { "x)", "", "", "Function : ", " error: [ERROR]FunctionParser::Syntax error\n" },
        { "1/(x-x)", "", "", "Assertion failed: NaN/Inf detected: ", "CellByCellUniformSampling:674\n" },
        { "", "1/(y-y)", "", "Assertion failed: NaN/Inf detected: ", "CellByCellUniformSampling:680\n" },
        { "", "", "1/(z-z)", "Assertion failed: NaN/Inf detected: ", "CellByCellUniformSampling:686\n" },
    };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<double>( volume );
        const CoordinateSynthesis record( 0, c.x, c.y, c.z );
        volume.setCoordinateSynthesis( &record );
        try
        {
            SampleTyped( volume, 50.0f );
            // ADD_FAILURE records the error and goes on, so the remaining cases still run.
            ADD_FAILURE() << c.x << c.y << c.z << " did not fail";
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            const std::string text = e.what();
            // rfind with position 0 can match only at the start, so this is a test of the prefix.
            EXPECT_EQ( text.rfind( c.begins, 0 ), 0u ) << text;
            const std::string ends = c.ends;
            // A text shorter than the ending would make the unsigned subtraction below wrap
            // around, so the test stops here instead.
            ASSERT_GE( text.size(), ends.size() ) << text;
            EXPECT_EQ( text.substr( text.size() - ends.size() ), ends ) << text;
        }
    }
}

TEST( UniformTypedSamplingEdges, CellsWithoutParticles )
{
    // No cells: no particles, and the size array holds 1.
    {
        glim::UnstructuredVolumeObject volume;
        particle_test::MakeVolume<int>( volume, glim::VolumeObjectBase::Hexahedra, {}, {}, {} );
        // There are no values to take a range from, so it is set by hand.
        volume.setMinMaxValues( 0.0, 100.0 );
        auto sampler = SampleTyped( volume, 50.0f );
        EXPECT_EQ( sampler->coords().size(), 0u );
        ASSERT_EQ( sampler->sizes().size(), 1u );
        EXPECT_EQ( sampler->sizes()[0], 1.0f );
    }
    // A cell of zero volume between two ramp cubes: no particles, one draw; the others get theirs.
    {
        FreshTypedGenerators<int> fresh;
        glim::UnstructuredVolumeObject volume;
        std::vector<float> coords = CubeNodes;
        // Eight more nodes, all at (0.5, 0.5, 0.5), which become the collapsed cell between the
        // two cubes.
        for ( int i = 0; i < 24; ++i ) coords.push_back( 0.5f );
        std::vector<unsigned int> connections = { 0, 1, 2, 3, 4, 5, 6, 7 };
        for ( unsigned int i = 8; i < 16; ++i ) connections.push_back( i );
        // The third cell uses the nodes of the first again, so both have the same expectation.
        connections.insert( connections.end(), { 0, 1, 2, 3, 4, 5, 6, 7 } );
        std::vector<int> values;
        for ( int i = 0; i < 8; ++i ) values.push_back( static_cast<int>( 100 * CubeNodes[3 * i] ) );
        // The collapsed cell gets the highest value of the volume, so its expectation of 0 comes
        // from its volume and not from a low density.
        values.insert( values.end(), 8, 100 );
        particle_test::MakeVolume<int>( volume, glim::VolumeObjectBase::Hexahedra, coords, connections, values );
        auto sampler = SampleTyped( volume, 50.0f );
        const std::vector<float> expected = ExpectedCounts<int>( volume, *sampler );
        ASSERT_EQ( expected.size(), 3u );
        EXPECT_EQ( expected[1], 0.0f ) << "zero volume";
        EXPECT_GT( expected[0], 100.0f );
        // Cells 0 and 2 each give at least the floor of the same expectation.
        EXPECT_GE( static_cast<float>( sampler->coords().size() / 3 ), 2.0f * std::floor( expected[0] ) );
#ifdef GLIM_SERIAL_BUILD
        const Replay replay = ReplayTyped<int>( volume, *sampler );
        EXPECT_EQ( replay.counts[1], 0u );
        EXPECT_EQ( replay.positions, Floats( sampler->coords() ) );
        // Three cells mean three count draws, the empty one included. The sampler's state can be
        // read after the replay because the replay counts with a generator of its own.
        Xorshift128 three;
        for ( int i = 0; i < 3; ++i ) three.next();
        EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( three ) );
#endif
    }
    // Cells at the minimum of a 0..100 volume take entry 0 of the ramp: opacity 0, no particles.
    {
        FreshTypedGenerators<unsigned int> fresh;
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<unsigned int>( volume );
        // The range is fixed at 0 to 100 before the values are cleared, so 0 is the low end of a
        // wide range and not the single value of a constant volume, which would be looked up
        // differently.
        volume.setMinMaxValues( 0.0, 100.0 );
        unsigned int* v = volume.values().dataAs<unsigned int>();
        for ( int i = 0; i < 8; ++i ) v[i] = 0;
        auto sampler = SampleTyped( volume, 50.0f );
        EXPECT_EQ( sampler->coords().size(), 0u );
#ifdef GLIM_SERIAL_BUILD
        Xorshift128 one;
        // A cell with an expectation of 0 still uses up its count draw.
        one.next();
        EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( one ) );
#endif
    }
}

// A constant volume has a zero-width range: its value reads the last entry, the densest.
TEST( UniformTypedSamplingEdges, ConstantVolumeReadsTheLastEntry )
{
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<char>( volume );
    char* v = volume.values().dataAs<char>();
    // The nodes are overwritten in place with one value, so the whole cube has the same density.
    for ( int i = 0; i < 8; ++i ) v[i] = 5;
    auto sampler = SampleTyped( volume, 50.0f );
    const uint64_t n = sampler->coords().size() / 3;
    // The cube has volume 1, so its expected count is the density entry itself, and the sampler
    // may give only its floor or one more.
    const float last = sampler->densityMap()[sampler->densityMap().size() - 1];
    ASSERT_GT( last, 1.0f );
    EXPECT_GE( static_cast<float>( n ), std::floor( last ) );
    EXPECT_LE( static_cast<float>( n ), std::floor( last ) + 1.0f );
}

// Without a synthesizer a float volume is sampled over the density map in the same way.
TEST( UniformTypedSamplingEdges, FloatWithoutSynthesizerUsesTheDensityMap )
{
    FreshTypedGenerators<float> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<float>( volume );
    auto sampler = SampleTyped( volume, 50.0f );
    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( n, 200u );
    // The full value gradient is stored here; when a synthesizer is in use, the normal comes from
    // the gradient of the opacity.
    EXPECT_NEAR( sampler->normals()[0], -100.0f, 1e-2f );
    // The lists are empty, whereas sampling float tetrahedra with a synthesizer leaves one table
    // in each.
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 0u );
#ifdef GLIM_SERIAL_BUILD
    const Replay replay = ReplayTyped<float>( volume, *sampler );
    EXPECT_EQ( replay.positions, Floats( sampler->coords() ) );
#endif
}

// Both generators go on from where they stopped: a second generation differs from the first.
TEST( UniformTypedSamplingEdges, SecondGenerationDiffers )
{
    // Reset once, before the first generation only. Resetting between the two would make them
    // equal.
    FreshTypedGenerators<double> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<double>( volume );
    auto first = SampleTyped( volume, 50.0f );
    auto second = SampleTyped( volume, 50.0f );
    // The first set must not be empty, or the inequality would say little about the random
    // numbers.
    ASSERT_GT( first->coords().size(), 0u );
    EXPECT_NE( Floats( first->coords() ), Floats( second->coords() ) );
}

// A cell whose count no particle array can hold fails the generation instead of trying to allocate it.
TEST( UniformTypedSamplingEdges, CountNoArrayCanHoldFails )
{
    // The check has to come before the count is converted to an integer or used as an array size,
    // so the test expects an exception that names the cell rather than an allocation error.
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<int>( volume );
    try
    {
        // A step this fine asks for some 1e25 particles in the unit cube.
        auto sampler = SampleTyped( volume, 1e-20f );
        ADD_FAILURE() << "generated " << sampler->coords().size() / 3 << " of " << ExpectedCounts<int>( volume, *sampler )[0];
    }
    catch ( const TransferFunctionSynthesizer::NumericException& e )
    {
        // Only the beginning is compared: the cell index is known to be 0 in a volume of one cell,
        // while the rest of the message is left open.
        EXPECT_EQ( std::string( e.what() ).rfind( "Particle count of cell 0 cannot be generated: ", 0 ), 0u ) << e.what();
    }
}

} // namespace
