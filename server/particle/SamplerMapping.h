#ifndef GLIM_PARTICLE_SAMPLER_MAPPING_H
#define GLIM_PARTICLE_SAMPLER_MAPPING_H

#include "core/utility/Message.h"
#include "core/visual/Camera.h"
#include "server/object/MapperBase.h"
#include "server/object/PointObject.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/ParticleCount.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

namespace glim
{

// The volume a sampler's exec works on, or null. Failures are reported at the caller's own site.
inline VolumeObjectBase* SamplerInput( ObjectBase* object, const char* file, const int line, const char* function )
{
    if ( !object )
    {
        qiv::Message( qiv::Message::Error, file, line, function ).print( "Input object is NULL." );
        return nullptr;
    }
    VolumeObjectBase* volume = VolumeObjectBase::DownCast( object );
    if ( !volume )
    {
        qiv::Message( qiv::Message::Error, file, line, function ).print( "Input object is not volume dat." );
        return nullptr;
    }
    return volume;
}

// First steps of every sampler's mapping: the mapper takes the volume and its value range, the
// particle set the volume's boxes, and an attached synthesizer the density scale and maxima of this view.
// Parameters that are not finite fail a volume that has cells to sample (the samplers' count rule).
inline void BeginMapping( MapperBase& mapper, PointObject& points, const qiv::Camera& camera,
                          UnstructuredVolumeObject& volume, const float level, const float sampling_step,
                          TransferFunctionSynthesizer* synthesizer )
{
    mapper.setVolume( &volume );
    mapper.set_range( volume );
    mapper.set_min_max_coords( volume, &points );

    float k = 0.0f;
    float alpha_max = 0.0f;
    float rho_max = 0.0f;
    CellByCellParticleGenerator::CalculateDensityParameters( camera, volume, level, sampling_step, &k, &alpha_max,
                                                             &rho_max );
    if ( volume.numberOfCells() > 0 && HasCellClass( volume.cellType() ) ) CheckDensityParameters( k, alpha_max, rho_max );
    if ( !synthesizer ) return;
    synthesizer->setDensityScale( k );
    synthesizer->setMaxOpacity( alpha_max );
    synthesizer->setMaxDensity( rho_max );
}

} // namespace glim

#endif
