/*
 * Checks uniform particle generation in tetrahedral float volumes whose colour and opacity come
 * from a transfer function synthesizer. Generation runs inside the sampler's constructor, so a
 * test sets up the volume and options, calls Sample and then reads the finished particles,
 * histograms and variable ranges. ExpectedCounts recomputes the particle count of a cell from the
 * density rule, and Barycentric tells where a point lies in the worked tetrahedron. The random
 * generators are shared state: tests that compare exact values must reset them before sampling,
 * and those that predict single draws are compiled only for the serial build.
 */
#include "server/particle/CellByCellUniformSampling.h"

#include "server/object/PointObject.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplerRandom.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using glim::CellByCellParticleGenerator;
using glim::CellByCellUniformSampling;
using glim::VolumeObjectBase;
using particle_test::MakeSynthesizer;

namespace
{

// The settings a test may vary; the rest of the sampler's arguments are fixed in Sample. With the
// defaults the crop region is left as constructed and the particle density of 1 leaves the
// expected counts unscaled.
struct Options
{
    float particle_density = 1.0f;
    float step = 1.0f;
    uint64_t level = 1;
    uint64_t window = 512;
    bool batch = false;
    CropRegion crop;
};

// Builds the sampler, which generates its particles before the constructor returns. Errors in the
// generation therefore leave through this call, and tests that expect a failure wrap it in a try
// block or EXPECT_THROW. The camera lives only as long as the call.
std::unique_ptr<CellByCellUniformSampling> Sample( glim::ObjectBase* object, TransferFunctionSynthesizer* synthesizer,
                                                   const Options& o = Options() )
{
    qiv::Camera camera;
    camera.setWindowSize( o.window, o.window );
    return std::unique_ptr<CellByCellUniformSampling>( new CellByCellUniformSampling(
        &camera, object, o.level, o.step, particle_test::Ramp(), synthesizer, o.crop, o.particle_density, o.batch ) );
}

// The expected count of every cell from the density rule, as the sampler must compute it.
std::vector<float> ExpectedCounts( const glim::UnstructuredVolumeObject& v, const Options& o )
{
    // Must be set up exactly as in Sample: the window size enters the density parameters, so a
    // different camera here would predict other counts.
    qiv::Camera camera;
    camera.setWindowSize( o.window, o.window );
    float k = 0;
    float alpha_max = 0;
    float rho_max = 0;
    CellByCellParticleGenerator::CalculateDensityParameters( camera, v, static_cast<float>( o.level ), o.step, &k,
                                                             &alpha_max, &rho_max );
    glim::TetrahedralCell<float> cell( &v );
    std::vector<float> x;
    // One entry per cell in cell order, so x[c] belongs to cell c. The cell object is reused and
    // has to be bound before its scalar or volume is read.
    for ( uint32_t c = 0; c < v.numberOfCells(); ++c )
    {
        cell.bind( c, 0 );
        // Ramp opacity over q1: the cell opacity is the mean node value.
        const float alpha = cell.averagedScalar();
        const float rho = CellByCellParticleGenerator::Density( alpha, k, alpha_max, rho_max );
        // The product is grouped and kept in float because the fraction of the result is compared
        // with a random number; another order of multiplication could round differently and tip a
        // cell to the other count.
        x.push_back( ( cell.volume() * rho ) * o.particle_density );
    }
    return x;
}

// Barycentric coordinates of p in the tetrahedron of the four points.
void Barycentric( const float* t, const float* p, double out[4] )
{
    // The edges are taken from the fourth node, so the three solved weights belong to nodes 0 to 2
    // and the fourth follows from the sum of 1. For the worked tetrahedron they are (0, 0, -2),
    // (2, 0, -2) and (0, 2, -2).
    const double a[3] = { t[0] - t[9], t[1] - t[10], t[2] - t[11] };
    const double b[3] = { t[3] - t[9], t[4] - t[10], t[5] - t[11] };
    const double c[3] = { t[6] - t[9], t[7] - t[10], t[8] - t[11] };
    const double r[3] = { p[0] - t[9], p[1] - t[10], p[2] - t[11] };
    // Triple product u . (v x w), expanded along u. For the worked tetrahedron it gives -2 * (2 *
    // 2 - 0 * 0) = -8, whose size is six times the volume of 4/3.
    const auto det = []( const double* u, const double* v, const double* w ) {
        return u[0] * ( v[1] * w[2] - v[2] * w[1] ) - u[1] * ( v[0] * w[2] - v[2] * w[0] ) + u[2] * ( v[0] * w[1] - v[1] * w[0] );
    };
    // Cramer's rule over the columns a, b, c.
    const double d = det( a, b, c );
    // Each weight replaces one edge by r and divides by the same determinant, so the sign of the
    // node order cancels. A flat tetrahedron has determinant 0 and no usable weights. The point is
    // inside when none of the four is negative.
    out[0] = det( r, b, c ) / d;
    out[1] = det( a, r, c ) / d;
    out[2] = det( a, b, r ) / d;
    out[3] = 1.0 - out[0] - out[1] - out[2];
}

// Four points with a right-angled corner at (-1, -1, -1) and legs of length 2. They have to agree
// with the nodes that WorkedTetrahedron puts into the volume, since the tests measure the sampled
// points against them.
const float WorkedNodes[12] = { -1, -1, -1, 1, -1, -1, -1, 1, -1, -1, -1, 1 };

} // namespace

// An object that is null or not a volume must yield an empty sampler or a null result from exec
// rather than an exception. The class name is also read through the base class to show that the
// call is virtual.
TEST( UniformSampling, ClassNameAndBadInput )
{
    const auto s = MakeSynthesizer();
    const auto none = Sample( nullptr, s.get() );
    EXPECT_STREQ( none->className(), "glim::CellByCellUniformSampling" );
    EXPECT_STREQ( static_cast<glim::PointObject*>( none.get() )->className(), "glim::CellByCellUniformSampling" );
    EXPECT_EQ( none->numberOfVertices(), 0u );
    EXPECT_EQ( none->exec( nullptr ), nullptr );

    glim::PointObject not_a_volume;
    EXPECT_EQ( none->exec( &not_a_volume ), nullptr );
}

#ifdef GLIM_SERIAL_BUILD
// Serial only: with one thread the draws are taken in a known order, so the count follows from the
// first word of the sequence instead of from a tolerance.
TEST( UniformSampling, WorkedTetrahedronExactCounts )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    struct Case
    {
        float particle_density;
        uint64_t expected;
    };
    // x = V rho pd with V = 4/3 (less the cell's factor), alpha = 0.25, l = 0.006472: x = 9157.4 pd.
    // The first draw of the sequence is 0.8619, so a fraction below it rounds down.
    const Case cases[] = { { 0.001f, 9 }, { 0.01f, 91 }, { 0.0999f, 914 }, { 1.0f, 9157 }, { 0.0f, 0 } };
    for ( const Case& c : cases )
    {
        // Has to come before Sample in each pass, so that every case starts from the first word of
        // the sequence and not from where the previous case stopped.
        particle_test::FreshGenerators fresh;
        Options o;
        o.particle_density = c.particle_density;
        const std::vector<float> x = ExpectedCounts( v, o );
        ASSERT_EQ( x.size(), 1u );
        EXPECT_NEAR( x[0], 9157.4 * c.particle_density, 0.5 + 1e-3 * x[0] );
        // The first word scaled to the unit interval: 3701687786 / 2^32 is about 0.8619.
        const float u0 = glim::SamplerRandom::ToUniform( 3701687786u );
        const uint64_t n = static_cast<uint64_t>( x[0] );
        // The count goes up by one only if the fraction exceeds the draw. At density 0.0999 x is
        // about 914.8, and 0.8 is still below 0.8619, so 914 is right where rounding to nearest
        // would give 915.
        EXPECT_EQ( c.expected, n + ( x[0] - static_cast<float>( n ) > u0 ? 1 : 0 ) ) << c.particle_density;

        const auto s = MakeSynthesizer();
        const auto sampler = Sample( &v, s.get(), o );
        EXPECT_EQ( sampler->numberOfVertices(), c.expected ) << c.particle_density;
        EXPECT_EQ( sampler->colors().size(), 3 * c.expected );
        EXPECT_EQ( sampler->normals().size(), 3 * c.expected );
        // One draw for the cell, whatever its count: the next word is the second of the sequence.
        EXPECT_EQ( glim::SamplerRandom::next(), 458299110u );
    }
}

// Resetting the generators must reproduce the particles bit for bit, hence the exact comparison of
// floats between the two runs.
TEST( UniformSampling, FreshRunsGiveIdenticalParticles )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 3 );
    Options o;
    o.particle_density = 0.01f;
    std::vector<float> first;
    for ( int run = 0; run < 2; ++run )
    {
        particle_test::FreshGenerators fresh;
        const auto s = MakeSynthesizer();
        const auto sampler = Sample( &v, s.get(), o );
        const std::vector<float> coords( sampler->coords().data(), sampler->coords().data() + sampler->coords().size() );
        // Two empty results would also be equal, so the run has to produce particles before the
        // comparison means anything.
        ASSERT_GT( coords.size(), 0u );
        if ( run == 0 ) first = coords;
        else EXPECT_EQ( coords, first );
    }
}

// The same draws are used twice, once without and once with a coordinate expression, so that any
// difference between the two particle sets comes from the expression alone.
TEST( UniformSampling, YExpressionMovesOnlyY )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 2 );
    Options o;
    o.particle_density = 0.01f;
    std::vector<float> plain;
    {
        // The inner block ends the first run, its generators' guard included, before the second
        // run resets the sequence again.
        particle_test::FreshGenerators fresh;
        const auto s = MakeSynthesizer();
        const auto sampler = Sample( &v, s.get(), o );
        plain.assign( sampler->coords().data(), sampler->coords().data() + sampler->coords().size() );
    }
    // A record with only a y text: x and z stay the drawn points.
    const CoordinateSynthesis record( "", "Y+1", "", 0 );
    v.setCoordinateSynthesis( &record );
    particle_test::FreshGenerators fresh;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    // Equal sizes come first: the expression must not change how many particles a cell gets, and
    // the loop below indexes both arrays with the same i.
    ASSERT_EQ( sampler->coords().size(), plain.size() );
    ASSERT_GT( plain.size(), 0u );
    for ( size_t i = 0; i < plain.size(); i += 3 )
    {
        EXPECT_EQ( sampler->coords()[i], plain[i] );
        EXPECT_EQ( sampler->coords()[i + 1], plain[i + 1] + 1.0f );
        EXPECT_EQ( sampler->coords()[i + 2], plain[i + 2] );
    }
}

// A cell outside the crop region is skipped before its count is drawn. This matters to exact
// sequences, because a skipped cell does not shift the random numbers of the cells after it.
TEST( UniformSampling, CellsOutsideTheCropTakeNoDraw )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 2 );
    Options o;
    o.crop.setType( CropRegion::Box );
    const float box[6] = { 5, 5, 5, 6, 6, 6 };
    o.crop.setParameters( box );
    particle_test::FreshGenerators fresh;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    EXPECT_EQ( sampler->numberOfVertices(), 0u );
    // The next word is still the first of the sequence, which shows that nothing was drawn.
    EXPECT_EQ( glim::SamplerRandom::next(), 3701687786u );
    // The histograms are made from no values.
    ASSERT_EQ( sampler->colorFrequencyTables().size(), 1u );
    const glim::FrequencyTable& t = sampler->colorFrequencyTables()[0];
    // The tables keep their 256 bins although nothing was counted, unlike batch mode, where the
    // tables have no bins.
    EXPECT_EQ( t.numberOfBins(), 256u );
    uint64_t total = 0;
    for ( uint64_t b = 0; b < 256; ++b ) total += t.binCount( b );
    EXPECT_EQ( total, 0u );
}
#endif

TEST( UniformSampling, PointsAreInsideTheCellWithTheOpacityGradientAsNormal )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    Options o;
    o.particle_density = 0.1f;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    const uint64_t n = sampler->numberOfVertices();
    // The expected count is 9157.4 * 0.1, about 915.7, so the sampler gives 915 or 916. The wider
    // bounds leave room for the rounded constants behind that figure.
    ASSERT_GE( n, 900u );
    ASSERT_LE( n, 920u );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float* p = sampler->coords().data() + 3 * i;
        double b[4];
        // Weights may fall slightly below 0, because the particle coordinates are floats and a
        // point on a face can land just outside it.
        Barycentric( WorkedNodes, p, b );
        for ( double w : b ) EXPECT_GE( w, -1e-5 );
        // The opacity is q1 = (x + 1) / 2: its gradient is (1/2, 0, 0).
        const float* normal = sampler->normals().data() + 3 * i;
        // The stored normal is the negative of the gradient and is not normalised: its length
        // stays 1/2.
        EXPECT_NEAR( normal[0], -0.5f, 1e-5 );
        EXPECT_NEAR( normal[1], 0.0f, 1e-5 );
        EXPECT_NEAR( normal[2], 0.0f, 1e-5 );
        // The ramp's red channel follows q1 at the point.
        const double q = ( p[0] + 1.0 ) / 2.0;
        // At x = 0, for example, q is 0.5 and red should be near 127.5; the tolerance covers the
        // step to a whole byte.
        EXPECT_NEAR( sampler->colors()[3 * i], 255.0 * q, 1.5 );
    }
    // One size entry stands for all particles, so the array does not grow with the count.
    EXPECT_EQ( sampler->sizes().size(), 1u );
    EXPECT_EQ( sampler->sizes()[0], 1.0f );
}

TEST( UniformSampling, CountsAndSpreadMatchTheDensity )
{
    // Over many cells the total follows the expected counts; each count is off by less than one.
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 10 );
    Options o;
    o.particle_density = 0.25f;
    const std::vector<float> x = ExpectedCounts( v, o );
    double expected = 0;
    double variance = 0;
    double mean_x = 0;
    glim::TetrahedralCell<float> cell( &v );
    for ( uint32_t c = 0; c < x.size(); ++c )
    {
        // Rounding up happens with probability f, so a cell's count has variance f (1 - f). An
        // expectation of 3.3 gives 3 or 4 with variance 0.3 * 0.7 = 0.21.
        const double f = x[c] - std::floor( x[c] );
        expected += x[c];
        variance += f * ( 1 - f );
        cell.bind( c, 0 );
        double cx = 0;
        for ( int i = 0; i < 4; ++i ) cx += cell.vertices()[i].x() / 4.0;
        // Points are uniform in a cell, so their mean is the cell's centre, the average of its
        // four vertices. Weighting the centres by the expected counts and dividing by the total
        // gives the mean x of all particles.
        mean_x += x[c] * cx;
    }
    mean_x /= expected;
    const auto s = MakeSynthesizer( "q1" );
    const auto sampler = Sample( &v, s.get(), o );
    const double n = static_cast<double>( sampler->numberOfVertices() );
    EXPECT_GT( expected, 10000.0 );
    // Five standard deviations of the summed rounding, since the cells round independently; the
    // extra 1 keeps the bound usable if the variance is tiny.
    EXPECT_NEAR( n, expected, 5.0 * std::sqrt( variance ) + 1.0 );

    // Denser where the field is larger, as the cell counts say.
    double sum_x = 0;
    for ( uint64_t i = 0; i < sampler->numberOfVertices(); ++i ) sum_x += sampler->coords()[3 * i];
    EXPECT_NEAR( sum_x / n, mean_x, 0.01 );
    // The prediction itself has to lean towards large x, or the agreement of the two means would
    // say nothing about the density.
    EXPECT_GT( mean_x, 0.55 );
}

TEST( UniformSampling, PointsAreUniformInsideACell )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    Options o;
    o.particle_density = 2.0f;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    const uint64_t n = sampler->numberOfVertices();
    // The expected count is 2 * 9157.4, about 18315. The tolerances below depend on a sample of
    // this size.
    ASSERT_GT( n, 18000u );
    // Uniform in a tetrahedron: each barycentric weight has mean 1/4 and exceeds 1/2 with probability 1/8.
    double mean[4] = { 0, 0, 0, 0 };
    uint64_t corner[4] = { 0, 0, 0, 0 };
    for ( uint64_t i = 0; i < n; ++i )
    {
        double b[4];
        Barycentric( WorkedNodes, sampler->coords().data() + 3 * i, b );
        for ( int k = 0; k < 4; ++k )
        {
            mean[k] += b[k];
            // The points with weight k above 1/2 fill a half-scale copy of the cell at node k, and
            // (1/2)^3 = 1/8 of the volume.
            corner[k] += b[k] > 0.5 ? 1 : 0;
        }
    }
    for ( int k = 0; k < 4; ++k )
    {
        // With some 18300 points the mean of a weight scatters by about 0.0014 and the corner
        // share by about 0.0024, so both limits lie more than four standard deviations out.
        EXPECT_NEAR( mean[k] / n, 0.25, 0.006 ) << k;
        EXPECT_NEAR( static_cast<double>( corner[k] ) / n, 0.125, 0.012 ) << k;
    }
}

// The histograms count cells, not particles: each evaluated cell adds one value to both tables,
// even if its count rounds to 0 at this low density.
TEST( UniformSampling, HistogramsAndRangesOfTheEvaluatedCells )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 4 );
    Options o;
    o.particle_density = 0.001f;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    ASSERT_EQ( sampler->colorFrequencyTables().size(), 1u );
    ASSERT_EQ( sampler->opacityFrequencyTables().size(), 1u );
    const glim::FrequencyTable* tables[2] = { &sampler->colorFrequencyTables()[0], &sampler->opacityFrequencyTables()[0] };
    for ( const glim::FrequencyTable* t : tables )
    {
        EXPECT_EQ( t->numberOfBins(), 256u );
        EXPECT_EQ( t->minValue(), 0.0 );
        EXPECT_EQ( t->maxValue(), 1.0 );
        uint64_t total = 0;
        for ( uint64_t b = 0; b < 256; ++b ) total += t->binCount( b );
        EXPECT_EQ( total, v.numberOfCells() );
    }
    // The copies' ranges reach the synthesizer: the field runs over [0, 1].
    const auto& lo = s->variableRange().minimum();
    const auto& hi = s->variableRange().maximum();
    // The entries are checked first because at() throws for a missing key, which would end the
    // test without naming the variable.
    ASSERT_EQ( lo.count( "T_var_o" ), 1u );
    ASSERT_EQ( lo.count( "T_var_c" ), 1u );
    EXPECT_NEAR( lo.at( "T_var_o" ), 0.0f, 1e-6 );
    EXPECT_NEAR( hi.at( "T_var_o" ), 1.0f, 1e-6 );
}

// Batch mode leaves out the histogram work but keeps one table per list, so code that reads the
// first table still finds an entry, with 0 bins.
TEST( UniformSampling, BatchModeMakesNoHistograms )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 2 );
    Options o;
    o.batch = true;
    o.particle_density = 0.01f;
    const auto s = MakeSynthesizer();
    const auto sampler = Sample( &v, s.get(), o );
    EXPECT_GT( sampler->numberOfVertices(), 0u );
    ASSERT_EQ( sampler->colorFrequencyTables().size(), 1u );
    EXPECT_EQ( sampler->colorFrequencyTables()[0].numberOfBins(), 0u );
    EXPECT_EQ( sampler->opacityFrequencyTables()[0].numberOfBins(), 0u );
    // The node opacities still record the opacity variable's range.
    EXPECT_EQ( s->variableRange().minimum().count( "T_var_o" ), 1u );
}

TEST( UniformSampling, NoCellsAndUnsupportedKinds )
{
    glim::UnstructuredVolumeObject empty;
    // One node and no connections: the volume has data but no cell.
    particle_test::MakeVolume<float>( empty, VolumeObjectBase::Tetrahedra, { 0, 0, 0 }, {}, { 0 } );
    const auto s = MakeSynthesizer();
    testing::internal::CaptureStdout();
    const auto sampler = Sample( &empty, s.get() );
    // Without cells the sampler returns before the timing line is printed, yet the histogram lists
    // are filled as usual.
    EXPECT_EQ( testing::internal::GetCapturedStdout().find( "CPU:generate_particles" ), std::string::npos );
    EXPECT_EQ( sampler->numberOfVertices(), 0u );
    EXPECT_EQ( sampler->colorFrequencyTables().size(), 1u );
    EXPECT_EQ( sampler->opacityFrequencyTables().size(), 1u );

    glim::UnstructuredVolumeObject points;
    // Valid node data with a cell kind this sampler does not handle, so the message is due to the
    // kind alone.
    particle_test::MakeVolume<float>( points, VolumeObjectBase::Point, { 0, 0, 0, 1, 1, 1 }, { 0, 1 }, { 0, 1 } );
    testing::internal::CaptureStderr();
    const auto unsupported = Sample( &points, s.get() );
    EXPECT_NE( testing::internal::GetCapturedStderr().find( "Unsupported cell type." ), std::string::npos );
    EXPECT_EQ( unsupported->numberOfVertices(), 0u );
    EXPECT_EQ( unsupported->colorFrequencyTables().size(), 1u );
}

TEST( UniformSampling, ValuesOfNoKnownTypeAreNotSampled )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    // An array without a value type replaces the field. The range is set by hand afterwards, since
    // an empty array has no values to take it from.
    v.setValues( qiv::AnyValueArray() );
    v.setMinMaxValues( 0.0, 1.0 );
    const auto s = MakeSynthesizer();
    testing::internal::CaptureStderr();
    const auto sampler = Sample( &v, s.get() );
    EXPECT_NE( testing::internal::GetCapturedStderr().find( "Unsupported data type 'unknown'." ), std::string::npos );
    EXPECT_EQ( sampler->numberOfVertices(), 0u );
    // The density map over the sampler's own opacity map was still made.
    EXPECT_EQ( sampler->densityMap().size(), particle_test::Ramp().opacityMap().resolution() );
}

TEST( UniformSampling, TimingLineFollowsAnEmptyLine )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    Options o;
    o.particle_density = 0.001f;
    const auto s = MakeSynthesizer();
    testing::internal::CaptureStdout();
    // The sampler is dropped at once; only the text printed during construction is of interest.
    Sample( &v, s.get(), o );
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "\nCPU:generate_particles: ";
    ASSERT_EQ( out.compare( 0, head.size(), head ), 0 ) << out;
    const size_t dot = out.find( '.' );
    ASSERT_NE( dot, std::string::npos );
    // Skips the dot and six decimals, so that only the unit may remain: in "12.345678 ms" the rest
    // after the digits is " ms". The time itself varies and is not checked.
    EXPECT_EQ( out.substr( dot + 7 ), " ms\n" );
}

// A text that cannot be parsed must stop the generation with a message that names the function and
// the parser's error, and must leave the synthesizer's variable ranges untouched.
TEST( UniformSampling, CoordinateExpressionThatDoesNotParse )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 2 );
    const CoordinateSynthesis record( "X+", "", "", 0 );
    v.setCoordinateSynthesis( &record );
    const auto s = MakeSynthesizer();
    try
    {
        Sample( &v, s.get() );
        // Reached only if Sample returned. FAIL leaves the test here, so a missing exception
        // cannot pass unnoticed.
        FAIL() << "no exception";
    }
    catch ( const TransferFunctionSynthesizer::NumericException& e )
    {
        const std::string text = e.what();
        EXPECT_EQ( text.compare( 0, 11, "Function : " ), 0 ) << text;
        EXPECT_NE( text.find( " error: " ), std::string::npos ) << text;
        EXPECT_EQ( text.back(), '\n' );
    }
    EXPECT_TRUE( s->variableRange().empty() );
}

// One bad cell is enough to fail the call: no partial particle set is returned. The first three
// cases break one axis each, since a negative root, a negative logarithm and a division by zero do
// not give finite numbers; the last two ask for impossible counts.
TEST( UniformSampling, FailuresInTheLoopFailTheWholeGeneration )
{
    struct Case
    {
        std::string x;
        std::string y;
        std::string z;
        float particle_density;
        std::string needle;
    };
    // NaN coordinates name their line; an expected count no array can hold (or an infinite one) fails too.
    const Case cases[] = {
        { "sqrt(X-0.5)", "", "", 0.01f, "CellByCellUniformSampling:1345\n" },
        { "", "log(Y-0.5)", "", 0.01f, "CellByCellUniformSampling:1351\n" },
        { "", "", "Z/(Z-Z)", 0.01f, "CellByCellUniformSampling:1357\n" },
        { "", "", "", 1.0e30f, "Particle count of cell" },
        { "", "", "", std::numeric_limits<float>::infinity(), "Particle count of cell" },
    };
    for ( const Case& c : cases )
    {
        glim::UnstructuredVolumeObject v;
        particle_test::TetraGrid( v, 3 );
        const CoordinateSynthesis record( c.x, c.y, c.z, 0 );
        v.setCoordinateSynthesis( &record );
        const auto s = MakeSynthesizer();
        Options o;
        o.particle_density = c.particle_density;
        testing::internal::CaptureStderr();
        // A flag rather than FAIL records the exception, so that the capture of stderr is closed
        // below on either path.
        bool thrown = false;
        try
        {
            Sample( &v, s.get(), o );
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            thrown = true;
            EXPECT_NE( std::string( e.what() ).find( c.needle ), std::string::npos ) << e.what();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE( thrown ) << c.needle;
        // The failure is reported twice, on stderr as well as through the exception.
        EXPECT_NE( err.find( "[CellByCellUniformSampling::1389] NumericException::" ), std::string::npos ) << err;
        // Nothing was merged from the failed run.
        EXPECT_TRUE( s->variableRange().empty() );
    }
}

// A window of size 0 leaves the density rule without a usable pixel size. The result must be an
// exception, not a count converted from an unusable number.
TEST( UniformSampling, ZeroSizedWindowFailsRatherThanConverting )
{
    glim::UnstructuredVolumeObject v;
    particle_test::WorkedTetrahedron( v );
    Options o;
    o.window = 0;
    const auto s = MakeSynthesizer();
    // Keeps the error text out of the test log; its wording is not checked here.
    testing::internal::CaptureStderr();
    EXPECT_THROW( Sample( &v, s.get(), o ), TransferFunctionSynthesizer::NumericException );
    testing::internal::GetCapturedStderr();
}
