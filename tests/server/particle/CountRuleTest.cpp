// The three samplers share one rule for counts that cannot be generated: the same request gives the
// same outcome with every sampler letter, float volumes over the synthesizer and typed volumes over the
// density map alike.

#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

// What a sampler run can come to, without the number of particles, so that different samplers can
// be compared.
enum class Outcome
{
    Particles,
    NoParticles,
    Fails
};

// One set of inputs with the outcome expected for each kind of volume. The sampler is not part of
// it, because all three must agree.
struct Request
{
    const char* name;
    float particle_density;
    uint64_t window;
    bool point_box; // the volume's boxes shrunk to one point
    Outcome float_volume;
    Outcome int_volume; // typed volumes take no particle-density factor
};

std::unique_ptr<glim::PointObject> Run( const char letter, const Request& r, glim::UnstructuredVolumeObject& volume,
                                        TransferFunctionSynthesizer* synthesizer )
{
    qiv::Camera camera;
    // The window is square, and a width of 0 gives it no area.
    camera.setWindowSize( r.window, r.window );
    const glim::TransferFunction f = particle_test::Ramp();
    const CropRegion crop;
    // The three branches pass the same arguments, so a difference in outcome can only come from
    // the sampler class. The letter u is served by the default branch.
    switch ( letter )
    {
    case 'm':
        return std::make_unique<glim::CellByCellMetropolisSampling>( &camera, &volume, 1, 1.0f, f, synthesizer, crop,
                                                                     r.particle_density, false );
    case 'r':
        return std::make_unique<glim::CellByCellRejectionSampling>( &camera, &volume, 1, 1.0f, f, synthesizer, crop,
                                                                    r.particle_density, false );
    default:
        return std::make_unique<glim::CellByCellUniformSampling>( &camera, &volume, 1, 1.0f, f, synthesizer, crop,
                                                                  r.particle_density, false );
    }
}

Outcome Observe( const char letter, const Request& r, glim::UnstructuredVolumeObject& volume,
                 TransferFunctionSynthesizer* synthesizer )
{
    // The nodes keep their places and only the boxes lose their extent, which puts the cause of
    // the failure in the box.
    if ( r.point_box )
    {
        const qiv::Vector3<float> p( 0.5f, 0.5f, 0.5f );
        volume.setMinMaxObjectCoords( p, p );
        volume.setMinMaxExternalCoords( p, p );
    }
    // Google Test allows one capture of standard error at a time, so both the normal path and the
    // handler have to end it before the next run begins.
    testing::internal::CaptureStderr();
    try
    {
        const auto points = Run( letter, r, volume, synthesizer );
        testing::internal::GetCapturedStderr();
        return points->coords().size() > 0 ? Outcome::Particles : Outcome::NoParticles;
    }
    catch ( const TransferFunctionSynthesizer::NumericException& e )
    {
        testing::internal::GetCapturedStderr();
        // A failure for another reason also arrives as this exception; the text check keeps it
        // from passing as the expected one.
        EXPECT_NE( std::string( e.what() ).find( "cannot be generated" ), std::string::npos ) << e.what();
        return Outcome::Fails;
    }
}

// A particle density of 0 or 1e38 changes the float result and leaves the int result at particles,
// since typed volumes do not use the factor. The window and the box matter to both kinds.
const Request Requests[] = {
    { "plain", 1.0f, 512, false, Outcome::Particles, Outcome::Particles },
    { "no particle density", 0.0f, 512, false, Outcome::NoParticles, Outcome::Particles },
    { "particle density that overflows", 1e38f, 512, false, Outcome::Fails, Outcome::Particles },
    { "zero window", 1.0f, 0, false, Outcome::Fails, Outcome::Fails },
    { "zero-extent box", 1.0f, 512, true, Outcome::Fails, Outcome::Fails },
};

TEST( CountRule, SameOutcomeForEverySamplerLetter )
{
    // Comparing names instead of enum values makes a mismatch readable in the test output.
    const auto names = []( const Outcome o ) {
        return o == Outcome::Particles ? "particles" : o == Outcome::NoParticles ? "no particles" : "failure";
    };
    for ( const Request& r : Requests )
    {
        for ( const char letter : { 'm', 'r', 'u' } )
        {
            SCOPED_TRACE( std::string( r.name ) + ", sampler " + letter );
            auto synthesizer = particle_test::MakeSynthesizer();
            // Built anew for each letter, because Observe() may shrink the boxes and one run must
            // not affect the next.
            glim::UnstructuredVolumeObject float_volume;
            particle_test::TetraGrid( float_volume, 2 );
            EXPECT_STREQ( names( r.float_volume ), names( Observe( letter, r, float_volume, synthesizer.get() ) ) )
                << "float values";

            glim::UnstructuredVolumeObject int_volume;
            particle_test::MakeVolume<int>( int_volume, glim::VolumeObjectBase::Tetrahedra,
                                            { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { 0, 1, 2, 3 }, { 1, 1, 1, 1 } );
            // Typed volumes go without a synthesizer, hence the null pointer.
            EXPECT_STREQ( names( r.int_volume ), names( Observe( letter, r, int_volume, nullptr ) ) ) << "int values";
        }
    }
}

} // namespace
