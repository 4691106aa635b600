#ifndef GLIM_PARTICLE_CELL_BY_CELL_METROPOLIS_SAMPLING_H
#define GLIM_PARTICLE_CELL_BY_CELL_METROPOLIS_SAMPLING_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/particle/CellByCellSampler.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>

namespace glim
{

// Places the particles of each cell with a Metropolis chain whose target is the particle density at each
// point, so that within a cell they gather where the opacity is high. Every chain step emits one
// particle: the accepted trial, or the current point again. Constructing it generates the particles,
// which stay in its point-object part; the camera, volume and synthesizer are not read afterwards.
class CellByCellMetropolisSampling : public CellByCellSampler<CellByCellMetropolisSampling>
{
public:
    CellByCellMetropolisSampling( const qiv::Camera* camera, ObjectBase* object, uint64_t subpixel_level,
                                  float sampling_step, const TransferFunction& transfer_function,
                                  TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                  float particle_density, bool batch_mode );

    const char* className() const override { return "glim::CellByCellMetropolisSampling"; }


    // Float values run the parallel frame over the synthesizer; the nine other types run a serial chain
    // over the density map and the colour map of the sampler's own transfer function.
    template <typename T>
    void generate_particles( const UnstructuredVolumeObject& volume );


private:
    friend class CellByCellSampler<CellByCellMetropolisSampling>;

    // The serial chain over the density map and the colour map, for any value type.
    template <typename T>
    void sampleOverDensityMap( const UnstructuredVolumeObject& volume );

};

template <>
void CellByCellMetropolisSampling::generate_particles<float>( const UnstructuredVolumeObject& volume );

// Compiled once, with the sampler.
extern template class CellByCellSampler<CellByCellMetropolisSampling>;

} // end of namespace glim

#endif
