#ifndef GLIM_PARTICLE_CELL_BY_CELL_PARTICLE_GENERATOR_H
#define GLIM_PARTICLE_CELL_BY_CELL_PARTICLE_GENERATOR_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "core/visual/OpacityMap.h"
#include "server/cell/CellFactory.h"
#include "server/object/ObjectBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/object/VolumeObjectBase.h"

#include <cmath>
#include <cstdint>

namespace glim
{

// Particle density under a fixed projection and a fixed view of the object scaled to a standard size
// (only the window size comes from the real camera), and the total cell volume. Matrices are 16
// doubles, column-major: element (row r, column c) at 4c + r. Viewports are (x, y, width, height).
class CellByCellParticleGenerator
{
public:
    static void CalculateProjectionMatrix( double projection[16] );
    static void CalculateModelviewMatrix( const ObjectBase& object, double modelview[16] );
    static void ProjectToWindow( double ox, double oy, double oz, const double modelview[16], const double projection[16],
                                 const int32_t viewport[4], double* wx, double* wy, double* wz );
    static void UnprojectFromWindow( double wx, double wy, double wz, const double modelview[16],
                                     const double projection[16], const int32_t viewport[4], double* ox, double* oy,
                                     double* oz );

    // Degenerate input (a zero extent, window size, level or subpixel length) gives non-finite numbers.
    static void CalculateDensityParameters( const qiv::Camera& camera, const ObjectBase& object, float subpixel_level,
                                            float sampling_step, float* density_scale, float* max_opacity,
                                            float* max_density );
    // One density per entry of the map's table; empty (with a message) when it cannot be allocated.
    static qiv::ValueArray<float> CalculateDensityMap( const qiv::Camera& camera, const ObjectBase& object,
                                                       float subpixel_level, float sampling_step,
                                                       const qiv::OpacityMap& opacity_map );
    static float CalculateMaximumParticleDensity( const qiv::Camera& camera, const ObjectBase& object,
                                                  float subpixel_level, float sampling_step );

    // The density of one opacity: at or above the maximum opacity, and for NaN, the maximum density.
    static float Density( const float opacity, const float density_scale, const float max_opacity,
                          const float max_density )
    {
        if ( max_opacity > opacity ) return -std::log( 1.0f - opacity ) * density_scale;
        return max_density;
    }

    // Sum of the cell volumes (areas for the planar kinds); 0 for no cells or an unsupported kind.
    static double CalculateTotalVolume( const VolumeObjectBase* volume );

private:
    // Subpixel length at the depth of the object centre.
    static float SubpixelLength( const qiv::Camera& camera, const ObjectBase& object, float subpixel_level );
};

} // end of namespace glim

#endif
