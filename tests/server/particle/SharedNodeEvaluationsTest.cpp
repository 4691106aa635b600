// A definition whose opacity, node ranges and colour synthesis depend on the point alone lets the samplers
// keep node opacities across cells, record a node's ranges once and look colour channels up. Each case
// samples such a definition and one that gives the same numbers but reads a variable an earlier
// evaluation left behind, so that every evaluation runs: particles (serial order), ranges, histograms and
// failures must be the same.

#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Colour and opacity "T" over the expression, with the two synthesis texts.
std::unique_ptr<TransferFunctionSynthesizer> Definition( const std::string& expression, const std::string& color,
                                                         const std::string& opacity )
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    s->setTransferFunctionMapColor( { { "T", particle_test::Ramp() } } );
    s->setTransferFunctionMapOpacity( { { "T", particle_test::Ramp() } } );
    s->setColorVariableNames( { { "T", "T_var_c" } } );
    s->setOpacityVariableNames( { { "T", "T_var_o" } } );
    s->setVariableExpressions( { { "T_var_c", expression }, { "T_var_o", expression } } );
    s->setColorTransferFunctionSynthesis( color );
    s->setOpacityTransferFunctionSynthesis( opacity );
    s->setComponentVariables( { { "q1", 0 } } );
    s->initialize();
    return s;
}

struct Outcome
{
    bool failed = false;
    std::string failure;
    std::vector<float> coords;
    std::vector<unsigned char> colors;
    std::vector<float> normals;
    VariableRange::Map minimum;
    VariableRange::Map maximum;
    std::vector<uint64_t> bins;
};

Outcome Sample( const char letter, glim::UnstructuredVolumeObject& volume, TransferFunctionSynthesizer& s )
{
    const particle_test::FreshGenerators fresh;
    qiv::Camera camera;
    camera.setWindowSize( 512, 512 );
    const glim::TransferFunction f = particle_test::Ramp();
    const CropRegion crop;
    const float density = 0.02f;
    Outcome run;
    std::unique_ptr<glim::PointObject> sampler;
    testing::internal::CaptureStderr();
    try
    {
        if ( letter == 'm' )
            sampler.reset( new glim::CellByCellMetropolisSampling( &camera, &volume, 1, 1.0f, f, &s, crop, density, false ) );
        else if ( letter == 'r' )
            sampler.reset( new glim::CellByCellRejectionSampling( &camera, &volume, 1, 1.0f, f, &s, crop, density, false ) );
        else
            sampler.reset( new glim::CellByCellUniformSampling( &camera, &volume, 1, 1.0f, f, &s, crop, density, false ) );
    }
    catch ( const TransferFunctionSynthesizer::NumericException& e )
    {
        run.failed = true;
        run.failure = e.what();
    }
    testing::internal::GetCapturedStderr();
    if ( run.failed ) return run;
    run.coords.assign( sampler->coords().data(), sampler->coords().data() + sampler->coords().size() );
    run.colors.assign( sampler->colors().data(), sampler->colors().data() + sampler->colors().size() );
    run.normals.assign( sampler->normals().data(), sampler->normals().data() + sampler->normals().size() );
    run.minimum = s.variableRange().minimum();
    run.maximum = s.variableRange().maximum();
    for ( const auto* tables : { &sampler->colorFrequencyTables(), &sampler->opacityFrequencyTables() } )
    {
        for ( size_t t = 0; t < tables->size(); ++t )
        {
            for ( uint64_t b = 0; b < ( *tables )[t].numberOfBins(); ++b ) run.bins.push_back( ( *tables )[t].binCount( b ) );
        }
    }
    return run;
}

TEST( SharedNodeEvaluations, GiveWhatEvaluatingEveryNodeGives )
{
    struct Case
    {
        const char* name;
        std::string expression;
        // The same numbers through a variable that an earlier evaluation left (T is finite, so 0 x T is 0).
        std::string full_expression;
        std::string full_color;
        bool fails;
        std::string color = "T";
    };
    const Case cases[] = {
        { "ramp", "q1", "q1+0*T", "T+0*X", false },
        { "moved ramp", "q1*0.5+X*0.25", "q1*0.5+X*0.25+0*T", "T+0*X", false },
        // The node at the origin has q1 = 0: the first node evaluation there fails the job.
        { "failing node", "log(q1)", "log(q1)+0*T", "T+0*X", true },
        // A colour channel below byte 128 is not a number: the cell colours fail as the particles' would.
        { "failing colour", "q1", "q1+0*T", "log(T-0.5)+0*X", true, "log(T-0.5)" },
        { "colour of a product", "q1", "q1+0*T", "T*T*0.5+0*X", false, "T*T*0.5" },
    };
    glim::UnstructuredVolumeObject volume;
    particle_test::TetraGrid( volume, 4 );
    for ( const Case& c : cases )
    {
        for ( const char letter : { 'u', 'm', 'r' } )
        {
            SCOPED_TRACE( std::string( c.name ) + " " + letter );
            const auto kept = Definition( c.expression, c.color, "T" );
            const auto full = Definition( c.full_expression, c.full_color, "T" );
            ASSERT_TRUE( kept->opacityDependsOnlyOnPoint() );
            ASSERT_TRUE( kept->nodeRangesDependOnlyOnPoint() );
            ASSERT_FALSE( full->opacityDependsOnlyOnPoint() );
            ASSERT_FALSE( full->nodeRangesDependOnlyOnPoint() );
            const Outcome a = Sample( letter, volume, *kept );
            const Outcome b = Sample( letter, volume, *full );
            EXPECT_EQ( a.failed, c.fails );
            EXPECT_EQ( a.failed, b.failed );
            EXPECT_EQ( a.failure, b.failure );
            if ( a.failed || b.failed ) continue;
            EXPECT_FALSE( a.coords.empty() );
            EXPECT_EQ( a.minimum, b.minimum );
            EXPECT_EQ( a.maximum, b.maximum );
            EXPECT_EQ( a.bins, b.bins );
#ifdef GLIM_SERIAL_BUILD
            EXPECT_EQ( a.coords, b.coords );
            EXPECT_EQ( a.colors, b.colors );
            EXPECT_EQ( a.normals, b.normals );
#endif
        }
    }
}

} // namespace
