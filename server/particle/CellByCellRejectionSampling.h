#ifndef GLIM_PARTICLE_CELL_BY_CELL_REJECTION_SAMPLING_H
#define GLIM_PARTICLE_CELL_BY_CELL_REJECTION_SAMPLING_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/object/MapperBase.h"
#include "server/object/PointObject.h"
#include "server/cell/CellBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CoordinateExpressions.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>

namespace glim
{

// Places each particle of a cell by drawing random points of the cell until one passes a rejection
// test against a density bound, so particles gather where the opacity is high. Float volumes take one
// bound over all cells from a first pass; the other value types bound each cell by its node values.
// Constructing it generates the particles, which stay in its point-object part; the camera, volume
// and synthesizer are not read afterwards.
class CellByCellRejectionSampling : public MapperBase, public PointObject
{
public:
    // Consecutive rejected candidates after which a cell gives up its remaining particles: a cell
    // whose points can never pass would otherwise draw forever.
    static const uint64_t MaxRejections = 100000;

    CellByCellRejectionSampling( const qiv::Camera* camera, ObjectBase* object, uint64_t subpixel_level,
                                 float sampling_step, const TransferFunction& transfer_function,
                                 TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                 float particle_density, bool batch_mode );
    ~CellByCellRejectionSampling() override;

    const char* className() const override { return "glim::CellByCellRejectionSampling"; }

    // None for an absent input or one that is not a volume.
    PointObject* exec( ObjectBase* object );
    // The volume's cached value range and boxes may be filled in, as with the pointer form.
    PointObject* exec( const ObjectBase& object ) override { return this->exec( const_cast<ObjectBase*>( &object ) ); }

    void mapping( const qiv::Camera& camera, UnstructuredVolumeObject& volume );

    template <typename T>
    void generate_particles( const UnstructuredVolumeObject& volume );

    // The density-map value at a node value, interpolated between neighbouring entries over the colour
    // map's range; extrapolated below it, the last entry above it. NaN for NaN; 0 without a map.
    float interpolate_density( float value ) const;
    // rho x volume rounded with one draw of the samplers' generator.
    uint64_t calculate_number_of_particles( float density, float volume ) const;
    // An upper bound of the interpolated density over [lower, upper]; 0 (with a message) for
    // lower > upper. A bound that is not a number gives the largest entry of the map.
    float calculate_maximum_density( float lower, float upper ) const;

    uint64_t subpixelLevel() const { return m_subpixel_level; }
    float samplingStep() const { return m_sampling_step; }
    const qiv::ValueArray<float>& densityMap() const { return m_density_map; }
    // For callers that bring their own table.
    void setDensityMap( const qiv::ValueArray<float>& map ) { m_density_map = map; }
    const CropRegion& cropRegion() const { return m_crop_region; }
    float particleDensity() const { return m_particle_density; }
    bool batchMode() const { return m_batch_mode; }

private:
    // The cell loop of the other value types, over one cell object rebound per cell.
    template <typename T>
    void sample_typed( const UnstructuredVolumeObject& volume, CellBase<T>& cell, const qiv::ColorMap& color_map,
                       CoordinateExpressions& expressions );

    // Entries the density functions may read: the resolution, or fewer when the map is shorter.
    uint64_t densityEntries() const;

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
void CellByCellRejectionSampling::generate_particles<float>( const UnstructuredVolumeObject& volume );

} // end of namespace glim

#endif
