#ifndef GLIM_PARTICLE_CELL_BY_CELL_REJECTION_SAMPLING_H
#define GLIM_PARTICLE_CELL_BY_CELL_REJECTION_SAMPLING_H

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/particle/CellByCellSampler.h"
#include "server/cell/CellBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CoordinateExpressions.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>
#include <type_traits>

namespace glim
{

// Places each particle of a cell by drawing random points of the cell until one passes a rejection
// test against a density bound, so particles gather where the opacity is high. Float volumes take one
// bound over all cells from a first pass; the other value types bound each cell by its node values.
// Constructing it generates the particles, which stay in its point-object part; the camera, volume
// and synthesizer are not read afterwards.
class CellByCellRejectionSampling : public CellByCellSampler<CellByCellRejectionSampling>
{
public:
    // Consecutive rejected candidates after which a cell gives up its remaining particles: a cell
    // whose points can never pass would otherwise draw forever.
    static const uint64_t MaxRejections = 100000;

    CellByCellRejectionSampling( const qiv::Camera* camera, ObjectBase* object, uint64_t subpixel_level,
                                 float sampling_step, const TransferFunction& transfer_function,
                                 TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                 float particle_density, bool batch_mode );

    const char* className() const override { return "glim::CellByCellRejectionSampling"; }


    template <typename T>
    void generate_particles( const UnstructuredVolumeObject& volume );

    // No 64-bit integer volumes: those get "Unsupported data type".
    template <typename T>
    static constexpr bool TakesValueType()
    {
        return !std::is_same<T, long long>::value && !std::is_same<T, unsigned long long>::value;
    }

    // The density-map value at a node value, interpolated between neighbouring entries over the colour
    // map's range; extrapolated below it, the last entry above it. NaN for NaN; 0 without a map.
    float interpolate_density( float value ) const;
    // rho x volume rounded with one draw of the samplers' generator.
    uint64_t calculate_number_of_particles( float density, float volume ) const;
    // An upper bound of the interpolated density over [lower, upper]; 0 (with a message) for
    // lower > upper. A bound that is not a number gives the largest entry of the map.
    float calculate_maximum_density( float lower, float upper ) const;

    // For callers that bring their own table.
    void setDensityMap( const qiv::ValueArray<float>& map ) { m_density_map = map; }

private:
    friend class CellByCellSampler<CellByCellRejectionSampling>;

    // The cell loop of the other value types, over one cell object rebound per cell.
    template <typename T>
    void sample_typed( const UnstructuredVolumeObject& volume, CellBase<T>& cell, const qiv::ColorMap& color_map,
                       CoordinateExpressions& expressions );

    // Entries the density functions may read: the resolution, or fewer when the map is shorter.
    uint64_t densityEntries() const;

};

template <>
void CellByCellRejectionSampling::generate_particles<float>( const UnstructuredVolumeObject& volume );

// Compiled once, with the sampler.
extern template class CellByCellSampler<CellByCellRejectionSampling>;

} // end of namespace glim

#endif
