#ifndef GLIM_PARTICLE_PARTICLE_COUNT_H
#define GLIM_PARTICLE_PARTICLE_COUNT_H

#include <cstdint>

namespace glim
{

// The one rule of the three samplers for a count that cannot be generated: an expected count that is
// not finite (a zero window, a zero-extent box, a particle density that overflows) or larger than any
// particle array can hold fails the generation with a NumericException naming the cell. It is never
// turned into no particles and a success.
void CheckParticleCount( float expected, uint32_t index );

// The density parameters of a view, under the same rule: a zero window or a zero-extent box makes
// them non-finite, and then no cell's count can be generated. Checked once, before the cells.
void CheckDensityParameters( float density_scale, float max_opacity, float max_density );

// The expected count x rounded with one draw of the samplers' generator, once it has passed the check;
// a negative x gives none.
uint64_t ParticleCount( float expected, uint32_t index );

} // end of namespace glim

#endif
