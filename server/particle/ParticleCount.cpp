/*
 * Turns a cell's expected particle count into a whole number, throwing a NumericException for
 * values no count can represent; the view's density parameters get a similar finiteness test,
 * which BeginMapping runs before handing them to a synthesizer.
 */
#include "server/particle/ParticleCount.h"

#include "server/particle/SamplerRandom.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

namespace glim
{

void CheckParticleCount( const float expected, const uint32_t index )
{
    // This also keeps the conversion to a count defined.
    static const float limit = static_cast<float>( std::vector<float>().max_size() / 3 );
    // NaN and both infinities fail the first test; a negative finite value passes both and is left
    // to the rounding.
    if ( std::isfinite( expected ) && expected < limit ) return;
    char text[160];
    std::snprintf( text, sizeof( text ), "Particle count of cell %" PRIu32 " cannot be generated: %g\n", index,
                   static_cast<double>( expected ) );
    throw TransferFunctionSynthesizer::NumericException( text );
}

void CheckDensityParameters( const float density_scale, const float max_opacity, const float max_density )
{
    // One non-finite value is enough to throw; zero and negative values pass.
    if ( std::isfinite( density_scale ) && std::isfinite( max_opacity ) && std::isfinite( max_density ) ) return;
    char text[200];
    std::snprintf( text, sizeof( text ),
                   "Particle counts cannot be generated for this view: density scale %g, maximum opacity %g, "
                   "maximum density %g\n",
                   static_cast<double>( density_scale ), static_cast<double>( max_opacity ),
                   static_cast<double>( max_density ) );
    throw TransferFunctionSynthesizer::NumericException( text );
}

uint64_t ParticleCount( const float expected, const uint32_t index )
{
    // Must come before the rounding: StochasticRound returns 0 for NaN, which would look like an
    // empty cell.
    CheckParticleCount( expected, index );
    // An expected 2.25 gives 3 when the draw is below 0.25, otherwise 2.
    return SamplerRandom::stochasticRound( expected );
}

} // end of namespace glim
