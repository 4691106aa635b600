#include "tests/server/particle/RejectionFixture.h"
#include "tests/server/particle/SharedGenerators.h"

#include "server/cell/HexahedralCell.h"
#include "server/particle/CellByCellParticleGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace rejection_test;

namespace
{

// Opacity 0 at q1 <= 0, exactly 0.3 for q1 in (0, 2), 1 at q1 >= 3; colours (0, 0, 0), then
// (10, 20, 30) over (0, 2), then (200, 100, 50).
glim::TransferFunction Steps()
{
    return MakeFunction( 0.0f, 3.0f, { 0, 0, 0, 10, 20, 30, 10, 20, 30, 200, 100, 50 }, { 0.0f, 0.3f, 0.3f, 1.0f } );
}

// Unit cubes along x, each with one constant value.
void ConstantCells( glim::UnstructuredVolumeObject& v, const std::vector<float>& values )
{
    MakeRow<float>( v, glim::VolumeObjectBase::Hexahedra, static_cast<int>( values.size() ),
                    [&]( int, int c, const Point& ) { return values[static_cast<size_t>( c )]; } );
}

float DensityOf( const TransferFunctionSynthesizer& s, const float alpha )
{
    return glim::CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(), s.maxDensity() );
}

struct Replayed
{
    std::vector<float> coords;
    std::vector<int> counts;
};

#ifdef GLIM_SERIAL_BUILD
// The draws of the samplers' generator and the cells' points, taken again in the sampler's order for
// cells of constant opacity: one count draw per cell, then one point and one draw per candidate.
Replayed Replay( const glim::UnstructuredVolumeObject& volume, const std::vector<float>& densities, const float bound,
                 const float particle_density, uint64_t* draws )
{
    Replayed r;
    glim::Xorshift128 random;
    glim::CellBase<float>::RandomGenerator() = glim::Xorshift128();
    glim::HexahedralCell<float> cell( &volume );
    *draws = 0;
    for ( uint32_t c = 0; c < densities.size(); ++c )
    {
        cell.bind( c, 0 );
        const float rho = densities[c];
        const uint64_t m = glim::SamplerRandom::StochasticRound( rho * cell.volume(),
                                                                 glim::SamplerRandom::ToUniform( random.next() ) );
        ++*draws;
        const int n = static_cast<int>( static_cast<float>( m ) * particle_density );
        r.counts.push_back( n );
        if ( n <= 0 ) continue;
        const float count = static_cast<float>( n );
        const float e = bound / count;
        for ( int i = 0; i < n; )
        {
            const qiv::Vector3<float> p = cell.randomSampling();
            const float u = glim::SamplerRandom::ToUniform( random.next() );
            ++*draws;
            if ( !( rho / count > u * e ) ) continue;
            r.coords.insert( r.coords.end(), { p.x(), p.y(), p.z() } );
            ++i;
        }
    }
    return r;
}

// Three cells: opacity 0.3, opacity 1 (the largest density), opacity 0 (one draw, no candidate).
TEST( RejectionSamplingExact, SerialDrawsCountsAndPositionsOfAWorkedCase )
{
    for ( const float pd : { 1.0f, 2.0f, 0.5f } )
    {
        SCOPED_TRACE( pd );
        glim::UnstructuredVolumeObject volume;
        ConstantCells( volume, { 1.5f, 4.0f, 0.0f } );
        const glim::TransferFunction f = Steps();
        auto synthesizer = MakeSynthesizer( f );
        Settings settings;
        settings.particle_density = pd;

        FreshGenerators<float> fresh;
        auto sampler = Sample( settings, volume, f, synthesizer.get() );
        const uint64_t drawn = DrawsSince( glim::Xorshift128() );

        const float d0 = DensityOf( *synthesizer, 0.3f );
        const float dmax = DensityOf( *synthesizer, 1.0f );
        EXPECT_EQ( dmax, synthesizer->maxDensity() );
        uint64_t draws = 0;
        const Replayed expected = Replay( volume, { d0, dmax, 0.0f }, dmax, pd, &draws );
        EXPECT_EQ( drawn, draws );
        ASSERT_EQ( expected.coords.size(), sampler->coords().size() );
        for ( size_t i = 0; i < expected.coords.size(); ++i ) ASSERT_EQ( expected.coords[i], sampler->coords()[i] ) << i;
        ASSERT_GT( expected.counts[0], 0 );
        ASSERT_GT( expected.counts[1], 0 );
        EXPECT_EQ( 0, expected.counts[2] );

        // Cells in order; colours from the cell's value; the opacity is flat, so the normals are 0.
        const uint64_t n = sampler->numberOfVertices();
        for ( uint64_t i = 0; i < n; ++i )
        {
            const bool first = i < static_cast<uint64_t>( expected.counts[0] );
            EXPECT_EQ( first ? 10 : 200, sampler->colors()[3 * i] );
            EXPECT_EQ( first ? 30 : 50, sampler->colors()[3 * i + 2] );
            EXPECT_EQ( 0.0f, sampler->normals()[3 * i] );
        }
        ASSERT_EQ( 1u, sampler->sizes().size() );
        EXPECT_EQ( 1.0f, sampler->sizes()[0] );
    }
}
#endif

double RampMass( const double x )
{
    // Integral of min(-ln(1 - x), ln 2) from 0.
    if ( x <= 0.5 ) return ( 1.0 - x ) * std::log( 1.0 - x ) + x;
    return 0.5 * std::log( 0.5 ) + 0.5 + std::log( 2.0 ) * ( x - 0.5 );
}

} // namespace

// One cube with opacity x: the bound is the cell density at the averaged opacity 0.5, so the positions
// follow min(-ln(1 - x), ln 2), not the point density itself and not a flat distribution.
TEST( RejectionSampling, PositionsFollowTheDensityCappedAtTheLargestCellDensity )
{
    glim::UnstructuredVolumeObject volume;
    MakeRow<float>( volume, glim::VolumeObjectBase::Hexahedra, 1, []( int, int, const Point& p ) { return p[0]; } );
    const glim::TransferFunction f = MakeFunction( 0.0f, 1.0f, { 0, 0, 0, 255, 255, 255 }, { 0.0f, 1.0f } );
    auto synthesizer = MakeSynthesizer( f );
    Settings settings;
    settings.particle_density = 300.0f;
    auto sampler = Sample( settings, volume, f, synthesizer.get() );

    const uint64_t n = sampler->numberOfVertices();
    ASSERT_GT( n, 10000u );
    std::vector<double> bins( 10, 0.0 );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float x = sampler->coords()[3 * i];
        ASSERT_TRUE( x >= 0.0f && x <= 1.0f );
        bins[std::min( 9, static_cast<int>( x * 10.0f ) )] += 1.0;
        // Normals: the negative opacity gradient, along -x.
        EXPECT_NEAR( -1.0f, sampler->normals()[3 * i], 1e-4f );
    }
    for ( int b = 0; b < 10; ++b )
    {
        const double expected = ( RampMass( 0.1 * ( b + 1 ) ) - RampMass( 0.1 * b ) ) / RampMass( 1.0 );
        EXPECT_NEAR( expected, bins[b] / static_cast<double>( n ), 0.01 ) << "bin " << b;
    }
}

// Cells whose opacity rises from 0 to 1 along x, spread over the threads, and one opaque cell that
// sets the bound, inside the crop or outside it. With the bound shared and complete, the ramp cells'
// positions follow min(-ln(1 - x), -ln c0) uncapped by their own cell density ln 2; each cell's count
// is its own rounded expectation times the particle density, as one thread would make it.
TEST( RejectionSampling, SharedBoundFromEveryCellAndMergedThreads )
{
    for ( const bool cropped : { false, true } )
    {
        SCOPED_TRACE( cropped );
        const int ncells = 41;
        glim::UnstructuredVolumeObject volume;
        MakeRow<float>( volume, glim::VolumeObjectBase::Hexahedra, ncells, [&]( int, int c, const Point& p ) {
            return c == ncells - 1 ? 2.0f : p[0] - static_cast<float>( c );
        } );
        const glim::TransferFunction f = MakeFunction( 0.0f, 1.0f, { 0, 0, 0, 255, 255, 255 }, { 0.0f, 1.0f } );
        auto synthesizer = MakeSynthesizer( f );
        Settings settings;
        settings.particle_density = 5.0f;
        if ( cropped )
        {
            settings.crop.setType( CropRegion::Box );
            const float box[6] = { -0.5f, -0.5f, -0.5f, ncells - 1.5f, 1.5f, 1.5f };
            settings.crop.setParameters( box );
        }
        std::unique_ptr<glim::CellByCellRejectionSampling> sampler;
        {
            const particle_test::SeveralThreads threads;
            sampler = Sample( settings, volume, f, synthesizer.get() );
        }
        glim::HexahedralCell<float> cell( &volume );
        cell.bind( 0, 0 );
        const double x_ramp = static_cast<double>( DensityOf( *synthesizer, 0.5f ) * cell.volume() );
        const double x_dense = static_cast<double>( synthesizer->maxDensity() * cell.volume() );

        std::vector<uint64_t> per_cell( ncells, 0 );
        std::vector<double> bins( 10, 0.0 );
        double ramp = 0.0;
        const uint64_t n = sampler->numberOfVertices();
        const std::vector<int> cells = CellsOfRowParticles( sampler->coords(), ncells );
        for ( uint64_t i = 0; i < n; ++i )
        {
            const float x = sampler->coords()[3 * i];
            const int c = cells[i];
            ASSERT_TRUE( c >= 0 && c < ncells ) << x;
            ++per_cell[c];
            if ( c == ncells - 1 ) continue;
            bins[std::min( 9, static_cast<int>( ( x - static_cast<float>( c ) ) * 10.0f ) )] += 1.0;
            ramp += 1.0;
        }
        for ( int c = 0; c < ncells; ++c )
        {
            const bool dense = c == ncells - 1;
            if ( dense && cropped )
            {
                EXPECT_EQ( 0u, per_cell[c] );
                continue;
            }
            const uint64_t lo = static_cast<uint64_t>( std::floor( dense ? x_dense : x_ramp ) ) * 5;
            EXPECT_TRUE( per_cell[c] == lo || per_cell[c] == lo + 5 ) << "cell " << c << ": " << per_cell[c];
        }
        // The point density reaches the maximum density where the opacity reaches 1 - c0.
        const double c0 = 0.019999980926513672;
        const double top = 1.0 - c0;
        const auto mass = [&]( const double x ) {
            if ( x <= top ) return ( 1.0 - x ) * std::log( 1.0 - x ) + x;
            return c0 * std::log( c0 ) + top - std::log( c0 ) * ( x - top );
        };
        ASSERT_GT( ramp, 5000.0 );
        for ( int b = 0; b < 10; ++b )
        {
            const double expected = ( mass( 0.1 * ( b + 1 ) ) - mass( 0.1 * b ) ) / mass( 1.0 );
            EXPECT_NEAR( expected, bins[b] / ramp, 0.015 ) << "bin " << b;
        }
    }
}

// Candidates counted through the samplers' generator: the OpenMP build draws from per-thread streams
// inside the loop, so this runs on the serial build.
#ifdef GLIM_SERIAL_BUILD
// A cropped cell still sets the bound: the cell left in the crop keeps about d / D of its candidates.
TEST( RejectionSamplingExact, CroppedCellsTakePartInTheBound )
{
    glim::UnstructuredVolumeObject volume;
    ConstantCells( volume, { 1.5f, 4.0f } );
    const glim::TransferFunction f = Steps();
    auto synthesizer = MakeSynthesizer( f );
    Settings settings;
    settings.particle_density = 100.0f;
    settings.crop.setType( CropRegion::Box );
    const float box[6] = { -0.5f, -0.5f, -0.5f, 0.5f, 1.5f, 1.5f };
    settings.crop.setParameters( box );

    const glim::Xorshift128 before = glim::SamplerRandom::State();
    auto sampler = Sample( settings, volume, f, synthesizer.get() );
    const uint64_t candidates = DrawsSince( before ) - 1;

    const uint64_t n = sampler->numberOfVertices();
    ASSERT_GT( n, 300u );
    for ( uint64_t i = 0; i < n; ++i ) ASSERT_LE( sampler->coords()[3 * i], 1.0f );
    const double ratio = static_cast<double>( candidates ) / static_cast<double>( n );
    const double expected = DensityOf( *synthesizer, 1.0f ) / DensityOf( *synthesizer, 0.3f );
    EXPECT_NEAR( expected, ratio, 0.15 * expected );
}
#endif

// Many cells over the threads: the bound is the volume's largest cell density in every thread, and
// each cell's particles arrive whole, as one thread would make them.
TEST( RejectionSampling, SharedBoundAndMergeMatchOneThread )
{
    const int ncells = 48;
    std::vector<float> values;
    for ( int c = 0; c < ncells; ++c ) values.push_back( c == ncells - 1 ? 4.0f : ( c % 3 == 0 ? 0.0f : 1.5f ) );
    glim::UnstructuredVolumeObject volume;
    ConstantCells( volume, values );
    const glim::TransferFunction f = Steps();
    auto synthesizer = MakeSynthesizer( f );
    Settings settings;
    settings.particle_density = 20.0f;
    const glim::Xorshift128 before = glim::SamplerRandom::State();
    std::unique_ptr<glim::CellByCellRejectionSampling> sampler;
    {
        const particle_test::SeveralThreads threads;
        sampler = Sample( settings, volume, f, synthesizer.get() );
    }

    glim::HexahedralCell<float> cell( &volume );
    cell.bind( 0, 0 );
    const float d0 = DensityOf( *synthesizer, 0.3f );
    const float dmax = DensityOf( *synthesizer, 1.0f );
    const double x0 = static_cast<double>( d0 * cell.volume() );
    const double xmax = static_cast<double>( dmax * cell.volume() );

    std::vector<uint64_t> per_cell( ncells, 0 );
    const uint64_t n = sampler->numberOfVertices();
    const std::vector<int> cells = CellsOfRowParticles( sampler->coords(), ncells );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const int c = cells[i];
        ASSERT_TRUE( c >= 0 && c < ncells );
        ++per_cell[c];
        EXPECT_EQ( c == ncells - 1 ? 200 : 10, sampler->colors()[3 * i] );
    }
    uint64_t low = 0;
    uint64_t high = 0;
    for ( int c = 0; c < ncells; ++c )
    {
        const double x = values[c] == 0.0f ? 0.0 : ( values[c] == 4.0f ? xmax : x0 );
        const uint64_t lo = static_cast<uint64_t>( std::floor( x ) ) * 20;
        EXPECT_TRUE( per_cell[c] == lo || per_cell[c] == lo + 20 ) << "cell " << c << ": " << per_cell[c];
        ( values[c] == 4.0f ? high : low ) += per_cell[c];
    }
#ifdef GLIM_SERIAL_BUILD
    // Candidates: one per particle of the densest cell, about D / d per particle of the others. The
    // OpenMP build draws from per-thread streams, which this count cannot see.
    const double candidates = static_cast<double>( DrawsSince( before ) - ncells );
    const double expected = static_cast<double>( high ) + static_cast<double>( low ) * dmax / d0;
    EXPECT_NEAR( expected, candidates, 0.1 * expected );
#else
    (void)before;
    EXPECT_GT( high, 0u );
    EXPECT_GT( low, 0u );
#endif
}

// Points of density 0 can never pass: the cell gives up after a bounded run of rejections, reports
// it, and the generation completes.
TEST( RejectionSampling, CellWhosePointsCannotPassEndsWithAMessage )
{
    glim::UnstructuredVolumeObject volume;
    ConstantCells( volume, { 1.5f } );
    const glim::TransferFunction f = Steps();
    auto synthesizer = MakeSynthesizer( f );
    // Opaque at the first node (z = 1), transparent at every point below it.
    synthesizer->setOpacityTransferFunctionSynthesis( "(Z-0.9999999)*100000000" );
    synthesizer->initialize();
    Settings settings;

    [[maybe_unused]] const glim::Xorshift128 before = glim::SamplerRandom::State();
    testing::internal::CaptureStderr();
    auto sampler = Sample( settings, volume, f, synthesizer.get() );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( 0u, sampler->numberOfVertices() );
#ifdef GLIM_SERIAL_BUILD
    // The OpenMP build draws from per-thread streams inside the loop.
    EXPECT_EQ( 1 + glim::CellByCellRejectionSampling::MaxRejections, DrawsSince( before ) );
#endif
    EXPECT_NE( std::string::npos, err.find( "candidates in a row were rejected; 0 of its" ) ) << err;
}

TEST( RejectionSampling, FailuresRaiseAfterTheLoopWithNothingOutput )
{
    struct Case
    {
        const char* x;
        const char* begins;
    };
    const Case cases[] = {
        { "X/0", "Assertion failed: NaN/Inf detected: CellByCellRejectionSampling:1291" },
        { "X+", "Function : " },
    };
    for ( const Case& k : cases )
    {
        SCOPED_TRACE( k.x );
        glim::UnstructuredVolumeObject volume;
        ConstantCells( volume, { 1.5f, 4.0f, 1.5f, 4.0f } );
        const CoordinateSynthesis record( 0, k.x, "", "" );
        volume.setCoordinateSynthesis( &record );
        const glim::TransferFunction f = Steps();
        auto synthesizer = MakeSynthesizer( f );
        Settings settings;
        testing::internal::CaptureStderr();
        try
        {
            auto sampler = Sample( settings, volume, f, synthesizer.get() );
            ADD_FAILURE() << "no exception";
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            EXPECT_EQ( 0u, std::string( e.what() ).find( k.begins ) ) << e.what();
        }
        // This sampler reports a failed cell only through the exception.
        EXPECT_EQ( std::string::npos, testing::internal::GetCapturedStderr().find( "NumericException" ) );
    }
}

TEST( RejectionSampling, CoordinateExpressionsMoveTheParticles )
{
    glim::UnstructuredVolumeObject volume;
    ConstantCells( volume, { 4.0f } );
    const CoordinateSynthesis record( 0, "", "Y+1", "" );
    volume.setCoordinateSynthesis( &record );
    const glim::TransferFunction f = Steps();
    auto synthesizer = MakeSynthesizer( f );
    Settings settings;
    auto sampler = Sample( settings, volume, f, synthesizer.get() );
    const uint64_t n = sampler->numberOfVertices();
    ASSERT_GT( n, 0u );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float* p = sampler->coords().data() + 3 * i;
        EXPECT_TRUE( p[0] >= 0.0f && p[0] <= 1.0f && p[2] >= 0.0f && p[2] <= 1.0f );
        EXPECT_TRUE( p[1] >= 1.0f && p[1] <= 2.0f ) << p[1];
    }
}

TEST( RejectionSampling, InputsWithoutParticles )
{
    const glim::TransferFunction f = Steps();
    Settings settings;
    {
        // No cells: the frequency tables are made, nothing else.
        glim::UnstructuredVolumeObject volume;
        ConstantCells( volume, {} );
        auto synthesizer = MakeSynthesizer( f );
        testing::internal::CaptureStdout();
        auto sampler = Sample( settings, volume, f, synthesizer.get() );
        EXPECT_EQ( std::string::npos, testing::internal::GetCapturedStdout().find( "CPU:generate_particles" ) );
        EXPECT_EQ( 0u, sampler->numberOfVertices() );
        EXPECT_EQ( 1u, sampler->colorFrequencyTables().size() );
        EXPECT_EQ( 1u, sampler->opacityFrequencyTables().size() );
        EXPECT_STREQ( "glim::CellByCellRejectionSampling", static_cast<const glim::MapperBase*>( sampler.get() )->className() );
        EXPECT_STREQ( "glim::CellByCellRejectionSampling", static_cast<const glim::PointObject*>( sampler.get() )->className() );
    }
    {
        glim::UnstructuredVolumeObject volume;
        ConstantCells( volume, { 4.0f } );
        volume.setCellType( glim::VolumeObjectBase::Point );
        auto synthesizer = MakeSynthesizer( f );
        testing::internal::CaptureStderr();
        auto sampler = Sample( settings, volume, f, synthesizer.get() );
        EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Unsupported cell type." ) );
        EXPECT_EQ( 0u, sampler->numberOfVertices() );
    }
    {
        testing::internal::CaptureStderr();
        glim::CellByCellRejectionSampling sampler( &settings.camera, nullptr, 1, 1.0f, f, nullptr, settings.crop, 1.0f,
                                                   false );
        EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Input object is NULL." ) );
        EXPECT_EQ( 0u, sampler.numberOfVertices() );
    }
}

// The histogram inputs are the cells in the crop, one value each; batch mode makes none.
TEST( RejectionSampling, HistogramsOfTheEvaluatedCells )
{
    for ( const bool batch : { false, true } )
    {
        glim::UnstructuredVolumeObject volume;
        ConstantCells( volume, { 1.5f, 2.5f, 1.5f } );
        const glim::TransferFunction f = Steps();
        auto synthesizer = MakeSynthesizer( f );
        Settings settings;
        settings.batch = batch;
        settings.crop.setType( CropRegion::Box );
        const float box[6] = { -0.5f, -0.5f, -0.5f, 1.5f, 1.5f, 1.5f };
        settings.crop.setParameters( box );
        auto sampler = Sample( settings, volume, f, synthesizer.get() );
        const glim::FrequencyTable& table = sampler->opacityFrequencyTables()[0];
        if ( batch )
        {
            EXPECT_EQ( 0u, table.binCounts().size() );
            continue;
        }
        ASSERT_EQ( 256u, table.binCounts().size() );
        uint64_t total = 0;
        for ( uint64_t b = 0; b < 256; ++b ) total += table.binCount( b );
        EXPECT_EQ( 2u, total );
    }
}
