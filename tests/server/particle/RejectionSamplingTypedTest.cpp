/*
 * Tests the rejection sampler on volumes of char, short, int, their unsigned forms and double,
 * where the density comes from a table interpolated at the cell's value rather than from the
 * transfer function synthesizer. The first tests call the density and count functions directly, on
 * hand-made tables and a sampler with no volume. The later ones build a row of cells with MakeRow,
 * run Sample and compare coordinates, colours and normals with values worked out from simple
 * fields. The serial-build test repeats the sampling loop itself, so it depends on equal generator
 * states and on the order of the draws. Refused inputs, failing expressions and a cell that cannot
 * be filled are covered as well.
 */
#include "tests/server/particle/RejectionFixture.h"

#include "server/cell/TetrahedralCell.h"
#include "server/particle/CellByCellParticleGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace rejection_test;

namespace
{

// Colour ramp (0, 0, 0) to (255, 255, 255) and opacity ramp 0 to 1 over [0, 100]: the density map has
// two entries, 0 and the maximum density, so the interpolated density is linear in the value.
glim::TransferFunction Ramp100()
{
    return MakeFunction( 0.0f, 100.0f, { 0, 0, 0, 255, 255, 255 }, { 0.0f, 1.0f } );
}

// A sampler over no volume, for the density functions on a table of our own.
struct DensityTable
{
    // Declared before the sampler, whose constructor receives the camera's address: members are
    // destroyed in reverse order, so the camera outlives the sampler.
    Settings settings;
    std::unique_ptr<glim::CellByCellRejectionSampling> sampler;

    DensityTable( const float cmin, const float cmax, const std::vector<float>& entries )
    {
        // Zero colours and opacities are only fillers. The function supplies the value range cmin
        // to cmax, and the entries replace its density map through setDensityMap below.
        std::vector<unsigned char> colors( 3 * entries.size(), 0 );
        const glim::TransferFunction f = MakeFunction( cmin, cmax, colors, std::vector<float>( entries.size(), 0.0f ) );
        // A null volume makes the constructor report an error on stderr; it is captured and
        // dropped here so that it cannot mix with what a test captures later.
        testing::internal::CaptureStderr();
        sampler.reset( new glim::CellByCellRejectionSampling( &settings.camera, nullptr, 1, 1.0f, f, nullptr,
                                                              settings.crop, 1.0f, false ) );
        testing::internal::GetCapturedStderr();
        sampler->setDensityMap( qiv::ValueArray<float>( entries ) );
    }
};

// Entries 1, 2, 5, 10, 17 and so on. Each step differs from the one before, so reading the wrong
// interval changes the result, and the first entry is not 0, so it cannot be confused with the
// answer for a missing map.
std::vector<float> Squares( const int n )
{
    std::vector<float> e;
    for ( int i = 0; i < n; ++i ) e.push_back( static_cast<float>( i * i ) + 1.0f );
    return e;
}

} // namespace

TEST( RejectionDensityFunctions, InterpolatedDensity )
{
    // 256 entries over [0, 255] put entry i exactly at value i.
    const std::vector<float> e = Squares( 256 );
    DensityTable t( 0.0f, 255.0f, e );
    const glim::CellByCellRejectionSampling& s = *t.sampler;
    // Halfway between entries 3 and 4: (10 + 17) / 2 = 13.5.
    EXPECT_EQ( ( e[3] + e[4] ) / 2.0f, s.interpolate_density( 3.5f ) );
    EXPECT_EQ( e[0], s.interpolate_density( 0.0f ) );
    EXPECT_EQ( e[255], s.interpolate_density( 255.0f ) );
    // The two sides of the range differ. Above it the last entry is held, while below it the first
    // interval is extended: at -1 the result is 2 * 1 - 2 = 0.
    EXPECT_EQ( e[255], s.interpolate_density( 300.0f ) );
    EXPECT_EQ( 2.0f * e[0] - e[1], s.interpolate_density( -1.0f ) );
    EXPECT_TRUE( std::isnan( s.interpolate_density( NAN ) ) );
    // Infinity must end at the last entry too; interpolating with an infinite weight would not
    // give a usable number.
    EXPECT_EQ( e[255], s.interpolate_density( INFINITY ) );

    // A colour range of zero width: a step at the minimum, read inside the table.
    DensityTable z( 5.0f, 5.0f, e );
    EXPECT_EQ( e[0], z.sampler->interpolate_density( 4.0f ) );
    EXPECT_EQ( e[255], z.sampler->interpolate_density( 5.0f ) );
    EXPECT_EQ( e[255], z.sampler->interpolate_density( 6.0f ) );
    // No map: no density.
    DensityTable none( 0.0f, 1.0f, {} );
    EXPECT_EQ( 0.0f, none.sampler->interpolate_density( 0.5f ) );
}

TEST( RejectionDensityFunctions, MaximumDensityBoundsTheInterpolatedDensity )
{
    // Peaks and valleys, so that a bound from the ends alone fails.
    std::vector<float> e;
    // The sine keeps every entry between 1 and 19, with a peak about every five entries.
    for ( int i = 0; i < 32; ++i ) e.push_back( 10.0f + 9.0f * std::sin( 1.3f * static_cast<float>( i ) ) );
    // 32 entries over [-10, 21] are one unit apart, so entry i sits at value i - 10.
    DensityTable t( -10.0f, 21.0f, e );
    const glim::CellByCellRejectionSampling& s = *t.sampler;

    glim::Xorshift128 random;
    for ( int k = 0; k < 300; ++k )
    {
        // Values run from -12 to 23, two units past the table at either end, so ranges that leave
        // it are tried as well.
        float a = -12.0f + 35.0f * random.uniform();
        float b = -12.0f + 35.0f * random.uniform();
        if ( a > b ) std::swap( a, b );
        // The truth is approached from below by 401 evenly spaced samples including both ends. The
        // steps are at most 35 / 400, or 0.0875, so wide ranges are searched well inside every
        // table interval.
        float truth = s.interpolate_density( a );
        for ( int j = 1; j <= 400; ++j ) truth = std::max( truth, s.interpolate_density( a + ( b - a ) * j / 400.0f ) );
        EXPECT_GE( s.calculate_maximum_density( a, b ), truth ) << a << " " << b;
    }
    // Inside one interval the next entry is always included.
    EXPECT_GE( s.calculate_maximum_density( 0.2f, 0.3f ), e[11] );
    // 0.2 and 0.3 lie at table positions 10.2 and 10.3. The interpolated densities there are about
    // 14.8 and 15.3, yet the result is entry 11, about 18.9: the bound may be larger than the true
    // maximum, which costs extra rejections but keeps the distribution right.
    EXPECT_EQ( std::max( { e[11], s.interpolate_density( 0.2f ), s.interpolate_density( 0.3f ) } ),
               s.calculate_maximum_density( 0.2f, 0.3f ) );
    // Not a number: the largest entry.
    EXPECT_EQ( *std::max_element( e.begin(), e.end() ), s.calculate_maximum_density( NAN, 3.0f ) );

    testing::internal::CaptureStderr();
    // A reversed range is reported and gives 0 instead of being swapped, so callers have to pass
    // the smaller value first.
    EXPECT_EQ( 0.0f, s.calculate_maximum_density( 2.0f, 1.0f ) );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "undefined use of calculate_maximum_density." ) );
}

// The density is passed in directly, so the table plays no part. One draw is used even for a zero,
// negative or NaN density, which keeps the generator's sequence independent of whether a cell gets
// particles.
TEST( RejectionDensityFunctions, ParticleCountTakesOneDraw )
{
    DensityTable t( 0.0f, 1.0f, { 0.0f, 1.0f } );
    struct Case
    {
        float rho;
        float volume;
        uint64_t lo;
    };
    // The last number is the lower of the accepted counts. A product of 2.0 gives exactly 2, while
    // 2.5 gives 2 or 3 depending on the draw.
    const Case cases[] = { { 2.0f, 1.0f, 2 }, { 0.0f, 5.0f, 0 }, { -3.0f, 1.0f, 0 }, { NAN, 1.0f, 0 }, { 2.5f, 1.0f, 2 } };
    for ( const Case& c : cases )
    {
        const glim::Xorshift128 before = glim::SamplerRandom::State();
        const uint64_t n = t.sampler->calculate_number_of_particles( c.rho, c.volume );
        EXPECT_EQ( 1u, DrawsSince( before, 10 ) );
        EXPECT_TRUE( n == c.lo || ( c.rho * c.volume != std::floor( c.rho * c.volume ) && n == c.lo + 1 ) ) << n;
    }
}

namespace
{

// Left undefined on purpose: a value type without a specialization below fails to compile. The
// names go into the trace, so a failure tells which type was being tested.
template <typename T>
struct TypeName;
template <>
struct TypeName<char>
{
    static const char* get() { return "char"; }
};
template <>
struct TypeName<short>
{
    static const char* get() { return "short"; }
};
template <>
struct TypeName<int>
{
    static const char* get() { return "int"; }
};
template <>
struct TypeName<unsigned char>
{
    static const char* get() { return "unsigned char"; }
};
template <>
struct TypeName<unsigned short>
{
    static const char* get() { return "unsigned short"; }
};
template <>
struct TypeName<unsigned int>
{
    static const char* get() { return "unsigned int"; }
};
template <>
struct TypeName<double>
{
    static const char* get() { return "double"; }
};

// Kinds that enclose a volume, which the sampler accepts for the value types tested here.
const CellType SolidKinds[] = { glim::VolumeObjectBase::Tetrahedra,         glim::VolumeObjectBase::Pyramid,
                                glim::VolumeObjectBase::Prism,              glim::VolumeObjectBase::Hexahedra,
                                glim::VolumeObjectBase::QuadraticTetrahedra, glim::VolumeObjectBase::QuadraticHexahedra };
// Flat kinds, which the sampler refuses with a message and no particles.
const CellType PlanarKinds[] = { glim::VolumeObjectBase::Triangle, glim::VolumeObjectBase::QuadraticTriangle,
                                 glim::VolumeObjectBase::Square, glim::VolumeObjectBase::QuadraticSquare };

// Values 20 + 30 x over two cells of each solid kind: colours from the colour map at the value, the
// value gradient (30, 0, 0) itself as normal; an attached synthesizer is not used.
template <typename T>
void SampleEveryKind()
{
    SCOPED_TRACE( TypeName<T>::get() );
    for ( const CellType kind : SolidKinds )
    {
        SCOPED_TRACE( kind );
        glim::UnstructuredVolumeObject volume;
        // Over x from -0.5 to 2 the values run from 5 to 80, which fits every tested type, signed
        // or unsigned. At multiples of 0.5 they are whole numbers, so the cast to an integer type
        // loses nothing there.
        MakeRow<T>( volume, kind, 2, []( int, int, const Point& p ) { return static_cast<T>( 20.0f + 30.0f * p[0] ); } );
        const glim::TransferFunction f = Ramp100();
        auto synthesizer = MakeSynthesizer( f );
        Settings settings;
        settings.step = 300.0f;
        auto sampler = Sample( settings, volume, f, synthesizer.get() );
        const uint64_t n = sampler->numberOfVertices();
        ASSERT_GT( n, 20u );
        // No frequency tables and an empty variable range show that the attached synthesizer was
        // left alone.
        EXPECT_EQ( 0u, sampler->colorFrequencyTables().size() );
        EXPECT_TRUE( synthesizer->variableRange().empty() );
        for ( uint64_t i = 0; i < n; ++i )
        {
            const float* p = sampler->coords().data() + 3 * i;
            const float* g = sampler->normals().data() + 3 * i;
            ASSERT_TRUE( p[0] >= -0.5f && p[0] <= 2.0f ) << p[0];
            EXPECT_NEAR( 30.0f, g[0], 1e-3f );
            EXPECT_NEAR( 0.0f, g[1], 1e-3f );
            EXPECT_NEAR( 0.0f, g[2], 1e-3f );
            // At x = 1 the value is 50 and the expected colour 127.5. The tolerance of just over
            // one step covers the conversion to a byte.
            const float expected = 255.0f * ( 20.0f + 30.0f * p[0] ) / 100.0f;
            EXPECT_NEAR( expected, static_cast<float>( sampler->colors()[3 * i] ), 1.01f );
        }
    }
}

} // namespace

// float is not in the list because float volumes are sampled through the synthesizer.
TEST( RejectionSamplingTyped, EveryValueTypeAndSolidKind )
{
    SampleEveryKind<char>();
    SampleEveryKind<short>();
    SampleEveryKind<int>();
    SampleEveryKind<unsigned char>();
    SampleEveryKind<unsigned short>();
    SampleEveryKind<unsigned int>();
    SampleEveryKind<double>();
}

namespace
{

template <typename T>
void ExpectRefusedKinds()
{
    SCOPED_TRACE( TypeName<T>::get() );
    for ( const CellType kind : PlanarKinds )
    {
        glim::UnstructuredVolumeObject volume;
        MakeRow<T>( volume, kind, 1, []( int, int, const Point& ) { return static_cast<T>( 50 ); } );
        // Not reached: the kind is refused first.
        const CoordinateSynthesis record( 0, "X+", "", "" );
        // The unfinished expression would raise an exception if it were evaluated, so a quiet
        // return proves the order of the checks.
        volume.setCoordinateSynthesis( &record );
        const glim::TransferFunction f = Ramp100();
        Settings settings;
        // Google Test allows one active capture per stream, so both captures must be ended within
        // each pass before the next one starts.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto sampler = Sample( settings, volume, f, nullptr );
        testing::internal::GetCapturedStdout();
        EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Unsupported cell type." ) );
        EXPECT_EQ( 0u, sampler->numberOfVertices() );
        EXPECT_EQ( 0u, sampler->colors().size() );
    }
}

} // namespace

TEST( RejectionSamplingTyped, PlanarKindsAndWideIntegersAreRefused )
{
    ExpectRefusedKinds<char>();
    ExpectRefusedKinds<short>();
    ExpectRefusedKinds<int>();
    ExpectRefusedKinds<unsigned char>();
    ExpectRefusedKinds<unsigned short>();
    ExpectRefusedKinds<unsigned int>();
    ExpectRefusedKinds<double>();

    const glim::TransferFunction f = Ramp100();
    Settings settings;
    {
        glim::UnstructuredVolumeObject volume;
        // The cell kind is a supported one, so the refusal can only come from the value type,
        // which the message names.
        MakeRow<long long>( volume, glim::VolumeObjectBase::Hexahedra, 1, []( int, int, const Point& ) { return 50LL; } );
        testing::internal::CaptureStderr();
        auto sampler = Sample( settings, volume, f, nullptr );
        EXPECT_NE( std::string::npos,
                   testing::internal::GetCapturedStderr().find( "Unsupported data type 'long long'." ) );
        EXPECT_EQ( 0u, sampler->numberOfVertices() );
    }
    {
        glim::UnstructuredVolumeObject volume;
        MakeRow<unsigned long long>( volume, glim::VolumeObjectBase::Hexahedra, 1,
                                     []( int, int, const Point& ) { return 50ULL; } );
        testing::internal::CaptureStderr();
        auto sampler = Sample( settings, volume, f, nullptr );
        EXPECT_NE( std::string::npos,
                   testing::internal::GetCapturedStderr().find( "Unsupported data type 'unsigned long long'." ) );
    }
}

// One cube with values 20 + 60 x: the bound is the density at 80, so positions follow the linear
// density 20 + 60 x itself; the normals are the gradient, along +x.
TEST( RejectionSamplingTyped, PositionsFollowTheInterpolatedDensity )
{
    glim::UnstructuredVolumeObject volume;
    MakeRow<unsigned char>( volume, glim::VolumeObjectBase::Hexahedra, 1, []( int, int, const Point& p ) {
        return static_cast<unsigned char>( 20.0f + 60.0f * p[0] );
    } );
    const glim::TransferFunction f = Ramp100();
    Settings settings;
    settings.step = 9.5f;
    auto sampler = Sample( settings, volume, f, nullptr );
    const uint64_t n = sampler->numberOfVertices();
    // With 10000 particles a bin's share scatters by roughly 0.003 to 0.004, which the tolerance
    // of 0.01 below relies on.
    ASSERT_GT( n, 10000u );
    std::vector<double> bins( 10, 0.0 );
    for ( uint64_t i = 0; i < n; ++i )
    {
        // x = 1 would give index 10, so it is counted in the last bin.
        bins[std::min( 9, static_cast<int>( sampler->coords()[3 * i] * 10.0f ) )] += 1.0;
        EXPECT_GT( sampler->normals()[3 * i], 59.0f );
    }
    for ( int b = 0; b < 10; ++b )
    {
        const double a = 0.1 * b;
        // The integral of 20 + 60 x is 20 x + 30 x^2, which is 50 over the whole cube. The first
        // bin expects 2.3 / 50 = 0.046 and the last 7.7 / 50 = 0.154, where a flat distribution
        // would give 0.1 in each.
        const double expected = ( 20.0 * 0.1 + 30.0 * ( ( a + 0.1 ) * ( a + 0.1 ) - a * a ) ) / 50.0;
        EXPECT_NEAR( expected, bins[b] / static_cast<double>( n ), 0.01 ) << "bin " << b;
    }
}

#ifdef GLIM_SERIAL_BUILD
namespace
{

// The draws of the typed path taken again: per cell one count draw; per candidate the cell's point,
// then one draw; the bound from the node values compared in their own type.
template <typename T>
void ExpectReplayed( const std::vector<T>& values, const float lo, const float hi )
{
    SCOPED_TRACE( TypeName<T>::get() );
    glim::UnstructuredVolumeObject volume;
    std::vector<T> all( values );
    // A second cell with the nodes in reverse order.
    all.insert( all.end(), values.rbegin(), values.rend() );
    // The values are assigned by position: node 0 is at x = 1 within the cell, node 1 at y = 1,
    // node 2 at z = 1 and node 3 at the corner where all three are 0. Exactly four values must be
    // passed in.
    MakeRow<T>( volume, glim::VolumeObjectBase::Tetrahedra, 2,
                [&]( int, int c, const Point& p ) {
                    const int node = p[0] - c == 1.0f ? 0 : ( p[1] == 1.0f ? 1 : ( p[2] == 1.0f ? 2 : 3 ) );
                    return all[static_cast<size_t>( 4 * c + node )];
                } );
    // The middle opacity is the largest and sits at 63.5, inside the value range of every case
    // below. The bound therefore has to come from the table between the ends, not from the
    // densities at lo and hi.
    const glim::TransferFunction f = MakeFunction( -128.0f, 255.0f, { 0, 0, 0, 255, 255, 255 }, { 0.2f, 0.9f, 0.1f } );
    Settings settings;
    settings.step = 5.0f;

    // Puts the generators in their default state before sampling; the draw count and the replay
    // below both start from that state.
    FreshGenerators<T> fresh;
    auto sampler = Sample( settings, volume, f, nullptr );
    const uint64_t drawn = DrawsSince( glim::Xorshift128() );

    glim::Xorshift128 random;
    // Points come from the cells' own shared generator, which Sample has advanced. Without this
    // reset the replayed points would differ. The count and acceptance draws use the separate
    // local generator, and only those are counted.
    glim::CellBase<T>::RandomGenerator() = glim::Xorshift128();
    glim::TetrahedralCell<T> cell( &volume );
    const glim::CellByCellRejectionSampling& s = *sampler;
    std::vector<float> coords;
    uint64_t draws = 0;
    for ( uint32_t c = 0; c < 2; ++c )
    {
        cell.bind( c, 0 );
        const float d_avg = s.interpolate_density( cell.averagedScalar() );
        const uint64_t n = glim::SamplerRandom::StochasticRound( d_avg * cell.volume(),
                                                                 glim::SamplerRandom::ToUniform( random.next() ) );
        ++draws;
        // The count is a divisor below, and a cell without particles would leave the acceptance
        // loop untested.
        ASSERT_GT( n, 0u );
        const float count = static_cast<float>( n );
        const float e = s.calculate_maximum_density( lo, hi ) / count;
        // The index advances only on acceptance, so a rejected candidate uses up a point and a
        // draw and the same particle is tried again.
        for ( uint64_t i = 0; i < n; )
        {
            const qiv::Vector3<float> p = cell.randomSampling();
            // scalar() refers to the point just sampled, so it has to follow randomSampling().
            const float d = s.interpolate_density( cell.scalar() );
            const float u = glim::SamplerRandom::ToUniform( random.next() );
            ++draws;
            // Mathematically the count cancels and a candidate passes when u < d / maximum: at
            // half the maximum density, half of them pass. Both divisions stay because the float
            // rounding must match the sampler's for the exact comparison below.
            if ( !( d / count > u * e ) ) continue;
            coords.insert( coords.end(), { p.x(), p.y(), p.z() } );
            ++i;
        }
    }
    EXPECT_EQ( draws, drawn );
    ASSERT_EQ( coords.size(), sampler->coords().size() );
    for ( size_t i = 0; i < coords.size(); ++i ) ASSERT_EQ( coords[i], sampler->coords()[i] ) << i;
}

} // namespace

// The bound's range: -128 and 100 for the char cell, 3 and 251 for the unsigned char one.
TEST( RejectionSamplingTyped, SerialDrawsAndPositionsOfWorkedCases )
{
    // The first two cases hold the same bytes read as signed and as unsigned: -5 is 251 and -128
    // is 128. Comparing the nodes in the wrong type would give another range, hence another bound
    // and other draws. The double case has fractions and a negative value that a detour through an
    // integer type would change.
    ExpectReplayed<char>( { -5, 3, 100, -128 }, -128.0f, 100.0f );
    ExpectReplayed<unsigned char>( { 251, 3, 100, 128 }, 3.0f, 251.0f );
    ExpectReplayed<double>( { 250.5, -100.25, 0.0, 17.0 }, -100.25f, 250.5f );
}
#endif

// Three components: q1 to q3 hold the components at each particle's point, while the density, colour
// and normal stay on component 0 for every particle of the cell.
TEST( RejectionSamplingTyped, CoordinateExpressionsSeeEveryComponent )
{
    glim::UnstructuredVolumeObject volume;
    MakeRow<short>(
        volume, glim::VolumeObjectBase::Hexahedra, 1,
        []( int k, int, const Point& p ) { return static_cast<short>( k == 0 ? 20 + 60 * p[0] : ( k == 1 ? 7 : -3 ) ); },
        3 );
    // Component 1 is 7 everywhere and component 2 is -3, so x becomes 7 and z becomes -3 once x -
    // X cancels. Only y still depends on the sampled point.
    const CoordinateSynthesis record( 0, "q2", "Y+1", "q3+x-X" );
    volume.setCoordinateSynthesis( &record );
    const glim::TransferFunction f = Ramp100();
    Settings settings;
    settings.step = 30.0f;
    auto sampler = Sample( settings, volume, f, nullptr );
    const uint64_t n = sampler->numberOfVertices();
    ASSERT_GT( n, 10u );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float* p = sampler->coords().data() + 3 * i;
        EXPECT_NEAR( 7.0f, p[0], 1e-5f );
        EXPECT_TRUE( p[1] >= 1.0f && p[1] <= 2.0f );
        EXPECT_NEAR( -3.0f, p[2], 1e-5f );
        // The gradient of component 0. Components 1 and 2 are constant, so a cell left on either
        // of them after the expressions were evaluated would give 0 here.
        EXPECT_NEAR( 60.0f, sampler->normals()[3 * i], 1e-3f );
    }
}

TEST( RejectionSamplingTyped, FailuresAndEmptyVolumes )
{
    const glim::TransferFunction f = Ramp100();
    Settings settings;
    {
        glim::UnstructuredVolumeObject volume;
        // Zero cells is a valid input: no particles and no exception, but the single point size is
        // still set.
        MakeRow<int>( volume, glim::VolumeObjectBase::Hexahedra, 0, []( int, int, const Point& ) { return 0; } );
        auto sampler = Sample( settings, volume, f, nullptr );
        EXPECT_EQ( 0u, sampler->numberOfVertices() );
        ASSERT_EQ( 1u, sampler->sizes().size() );
        EXPECT_EQ( 1.0f, sampler->sizes()[0] );
    }
    struct Case
    {
        const char* y;
        const char* begins;
    };
    // One expression parses and then divides by zero, the other has an unclosed bracket. Only the
    // start of each message is compared.
    const Case cases[] = { { "Y/0", "Assertion failed: NaN/Inf detected: CellByCellRejectionSampling:591" },
                           { "(Y", "Function : " } };
    for ( const Case& k : cases )
    {
        glim::UnstructuredVolumeObject volume;
        // The value 80 gives a positive density, so the cell can have particles whose coordinates
        // reach the expression.
        MakeRow<int>( volume, glim::VolumeObjectBase::Hexahedra, 1, []( int, int, const Point& ) { return 80; } );
        const CoordinateSynthesis record( 0, "", k.y, "" );
        volume.setCoordinateSynthesis( &record );
        try
        {
            auto sampler = Sample( settings, volume, f, nullptr );
            ADD_FAILURE() << "no exception for " << k.y;
        }
        catch ( const TransferFunctionSynthesizer::NumericException& e )
        {
            EXPECT_EQ( 0u, std::string( e.what() ).find( k.begins ) ) << e.what();
        }
    }
}

// A density map that is positive only within 1e-6 of the cells' averaged value: the candidates almost
// never pass, and the cell gives up after a bounded run of rejections.
TEST( RejectionSamplingTyped, CellWhosePointsCannotPassEndsWithAMessage )
{
    glim::UnstructuredVolumeObject volume;
    // One node of four holds 2, so the average is 0.5, while the value at a point is 2 x and
    // covers 0 to 2.
    MakeRow<double>( volume, glim::VolumeObjectBase::Tetrahedra, 1,
                     []( int, int, const Point& p ) { return p[0] == 1.0f ? 2.0 : 0.0; } );
    // 1000001 entries over [0, 1] are 1e-6 apart, which puts entry 500000 exactly at the average
    // 0.5. The particle count is taken from the full density there, while nearly every sampled
    // point reads 0.
    std::vector<float> opacities( 1000001, 0.0f );
    opacities[500000] = 1.0f;
    const glim::TransferFunction f = MakeFunction( 0.0f, 1.0f, { 0, 0, 0, 255, 255, 255 }, opacities );
    Settings settings;
    testing::internal::CaptureStderr();
    auto sampler = Sample( settings, volume, f, nullptr );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "candidates in a row were rejected;" ) ) << err;
    // A candidate can still land on the spike by chance, so a few particles are allowed, and the
    // message is matched only up to the part that gives their number.
    EXPECT_LT( sampler->numberOfVertices(), 5u );
}
