#ifndef GLIM_PARTICLE_CELL_BY_CELL_UNIFORM_SAMPLING_H
#define GLIM_PARTICLE_CELL_BY_CELL_UNIFORM_SAMPLING_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/cell/CellBase.h"
#include "server/particle/CellByCellSampler.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>

namespace glim
{

// The default sampler: every cell gets a number of particles proportional to its density and volume,
// at uniformly distributed random points, with no rejection. Constructing it generates the particles,
// which stay in its point-object part; the camera, volume and synthesizer are not read afterwards.
class CellByCellUniformSampling : public CellByCellSampler<CellByCellUniformSampling>
{
public:
    CellByCellUniformSampling( const qiv::Camera* camera, ObjectBase* object, uint64_t subpixel_level,
                               float sampling_step, const TransferFunction& transfer_function,
                               TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                               float particle_density, bool batch_mode );

    const char* className() const override { return "glim::CellByCellUniformSampling"; }

    template <typename T>
    void generate_particles( const UnstructuredVolumeObject& volume );

private:
    friend class CellByCellSampler<CellByCellUniformSampling>;
    // The density-map lookups of the other value types run over the volume's value range.
    void prepareDensityMap( const UnstructuredVolumeObject& volume );
    template <typename T>
    void sampleOverDensityMap( const UnstructuredVolumeObject& volume, CellBase<T>& cell );
};

template <>
void CellByCellUniformSampling::generate_particles<float>( const UnstructuredVolumeObject& volume );

// Compiled once, with the sampler.
extern template class CellByCellSampler<CellByCellUniformSampling>;

} // end of namespace glim

#endif
