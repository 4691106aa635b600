#ifndef GLIM_PARTICLE_CELL_BY_CELL_UNIFORM_SAMPLING_H
#define GLIM_PARTICLE_CELL_BY_CELL_UNIFORM_SAMPLING_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/cell/CellBase.h"
#include "server/object/MapperBase.h"
#include "server/object/PointObject.h"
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
class CellByCellUniformSampling : public MapperBase, public PointObject
{
public:
    CellByCellUniformSampling( const qiv::Camera* camera, ObjectBase* object, uint64_t subpixel_level,
                               float sampling_step, const TransferFunction& transfer_function,
                               TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                               float particle_density, bool batch_mode );
    ~CellByCellUniformSampling() override;

    const char* className() const override { return "glim::CellByCellUniformSampling"; }

    // None for an absent input or one that is not a volume.
    PointObject* exec( ObjectBase* object );
    // The volume's cached value range and boxes may be filled in, as with the pointer form.
    PointObject* exec( const ObjectBase& object ) override { return this->exec( const_cast<ObjectBase*>( &object ) ); }

    void mapping( const qiv::Camera& camera, UnstructuredVolumeObject& volume );

    template <typename T>
    void generate_particles( const UnstructuredVolumeObject& volume );

    uint64_t subpixelLevel() const { return m_subpixel_level; }
    float samplingStep() const { return m_sampling_step; }
    const qiv::ValueArray<float>& densityMap() const { return m_density_map; }
    const CropRegion& cropRegion() const { return m_crop_region; }
    float particleDensity() const { return m_particle_density; }
    bool batchMode() const { return m_batch_mode; }

private:
    template <typename T>
    void sampleOverDensityMap( const UnstructuredVolumeObject& volume, CellBase<T>& cell );

    const qiv::Camera* m_camera;
    uint64_t m_subpixel_level;
    float m_sampling_step;
    qiv::ValueArray<float> m_density_map;
    CropRegion m_crop_region;
    TransferFunctionSynthesizer* m_transfer_function_synthesizer;
    float m_particle_density;
    bool m_batch_mode;
};

template <>
void CellByCellUniformSampling::generate_particles<float>( const UnstructuredVolumeObject& volume );

} // end of namespace glim

#endif
