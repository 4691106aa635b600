/*
 * Checks how particles are placed in the cells of an unstructured volume when their density comes
 * from a lookup table over the value range. The tests build small volumes with a known linear
 * field, run the sampler through SampleTyped and compare its coords, normals, colours and sizes
 * with values worked out by hand. For an exact check, ReplayTyped runs the same chain step by step
 * and must reach equal positions and an equal generator state, which needs the sampler to have
 * started from fresh generators too. Other tests cover refused cell kinds, the distribution of x,
 * coordinate expressions and cells that yield no particle.
 */
#include "server/particle/CellByCellMetropolisSampling.h"

#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplerRandom.h"
#include "server/particle/ValueDensityMap.h"
#include "tests/server/cell/CellKindCases.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using glim::CellByCellMetropolisSampling;
using glim::SamplerRandom;
using glim::Xorshift128;

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

TEST( ValueDensityMap, IndexIsHeldInTheTable )
{
    const qiv::ValueArray<float> map( std::vector<float>{ 10, 20, 30, 40 } );
    struct Case
    {
        float minimum, maximum, value, density;
    };
    // The scaled position is cut down, not rounded: over [0, 3] with 4 entries, 1.5 gives index 1
    // and 2.99 gives index 2. Values outside the range are held at the nearer end, and NaN is
    // expected to read the last entry.
    const Case cases[] = {
        { 0, 3, -1, 10 },  { 0, 3, 0, 10 },  { 0, 3, 1.5f, 20 }, { 0, 3, 2.99f, 30 }, { 0, 3, 3, 40 },
        { 0, 3, 1e30f, 40 }, { 0, 3, Inf, 40 }, { 0, 3, -Inf, 10 }, { 0, 3, NaN, 40 },
        // Zero width: at or above the minimum the last entry, below it the first.
        { 1, 1, 1, 40 },   { 1, 1, 2, 40 },  { 1, 1, 0, 10 },
    };
    for ( const Case& c : cases )
    {
        const glim::ValueDensityMap d( map, 4, c.minimum, c.maximum );
        EXPECT_EQ( d.density( c.value ), c.density ) << c.minimum << " " << c.maximum << " " << c.value;
    }
    // One entry over a zero-width range: 0 / 0 scale, still entry 0.
    EXPECT_EQ( glim::ValueDensityMap( qiv::ValueArray<float>( std::vector<float>{ 7 } ), 1, 2, 2 ).density( 5 ), 7 );
    // A resolution past the table reads only the table; no table gives no density.
    EXPECT_EQ( glim::ValueDensityMap( map, 9, 0, 8 ).density( 8 ), 40 );
    // In the line before, value 8 over [0, 8] with resolution 9 gives index 8, which is held at 3,
    // the last of the 4 entries.
    EXPECT_EQ( glim::ValueDensityMap( qiv::ValueArray<float>(), 256, 0, 1 ).density( 0.5f ), 0 );
}

// Default ramps of 256 entries over [0, 100] for both maps: opacity entry i is i / 255.
glim::TransferFunction Ramp100()
{
    glim::TransferFunction f( 256 );
    f.colorMap().setRange( 0.0f, 100.0f );
    f.opacityMap().setRange( 0.0f, 100.0f );
    return f;
}

// Sampling runs inside the constructor, so callers read the particles straight from the returned
// object, and a failing expression throws out of this call. The camera is a local and exists only
// while the constructor runs.
std::unique_ptr<CellByCellMetropolisSampling> SampleTyped( glim::UnstructuredVolumeObject& volume, const float step,
                                                           TransferFunctionSynthesizer* synthesizer = nullptr )
{
    const qiv::Camera camera = particle_test::Camera512();
    return std::make_unique<CellByCellMetropolisSampling>( &camera, &volume, 1, step, Ramp100(), synthesizer,
                                                           CropRegion(), 1.0f, false );
}

// The unit-cube hexahedron with value 100 x (component 0) and, for veclen 2, 7 + 3 y (component 1).
template <typename T>
void CubeOf100X( glim::UnstructuredVolumeObject& v, const uint64_t veclen = 1 )
{
    // Nodes 0 to 3 lie at z = 1 and nodes 4 to 7 at z = 0, so component 0 becomes 0, 100, 100, 0
    // on each of the two faces.
    const std::vector<float> coords = { 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
    std::vector<T> values;
    for ( int i = 0; i < 8; ++i ) values.push_back( static_cast<T>( 100 * coords[3 * i] ) );
    // Components are stored one after the other, not interleaved: all 8 values of component 0 come
    // first, then 7, 7, 10, 10, 7, 7, 10, 10 for component 1. All these numbers are whole, so
    // integer types hold them exactly.
    for ( uint64_t k = 1; k < veclen; ++k )
    {
        for ( int i = 0; i < 8; ++i ) values.push_back( static_cast<T>( 7 + 3 * coords[3 * i + 1] ) );
    }
    particle_test::MakeVolume<T>( v, glim::VolumeObjectBase::Hexahedra, coords, { 0, 1, 2, 3, 4, 5, 6, 7 }, values,
                                  veclen );
}

// The chain over the density map replayed from fresh generators for every cell: positions each step must
// emit, and the samplers' generator after the last draw.
template <typename T>
struct TypedReplay
{
    std::vector<float> positions;
    // One entry for each cell, zeros included, while positions holds three floats per particle in
    // cell order.
    std::vector<uint64_t> counts;
    Xorshift128 sampler_after;
};

// Two random streams are kept apart: positions come from the generator shared by cells of type T,
// while rounding and acceptance use the local draws. The shared generator is reset here, so call
// this only after the sampler has run. SamplerRandom's own state is not advanced by the draws.
template <typename T>
TypedReplay<T> ReplayTyped( const glim::UnstructuredVolumeObject& volume, const CellByCellMetropolisSampling& sampler )
{
    TypedReplay<T> replay;
    Xorshift128 draws;
    glim::CellBase<T>::RandomGenerator() = Xorshift128();
    auto cell = celltest::MakeCell<T>( volume.cellType(), &volume );
    // Table and range are taken from the sampler itself, so the replay tests the chain and not the
    // contents of the table.
    const glim::ValueDensityMap density( sampler.densityMap(), sampler.transferFunction().opacityMap().resolution(),
                                         sampler.transferFunction().colorMap().minValue(),
                                         sampler.transferFunction().colorMap().maxValue() );
    for ( uint32_t c = 0; c < volume.numberOfCells(); ++c )
    {
        cell->bind( c, 0 );
        const float p = cell->volume() * density.density( cell->averagedScalar() );
        // This draw is taken before the count is known, so a cell that ends up empty still moves
        // the stream on by one.
        const uint64_t n = SamplerRandom::StochasticRound( p, SamplerRandom::ToUniform( draws.next() ) );
        replay.counts.push_back( n );
        if ( n == 0 ) continue;
        qiv::Vector3<float> current( 0, 0, 0 );
        float d_cur = 0;
        // Looks for a start point of usable density, since d_cur is the divisor below. After 10 *
        // n misses the last point is kept whatever its density. The start point is not emitted
        // itself; it appears only if the first trial is rejected.
        for ( uint64_t t = 0; t < 10 * n; ++t )
        {
            current = cell->randomSampling();
            // scalar() refers to the point just drawn, so it has to be read before the next
            // randomSampling().
            d_cur = density.density( cell->scalar() );
            if ( std::fabs( static_cast<double>( d_cur ) ) >= 1e-6 ) break;
        }
        for ( uint64_t i = 0; i < n; ++i )
        {
            const qiv::Vector3<float> trial = cell->randomSampling();
            const float d_t = density.density( cell->scalar() );
            // The division is done in float and only then widened. Dividing in double could change
            // the last bits and turn an acceptance round. If d_cur is still 0, a zero trial gives
            // NaN and is rejected, while a positive one gives infinity and is accepted.
            const double r = static_cast<double>( d_t / d_cur );
            bool accept = r >= 1.0;
            // A number is drawn only for ratios below 1 or NaN; drawing for each trial would shift
            // the stream. With d_cur 0.5 and d_t 0.125 the ratio is 0.25, and the trial is
            // accepted when the number is at most 0.25.
            if ( !accept ) accept = r >= static_cast<double>( SamplerRandom::ToUniform( draws.next() ) );
            if ( accept )
            {
                current = trial;
                d_cur = d_t;
            }
            // A rejected trial emits the current point again, so n steps give exactly n particles
            // and duplicates are expected.
            replay.positions.insert( replay.positions.end(), { current.x(), current.y(), current.z() } );
        }
    }
    replay.sampler_after = draws;
    return replay;
}

using particle_test::Upcoming;

using particle_test::FreshTypedGenerators;

// Holds no state; typed tests need a class template to instantiate for each type.
template <typename T>
class MetropolisTypedSampling : public testing::Test
{
};

using particle_test::NonFloatTypes;
TYPED_TEST_SUITE( MetropolisTypedSampling, NonFloatTypes );

// Every value type: densities from the density map, colours from the colour map at the interpolated value,
// normals the negative value gradient, no synthesizer (even when one is attached), no histograms.
TYPED_TEST( MetropolisTypedSampling, SamplesTheCubeOverTheDensityMap )
{
    typedef TypeParam T;
    FreshTypedGenerators<T> fresh;
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<T>( volume );
    auto sampler = SampleTyped( volume, 50.0f, synthesizer.get() );
    // Copied here so that later use of the generator cannot alter the state being compared.
    const Xorshift128 after = SamplerRandom::State();

    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( n, 200u );
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 0u );
    EXPECT_EQ( sampler->opacityFrequencyTables().size(), 0u );
    ASSERT_EQ( sampler->sizes().size(), 1u );
    EXPECT_EQ( sampler->sizes()[0], 1.0f );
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
        // The normal is not scaled to unit length: the field 100 x has gradient (100, 0, 0), so
        // the normal is (-100, 0, 0).
        EXPECT_NEAR( sampler->normals()[3 * i], -100.0f, 1e-2f );
        EXPECT_NEAR( sampler->normals()[3 * i + 1], 0.0f, 1e-2f );
        EXPECT_NEAR( sampler->normals()[3 * i + 2], 0.0f, 1e-2f );
        const qiv::RGBColor rgb = colors.at( 100.0f * p[0] );
        EXPECT_NEAR( sampler->colors()[3 * i], rgb.r(), 1 );
        EXPECT_NEAR( sampler->colors()[3 * i + 1], rgb.g(), 1 );
        EXPECT_NEAR( sampler->colors()[3 * i + 2], rgb.b(), 1 );
    }

#ifdef GLIM_SERIAL_BUILD
    // Positions are compared for exact equality, which holds only if both sides draw in the same
    // order, hence the serial build.
    const TypedReplay<T> replay = ReplayTyped<T>( volume, *sampler );
    ASSERT_EQ( replay.counts.size(), 1u );
    EXPECT_EQ( replay.counts[0], n );
    EXPECT_EQ( replay.positions, std::vector<float>( sampler->coords().data(), sampler->coords().data() + 3 * n ) );
    // Equal positions alone would not reveal a surplus draw at the end; comparing what the
    // generators give next does.
    EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) );
#else
    (void)after;
#endif
}

// The six solid kinds, each over its reference cell with value 50 + 40 x; the chain of each replayed.
TEST( MetropolisTypedSamplingKinds, SolidKindsAreSampledAndPlanarOnesRefused )
{
    for ( const celltest::KindCase& c : celltest::KindCases() )
    {
        std::vector<short> values;
        std::vector<unsigned int> connections;
        // Each node is connected once in its own order, so every volume here is a single cell and
        // counts[0] covers all its particles.
        for ( size_t i = 0; i < c.nodes.size(); ++i )
        {
            values.push_back( static_cast<short>( 50 + 40 * c.nodes[i].x() ) );
            connections.push_back( static_cast<unsigned int>( i ) );
        }
        auto volume = celltest::MakeVolume<short>( c.type, c.nodes, connections, values );
        const bool solid = !celltest::IsSurface( c.element );
        FreshTypedGenerators<short> fresh;
        // A faulty expression is not reached by a refused kind.
        const CoordinateSynthesis record( 0, solid ? "" : "x*", "", "" );
        volume->setCoordinateSynthesis( &record );
        testing::internal::CaptureStderr();
        auto sampler = SampleTyped( *volume, 50.0f );
        const std::string err = testing::internal::GetCapturedStderr();
        const uint64_t n = sampler->coords().size() / 3;
        if ( !solid )
        {
            EXPECT_NE( err.find( "Unsupported cell type." ), std::string::npos ) << c.name;
            EXPECT_EQ( n, 0u ) << c.name;
            // A refused volume keeps the sizes of a default PointObject, unlike an accepted volume
            // without cells, whose size array holds 1.
            EXPECT_EQ( sampler->sizes().size(), glim::PointObject().sizes().size() ) << c.name << ": left alone";
            continue;
        }
        EXPECT_GT( n, 20u ) << c.name;
        for ( uint64_t i = 0; i < n; ++i )
        {
            EXPECT_NEAR( sampler->normals()[3 * i], -40.0f, 0.05f ) << c.name;
            EXPECT_NEAR( sampler->normals()[3 * i + 1], 0.0f, 0.05f ) << c.name;
        }
#ifdef GLIM_SERIAL_BUILD
        const Xorshift128 after = SamplerRandom::State();
        const TypedReplay<short> replay = ReplayTyped<short>( *volume, *sampler );
        EXPECT_EQ( replay.counts[0], n ) << c.name;
        EXPECT_EQ( replay.positions, std::vector<float>( sampler->coords().data(), sampler->coords().data() + 3 * n ) )
            << c.name;
        EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) ) << c.name;
#endif
    }
}

TEST( MetropolisTypedSamplingKinds, PointAndUnknownKindsAreRefused )
{
    for ( const auto type : { glim::VolumeObjectBase::Point, glim::VolumeObjectBase::UnknownCellType } )
    {
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<int>( volume );
        // Only the type label changes; the cube's coordinates and values stay, so the refusal must
        // come from the type.
        volume.setCellType( type );
        testing::internal::CaptureStderr();
        auto sampler = SampleTyped( volume, 50.0f );
        EXPECT_NE( testing::internal::GetCapturedStderr().find( "Unsupported cell type." ), std::string::npos );
        EXPECT_EQ( sampler->coords().size(), 0u );
    }
}

// On the cube of value 100 x the chain's marginal of x follows the density-map entry at 100 x; uniform
// placement would give mean 1/2 against about 3/4.
TEST( MetropolisTypedSamplingStatistics, PositionsFollowTheDensityMap )
{
    FreshTypedGenerators<unsigned short> fresh;
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<unsigned short>( volume );
    auto sampler = SampleTyped( volume, 2.0f );
    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( n, 30000u );

    const glim::ValueDensityMap density( sampler->densityMap(), 256, 0.0f, 100.0f );
    const int bins = 10;
    const int steps = 20000;
    std::vector<double> expected( bins, 0.0 );
    double total = 0.0;
    double expected_mean = 0.0;
    // Integrates the table by midpoints. With 256 entries over [0, 1] in x, about 78 of the 20000
    // points fall on each step of the table, fine enough for the tolerances below.
    for ( int s = 0; s < steps; ++s )
    {
        const double x = ( s + 0.5 ) / steps;
        const double d = density.density( static_cast<float>( 100.0 * x ) );
        expected[std::min( bins - 1, static_cast<int>( x * bins ) )] += d;
        expected_mean += x * d;
        total += d;
    }
    std::vector<double> histogram( bins, 0.0 );
    double mean = 0.0;
    for ( uint64_t i = 0; i < n; ++i )
    {
        const double x = sampler->coords()[3 * i];
        mean += x;
        // A particle at x = 1 would give bin 10, so it is held at bin 9. A tiny negative x from
        // rounding is cut to bin 0.
        histogram[std::min( bins - 1, static_cast<int>( x * bins ) )] += 1.0;
    }
    EXPECT_NEAR( mean / static_cast<double>( n ), expected_mean / total, 0.01 );
    for ( int b = 0; b < bins; ++b )
    {
        EXPECT_NEAR( histogram[b] / static_cast<double>( n ), expected[b] / total, 0.012 ) << "bin " << b;
    }
}

// Expressions move particles; the chain's densities, colours and normals stay on component 0.
TEST( MetropolisTypedSamplingExpressions, MoveParticlesOverTheirOwnVariables )
{
    struct Case
    {
        const char* name;
        const char* x;
        const char* y;
    };
    const Case cases[] = { { "x is component 1", "q2", "" }, { "y lifted by 1", "", "Y+1" } };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<int>( volume, 2 );
        const CoordinateSynthesis record( 0, c.x, c.y, "" );
        volume.setCoordinateSynthesis( &record );
        auto sampler = SampleTyped( volume, 50.0f );
        const uint64_t n = sampler->coords().size() / 3;
        ASSERT_GT( n, 100u ) << c.name;
        for ( uint64_t i = 0; i < n; ++i )
        {
            const float* p = &sampler->coords()[3 * i];
            // True when an x expression is given. There x must equal component 1 at the particle's
            // place: y = 0.5 gives 8.5.
            if ( *c.x )
            {
                EXPECT_NEAR( p[0], 7.0f + 3.0f * p[1], 1e-4f ) << c.name;
            }
            else
            {
                EXPECT_GE( p[1], 1.0f - 1e-6f ) << c.name;
                EXPECT_LE( p[1], 2.0f + 1e-6f ) << c.name;
                EXPECT_LE( p[0], 1.0f + 1e-6f ) << c.name;
            }
            // Had the normal followed component 1, 7 + 3 y, its x part would be 0 instead of -100.
            EXPECT_NEAR( sampler->normals()[3 * i], -100.0f, 1e-2f ) << c.name;
        }
    }
}

TEST( MetropolisTypedSamplingExpressions, FailuresLeaveAsNumericException )
{
    struct Case
    {
        const char* x;
        const char* begins;
        const char* holds;
    };
    // The expected texts are matched literally, including the number after the class name, so a
    // change to the message has to be repeated here. In the second case x - x is 0 and the
    // division gives infinity.
    const Case cases[] = {
        { "x)", "Function : ", " error: [ERROR]FunctionParser::Syntax error\n" },
        // Evaluated at the start point already.
        { "1/(x-x)", "Assertion failed: NaN/Inf detected: ", "CellByCellMetropolisSampling:631\n" },
    };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<double>( volume );
        const CoordinateSynthesis record( 0, c.x, "", "" );
        volume.setCoordinateSynthesis( &record );
        try
        {
            SampleTyped( volume, 50.0f );
            ADD_FAILURE() << c.x << " did not fail";
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            const std::string text = e.what();
            // rfind with position 0 can match only at the start, so this tests the prefix.
            EXPECT_EQ( text.rfind( c.begins, 0 ), 0u ) << text;
            EXPECT_NE( text.find( c.holds ), std::string::npos ) << text;
        }
    }
}

TEST( MetropolisTypedSamplingEdges, CellsWithoutParticles )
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
    // A value below the colour map's minimum takes entry 0, whose density is 0: one draw, nothing else.
    {
        FreshTypedGenerators<int> fresh;
        glim::UnstructuredVolumeObject volume;
        CubeOf100X<int>( volume );
        int* values = volume.values().dataAs<int>();
        // Overwrites the values in place: -5 lies below the minimum 0, so the expected count is
        // volume times 0, and only the rounding draw is used.
        for ( int i = 0; i < 8; ++i ) values[i] = -5;
        auto sampler = SampleTyped( volume, 50.0f );
        EXPECT_EQ( sampler->coords().size(), 0u );
#ifdef GLIM_SERIAL_BUILD
        Xorshift128 one;
        one.next();
        EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( one ) );
#endif
    }
}

// Without a synthesizer a float volume runs the same chain over the density map.
TEST( MetropolisTypedSamplingEdges, FloatWithoutSynthesizerUsesTheDensityMap )
{
    glim::UnstructuredVolumeObject volume;
    CubeOf100X<float>( volume );
    auto sampler = SampleTyped( volume, 50.0f );
    const uint64_t n = sampler->coords().size() / 3;
    // Stops the test before normals()[0] is read from an empty array.
    ASSERT_GT( n, 200u );
    EXPECT_NEAR( sampler->normals()[0], -100.0f, 1e-2f );
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 0u );
}

} // namespace
