/*
 * Verifies Metropolis sampling cell by cell, in exact draws and in statistics. Sample() runs the
 * whole sampling inside the constructor, so the tests set up volume, expressions and generators
 * first and then read the finished particles. In the serial build ReplayOneCell() repeats one
 * cell's chain from newly made generators, and positions and generator states must match exactly.
 * Two generators are involved, one for points inside a cell and one for counts and acceptance, and
 * the order of draws from each is part of what is tested. The remaining tests cover the
 * distribution of positions, merging over threads, frequency tables and failures.
 */
#include "server/particle/CellByCellMetropolisSampling.h"

#include "server/cell/HexahedralCell.h"
#include "server/cell/TetrahedralCell.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplerRandom.h"
#include "server/particle/ValueDensityMap.h"
#include "tests/server/particle/ParticleTestFixture.h"
#include "tests/server/particle/SharedGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using glim::CellByCellMetropolisSampling;
using glim::SamplerRandom;
using glim::Xorshift128;
using particle_test::FreshGenerators;

// The unit cube as one hexahedron (node k + 4 below node k) with q1 = x at its nodes.
void UnitCubeOfX( glim::UnstructuredVolumeObject& v )
{
    // The first four nodes lie at z = 1 and the last four at z = 0; the last list repeats each
    // node's x.
    particle_test::MakeVolume<float>( v, glim::VolumeObjectBase::Hexahedra,
                                      { 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 },
                                      { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 1, 1, 0, 0, 1, 1, 0 } );
}

// The defaults describe an ordinary run, so a test names only the settings it is about.
struct Settings
{
    float particle_density = 1.0f;
    bool batch = false;
    CropRegion crop;
    float step = 0.5f;
};

std::unique_ptr<CellByCellMetropolisSampling> Sample( glim::UnstructuredVolumeObject& volume,
                                                      TransferFunctionSynthesizer* synthesizer, const Settings& run = Settings() )
{
    // The camera is local and handed over by address, so the constructor has to be done with it
    // before this function returns.
    const qiv::Camera camera = particle_test::Camera512();
    return std::make_unique<CellByCellMetropolisSampling>( &camera, &volume, 1, run.step, particle_test::Ramp(),
                                                           synthesizer, run.crop, run.particle_density, run.batch );
}

#ifdef GLIM_SERIAL_BUILD

// Turns an opacity into a particle density with the synthesizer's own scale and limits, so that
// the replay uses the same numbers as the sampler.
float DensityOf( const TransferFunctionSynthesizer& s, const float alpha )
{
    return glim::CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(), s.maxDensity() );
}

using particle_test::Upcoming;

// The chain of one cell replayed from fresh generators: counts, start search, trials and acceptance
// draws in the sampler's order. positions receives what each step must emit.
struct Replay
{
    // count is the number of steps, positions holds three floats for each step, and sampler_after
    // is the state to compare with the sampler's.
    uint64_t count = 0;
    std::vector<float> positions;
    Xorshift128 sampler_after;
};

Replay ReplayOneCell( glim::UnstructuredVolumeObject& volume, TransferFunctionSynthesizer& master,
                      const float particle_density )
{
    Replay replay;
    Xorshift128 sampler;
    // The cell draws its points from this shared generator, which the sampling has moved on.
    // Resetting it lets the replay meet the same points again.
    glim::CellBase<float>::RandomGenerator() = Xorshift128();
    TransferFunctionSynthesizer s( &master );
    glim::TetrahedralCell<float> a( &volume );
    a.bind( 0, 0 );
    const qiv::Vector3<float> p0 = a.vertices()[0];
    // The expected count rests on one opacity for the whole cell, evaluated for its first vertex,
    // and not on the points drawn later.
    const float rho_cell = DensityOf( s, s.cellOpacity( a, 0, p0 ) );
    const float expected = ( a.volume() * rho_cell ) * particle_density;
    // The first draw of the count generator turns the fractional expectation into a whole number
    // of steps.
    const uint64_t n = SamplerRandom::StochasticRound( expected, SamplerRandom::ToUniform( sampler.next() ) );
    replay.count = n;
    qiv::Vector3<float> current( 0, 0, 0 );
    float rho_cur = 0.0f;
    // Looks for a start point whose density is not practically zero, with at most ten candidates
    // per particle. If none qualifies, the last candidate stays; if n is 0, no point is drawn.
    for ( uint64_t t = 0; t < 10 * n; ++t )
    {
        current = a.randomSampling();
        rho_cur = DensityOf( s, s.opacityAtPoint( a, 0, current ) );
        if ( std::fabs( static_cast<double>( rho_cur ) ) >= 1.0e-6 ) break;
    }
    for ( uint64_t i = 0; i < n; ++i )
    {
        const qiv::Vector3<float> trial = a.randomSampling();
        const float rho_t = DensityOf( s, s.opacityAtPoint( a, 0, trial ) );
        // With both densities 0 the ratio is NaN. Both comparisons below are then false, so the
        // trial is rejected, but only after a draw has been spent.
        const double r = static_cast<double>( rho_t / rho_cur );
        bool accept = r >= 1.0;
        // The draw is made only when the ratio is below 1; drawing in each step would shift all
        // later numbers. A ratio of 0.5 accepts a draw of 0.3 and rejects 0.7.
        if ( !accept ) accept = r >= static_cast<double>( SamplerRandom::ToUniform( sampler.next() ) );
        if ( accept )
        {
            current = trial;
            rho_cur = rho_t;
        }
        // A rejected trial emits the current point once more. These repeats give dense places
        // their weight, so each step adds exactly one position.
        replay.positions.insert( replay.positions.end(), { current.x(), current.y(), current.z() } );
    }
    replay.sampler_after = sampler;
    return replay;
}


// The worked tetrahedron (q1 = (x + 1) / 2, opacity q1): about 9.4 particles expected; every draw of both
// generators in order, the emitted positions, colours and normals, and a run of repeats.
TEST( MetropolisSamplingFloat, WorkedTetrahedronFollowsTheDrawsExactly )
{
    const float pd = 0.00137f;
    std::vector<float> first_positions;
    // The first pass leaves the coordinates alone and stores the chain; the second doubles x and
    // must follow the same chain.
    for ( const char* x_text : { "", "x*2" } )
    {
        // Made anew in each pass, because the two chains can only be equal if both start from the
        // same generator states.
        FreshGenerators fresh;
        auto synthesizer = particle_test::MakeSynthesizer();
        glim::UnstructuredVolumeObject volume;
        particle_test::WorkedTetrahedron( volume );
        const CoordinateSynthesis record( 0, x_text, "", "" );
        // The volume is given the record's address, and the expressions have to be in place before
        // Sample(), which does all the work.
        volume.setCoordinateSynthesis( &record );
        Settings run;
        run.particle_density = pd;
        auto sampler = Sample( volume, synthesizer.get(), run );
        const Xorshift128 after = SamplerRandom::State();

        const Replay replay = ReplayOneCell( volume, *synthesizer, pd );
        ASSERT_GE( replay.count, 5u );
        ASSERT_EQ( sampler->coords().size(), replay.positions.size() );
        EXPECT_EQ( Upcoming( after ), Upcoming( replay.sampler_after ) ) << "one count draw, one per ratio below 1";

        TransferFunctionSynthesizer s( synthesizer.get() );
        glim::TetrahedralCell<float> cell( &volume );
        int repeats = 0;
        for ( uint64_t i = 0; i < replay.count; ++i )
        {
            const float* p = &replay.positions[3 * i];
            // The expected x goes through the expression, for example 0.25 becomes 0.5, while the
            // empty texts leave y and z as drawn.
            const float x = std::string( x_text ).empty() ? p[0] : p[0] * 2.0f;
            EXPECT_EQ( sampler->coords()[3 * i], x ) << i;
            EXPECT_EQ( sampler->coords()[3 * i + 1], p[1] ) << i;
            EXPECT_EQ( sampler->coords()[3 * i + 2], p[2] ) << i;
            // The field is linear: the opacity gradient is (1/2, 0, 0) everywhere.
            EXPECT_NEAR( sampler->normals()[3 * i], -0.5f, 1e-5f );
            // The normal is the opacity gradient with its sign reversed, so x holds -1/2 and the
            // other two components are 0.
            EXPECT_NEAR( sampler->normals()[3 * i + 1], 0.0f, 1e-5f );
            EXPECT_NEAR( sampler->normals()[3 * i + 2], 0.0f, 1e-5f );
            // The cell object is reused for each particle, so it is bound and moved to the point
            // before the colour is evaluated there.
            cell.bind( 0, 0 );
            cell.setGlobalPoint( qiv::Vector3<float>( p[0], p[1], p[2] ) );
            unsigned char rgb[3];
            s.colorAtPoint( rgb, cell, 0, qiv::Vector3<float>( p[0], p[1], p[2] ) );
            for ( int k = 0; k < 3; ++k ) EXPECT_NEAR( sampler->colors()[3 * i + k], rgb[k], 1 ) << i;
            // p[-3] to p[-1] are the previous step's position. The test for i > 0 comes first,
            // since the first step has nothing before it.
            if ( i > 0 && p[0] == p[-3] && p[1] == p[-2] && p[2] == p[-1] )
            {
                ++repeats;
                for ( int k = 0; k < 3; ++k )
                {
                    // A repeated point must carry over the very same colour and normal, hence the
                    // exact comparison here.
                    EXPECT_EQ( sampler->colors()[3 * i + k], sampler->colors()[3 * i - 3 + k] );
                    EXPECT_EQ( sampler->normals()[3 * i + k], sampler->normals()[3 * i - 3 + k] );
                }
            }
        }
        if ( std::string( x_text ).empty() )
        {
            EXPECT_GT( repeats, 0 ) << "the worked case must exercise rejections";
            first_positions = replay.positions;
        }
        else
        {
            EXPECT_EQ( replay.positions, first_positions ) << "the expression moves particles, not the chain";
        }
    }
}

// A constant opacity accepts every trial without a draw: the particles are the cell's trial points in
// order, after the start point, and the samplers' generator moves by the one count draw per cell.
TEST( MetropolisSamplingFloat, ConstantDensityEmitsTheTrialPoints )
{
    FreshGenerators fresh;
    // With opacity 0.5 everywhere the ratio of two densities is 1, so the acceptance branch never
    // needs a random number.
    auto synthesizer = particle_test::MakeSynthesizer( "0.5" );
    glim::UnstructuredVolumeObject volume;
    particle_test::WorkedTetrahedron( volume );
    Settings run;
    run.particle_density = 0.001f;
    auto sampler = Sample( volume, synthesizer.get(), run );
    Xorshift128 expected_state;
    const float u = SamplerRandom::ToUniform( expected_state.next() );
    EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( expected_state ) );

    glim::TetrahedralCell<float> cell( &volume );
    cell.bind( 0, 0 );
    const float rho = DensityOf( *synthesizer, 0.5f );
    // The factors are grouped as in the replay, because float products can round differently in
    // another order and the count could then change.
    const uint64_t n = SamplerRandom::StochasticRound( ( cell.volume() * rho ) * 0.001f, u );
    ASSERT_EQ( sampler->coords().size(), 3 * n );
    glim::CellBase<float>::RandomGenerator() = Xorshift128();
    // Skips the start point. Its density is above the threshold, so the search ends with the first
    // candidate, and the chain moves on to the next point before it emits anything.
    cell.randomSampling();
    for ( uint64_t i = 0; i < n; ++i )
    {
        const qiv::Vector3<float> p = cell.randomSampling();
        EXPECT_EQ( sampler->coords()[3 * i], p.x() );
        EXPECT_EQ( sampler->coords()[3 * i + 1], p.y() );
        EXPECT_EQ( sampler->coords()[3 * i + 2], p.z() );
    }
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 1u );
    EXPECT_EQ( sampler->colorFrequencyTables()[0].numberOfBins(), 256u );
}

// Opacity only within 1e-5 of the cell's first node: no start candidate qualifies, the search ends at its
// bound with the last one, and with both densities 0 every step is rejected after a draw, emitting the
// start point n times.
TEST( MetropolisSamplingFloat, StartSearchIsBoundedAndZeroRatiosAreRejected )
{
    FreshGenerators fresh;
    // The expression gives about 10 at X = -1 and about -99990 at X = -0.9, so the opacity is gone
    // a hair's breadth from the first node.
    auto synthesizer = particle_test::MakeSynthesizer( "(-X-0.99999)*1000000" );
    glim::UnstructuredVolumeObject volume;
    particle_test::WorkedTetrahedron( volume );
    Settings run;
    run.particle_density = 1.0e-4f;
    auto sampler = Sample( volume, synthesizer.get(), run );
    const uint64_t n = sampler->coords().size() / 3;
    // With few steps the claim that all of them repeat the start point would say little.
    ASSERT_GE( n, 5u );
    for ( uint64_t i = 1; i < n; ++i )
    {
        for ( int k = 0; k < 3; ++k )
        {
            EXPECT_EQ( sampler->coords()[3 * i + k], sampler->coords()[k] ) << i;
            EXPECT_EQ( sampler->colors()[3 * i + k], sampler->colors()[k] ) << i;
            EXPECT_EQ( sampler->normals()[3 * i + k], sampler->normals()[k] ) << i;
        }
    }
    Xorshift128 expected;
    // One draw for the count and one for each of the n rejected steps.
    for ( uint64_t i = 0; i < 1 + n; ++i ) expected.next();
    EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( expected ) ) << "a count draw and one per step";
    // The start point is the last of the 10 n candidates.
    glim::CellBase<float>::RandomGenerator() = Xorshift128();
    glim::TetrahedralCell<float> cell( &volume );
    cell.bind( 0, 0 );
    qiv::Vector3<float> last( 0, 0, 0 );
    // Drawing again up to the bound of the search leads to the candidate it ended with; the n
    // trials after it were all rejected.
    for ( uint64_t t = 0; t < 10 * n; ++t ) last = cell.randomSampling();
    EXPECT_EQ( sampler->coords()[0], last.x() );
    EXPECT_EQ( sampler->coords()[1], last.y() );
    EXPECT_EQ( sampler->coords()[2], last.z() );
}

// Cells that yield nothing: the draws they take and what the output holds.
TEST( MetropolisSamplingFloat, CellsWithoutParticles )
{
    // draws is the number of values taken from the count generator. It separates a cell that is
    // evaluated and yields nothing from one that is skipped before its count.
    struct Case
    {
        const char* name;
        const char* expression;
        bool crop_first_node_out;
        int draws;
    };
    const Case cases[] = {
        { "zero opacity takes its count draw", "0", false, 1 },
        { "first node outside the crop region takes none", "q1", true, 0 },
    };
    for ( const Case& c : cases )
    {
        FreshGenerators fresh;
        auto synthesizer = particle_test::MakeSynthesizer( c.expression );
        glim::UnstructuredVolumeObject volume;
        particle_test::WorkedTetrahedron( volume );
        Settings run;
        // So high that an empty result cannot be put down to a small expectation.
        run.particle_density = 1000.0f;
        if ( c.crop_first_node_out )
        {
            // Holds every node but the first, (-1, -1, -1).
            const float box[6] = { -0.99f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
            run.crop.setType( CropRegion::Box );
            run.crop.setParameters( box );
        }
        auto sampler = Sample( volume, synthesizer.get(), run );
        EXPECT_EQ( sampler->coords().size(), 0u ) << c.name;
        // A new generator moved on by the expected number of draws must be in the same state as
        // the one the sampler used.
        Xorshift128 expected;
        for ( int i = 0; i < c.draws; ++i ) expected.next();
        EXPECT_EQ( Upcoming( SamplerRandom::State() ), Upcoming( expected ) ) << c.name;
        ASSERT_EQ( sampler->colorFrequencyTables().size(), 1u );
        // The cropped cell was not evaluated: its histogram holds nothing.
        if ( c.crop_first_node_out )
        {
            uint64_t total = 0;
            // The table keeps its 256 bins even when nothing was counted, so the sum and not the
            // size shows that the cell was left out.
            for ( uint64_t b = 0; b < 256; ++b ) total += sampler->colorFrequencyTables()[0].binCount( b );
            EXPECT_EQ( total, 0u );
        }
    }
}

#endif

// Independence Metropolis toward the density: on the unit cube with opacity x the marginal of x is
// -ln(1 - x) (mean 3/4); uniform placement (mean 1/2) or an inverted ratio cannot meet the tolerance.
TEST( MetropolisSamplingFloat, PositionsFollowTheDensity )
{
    // One chain from the published seeds in both builds: the tolerances hold for that sequence, and a
    // thread's own stream would carry on from whatever ran before.
    const particle_test::SharedGenerators shared;
    FreshGenerators fresh;
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    UnitCubeOfX( volume );
    // Scale to about 60000 particles in the one chain.
    float k = 0.0f;
    float alpha_max = 0.0f;
    float rho_max = 0.0f;
    const qiv::Camera camera = particle_test::Camera512();
    volume.updateMinMaxCoords();
    // Supplies the density scale k that the sampler will use for this camera and volume; the other
    // two results are not needed here.
    glim::CellByCellParticleGenerator::CalculateDensityParameters( camera, volume, 1.0f, 0.5f, &k, &alpha_max, &rho_max );
    Settings run;
    // ln 2 is -ln(1 - 1/2), the density at opacity 1/2 in units of k. The cube has volume 1, so k
    // * ln 2 times this factor comes to 60000 expected particles.
    run.particle_density = 60000.0f / ( std::log( 2.0f ) * k );
    auto sampler = Sample( volume, synthesizer.get(), run );
    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( n, 50000u );

    const int bins = 10;
    std::vector<double> histogram( bins, 0.0 );
    double mean = 0.0;
    for ( uint64_t i = 0; i < n; ++i )
    {
        const double x = sampler->coords()[3 * i];
        mean += x;
        // A particle at x = 1 would fall into bin 10, one past the end, so it is counted in bin 9.
        histogram[std::min( bins - 1, static_cast<int>( x * bins ) )] += 1.0;
    }
    mean /= static_cast<double>( n );
    EXPECT_NEAR( mean, 0.75, 0.01 );
    // The integral of -ln(1 - x) from 0 to x. At x = 1 the logarithm has no finite value, so the
    // limit 1 is returned directly.
    const auto F = []( const double x ) { return x >= 1.0 ? 1.0 : ( 1.0 - x ) * std::log( 1.0 - x ) + x; };
    for ( int b = 0; b < bins; ++b )
    {
        // The share of a bin is the difference of the integral at its ends: about 0.005 for the
        // first and 0.330 for the last, where uniform placement would give 0.1 to each.
        const double p = F( ( b + 1.0 ) / bins ) - F( static_cast<double>( b ) / bins );
        EXPECT_NEAR( histogram[b] / static_cast<double>( n ), p, 0.012 ) << "bin " << b;
    }
}

// Many cells, in parallel where the build has threads: every thread's particles reach the output, the
// total is the sum of the cells' expectations, and every particle lies in its volume.
TEST( MetropolisSamplingFloat, ManyCellsMergeEveryThreadsParticles )
{
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    particle_test::TetraGrid( volume, 6 );
    Settings run;
    run.particle_density = 0.2f;
    std::unique_ptr<glim::CellByCellMetropolisSampling> sampler;
    {
        // The block limits the thread setting to the sampling; the checks below run after it has
        // ended.
        const particle_test::SeveralThreads threads;
        sampler = Sample( volume, synthesizer.get(), run );
    }

    TransferFunctionSynthesizer s( synthesizer.get() );
    glim::TetrahedralCell<float> cell( &volume );
    double expected = 0.0;
    for ( uint32_t c = 0; c < volume.numberOfCells(); ++c )
    {
        cell.bind( c, 0 );
        const float alpha = s.cellOpacity( cell, c, cell.vertices()[0] );
        const float rho = glim::CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(),
                                                                     s.maxDensity() );
        // Adds up the unrounded expectations, computed with the same opacity, density and product
        // as in the replay of a single cell.
        expected += static_cast<double>( ( cell.volume() * rho ) * run.particle_density );
    }
    const uint64_t n = sampler->coords().size() / 3;
    ASSERT_GT( expected, 10000.0 );
    // Each cell rounds its own expectation at random, so the total is close to the sum but not
    // equal. One percent of more than 10000 leaves room for at least 100 particles.
    EXPECT_NEAR( static_cast<double>( n ), expected, 0.01 * expected );
    EXPECT_EQ( sampler->colors().size(), 3 * n );
    EXPECT_EQ( sampler->normals().size(), 3 * n );
    for ( uint64_t i = 0; i < 3 * n; ++i )
    {
        // Points on a face of the unit cube may miss it by float rounding, which the small margin
        // allows for.
        ASSERT_GE( sampler->coords()[i], -1e-6f ) << i;
        ASSERT_LE( sampler->coords()[i], 1.0f + 1e-6f ) << i;
    }
}

TEST( MetropolisSamplingFloat, NoCellsGivesEmptyTablesAndNoParticles )
{
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    particle_test::MakeVolume<float>( volume, glim::VolumeObjectBase::Tetrahedra, {}, {}, {} );
    auto sampler = Sample( volume, synthesizer.get() );
    EXPECT_EQ( sampler->coords().size(), 0u );
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 1u );
    EXPECT_EQ( sampler->opacityFrequencyTables().size(), 1u );
    // The lists still have one entry for the single transfer function, but with no cell to
    // evaluate the table gets no bins.
    EXPECT_EQ( sampler->colorFrequencyTables()[0].numberOfBins(), 0u );
}

TEST( MetropolisSamplingFloat, UnsupportedCellTypeGivesNoParticles )
{
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    particle_test::WorkedTetrahedron( volume );
    // Changed after the volume is complete, so that the cell type alone is at fault. The result is
    // a message and an empty object, not an exception.
    volume.setCellType( glim::VolumeObjectBase::Point );
    testing::internal::CaptureStderr();
    auto sampler = Sample( volume, synthesizer.get() );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( err.find( "Unsupported cell type." ), std::string::npos );
    EXPECT_EQ( sampler->coords().size(), 0u );
}

TEST( MetropolisSamplingFloat, BatchModeLeavesTablesUnsetAndStillRecordsRanges )
{
    auto synthesizer = particle_test::MakeSynthesizer();
    glim::UnstructuredVolumeObject volume;
    particle_test::WorkedTetrahedron( volume );
    Settings run;
    run.batch = true;
    run.particle_density = 0.001f;
    auto sampler = Sample( volume, synthesizer.get(), run );
    ASSERT_EQ( sampler->colorFrequencyTables().size(), 1u );
    // The entry exists but has no bins, unlike the 256 of a normal run.
    EXPECT_EQ( sampler->colorFrequencyTables()[0].numberOfBins(), 0u );
    EXPECT_EQ( sampler->opacityFrequencyTables()[0].numberOfBins(), 0u );
    // The variable's range must be recorded in the synthesizer even though the tables stay empty.
    EXPECT_EQ( synthesizer->variableRange().minimum().count( "T_var_o" ), 1u );
}

// Failures leave the constructor as NumericException with the texts of their cause.
TEST( MetropolisSamplingFloat, ExpressionFailures )
{
    // begins must stand at the start of the message and holds anywhere in it.
    struct Case
    {
        const char* x_text;
        const char* begins;
        const char* holds;
    };
    // The first text is incomplete and fails as an expression; the second can be evaluated, and
    // its result is refused because it is not finite.
    const Case cases[] = {
        { "x*", "Function : ", " error: " },
        // A constant density accepts the first trial: the accepted line names the failure.
        { "x/0", "Assertion failed: NaN/Inf detected: ", "CellByCellMetropolisSampling:1269" },
    };
    for ( const Case& c : cases )
    {
        auto synthesizer = particle_test::MakeSynthesizer( "0.5" );
        glim::UnstructuredVolumeObject volume;
        particle_test::WorkedTetrahedron( volume );
        const CoordinateSynthesis record( 0, c.x_text, "", "" );
        volume.setCoordinateSynthesis( &record );
        Settings run;
        run.particle_density = 0.01f;
        testing::internal::CaptureStderr();
        try
        {
            // The returned sampler is dropped: the exception has to come out of the constructor
            // itself.
            Sample( volume, synthesizer.get(), run );
            // Ends the capture on the path without an exception too, so that the next case can
            // start its own.
            testing::internal::GetCapturedStderr();
            ADD_FAILURE() << c.x_text << " did not fail";
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            // This sampler writes no failure line of its own.
            EXPECT_EQ( testing::internal::GetCapturedStderr().find( "NumericException::" ), std::string::npos );
            const std::string text = e.what();
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ( text.rfind( c.begins, 0 ), 0u ) << text;
            EXPECT_NE( text.find( c.holds ), std::string::npos ) << text;
            EXPECT_EQ( text.back(), '\n' );
        }
    }
}

} // namespace
