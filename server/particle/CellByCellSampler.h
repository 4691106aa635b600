#ifndef GLIM_PARTICLE_CELL_BY_CELL_SAMPLER_H
#define GLIM_PARTICLE_CELL_BY_CELL_SAMPLER_H

#include "core/numeric/ValueArray.h"
#include "core/utility/Message.h"
#include "core/visual/Camera.h"
#include "server/object/CropRegion.h"
#include "server/object/MapperBase.h"
#include "server/object/PointObject.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/object/ValueTypes.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplerMapping.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>

namespace glim
{

// What the three samplers share: their fields, exec, and the steps of mapping up to the dispatch on the
// value type. Sampler supplies generate_particles<T> for the value types it takes, and may supply
// TakesValueType<T>() (which types it dispatches) and prepareDensityMap (before the density map is built).
// Constructing a sampler generates its particles; the camera, volume and synthesizer are not read
// afterwards.
template <typename Sampler>
class CellByCellSampler : public MapperBase, public PointObject
{
public:
    ~CellByCellSampler() override { m_density_map.release(); }

    // None for an absent input or one that is not a volume.
    PointObject* exec( ObjectBase* object )
    {
        VolumeObjectBase* volume = SamplerInput( object, __FILE__, __LINE__, __PRETTY_FUNCTION__ );
        if ( !volume ) return nullptr;
        if ( volume->volumeType() == VolumeObjectBase::Unstructured && m_camera )
        {
            this->mapping( *m_camera, *static_cast<UnstructuredVolumeObject*>( volume ) );
        }
        return this;
    }
    // The volume's cached value range and boxes may be filled in, as with the pointer form.
    PointObject* exec( const ObjectBase& object ) override { return this->exec( const_cast<ObjectBase*>( &object ) ); }

    void mapping( const qiv::Camera& camera, UnstructuredVolumeObject& volume )
    {
        Sampler& sampler = static_cast<Sampler&>( *this );
        const float level = static_cast<float>( m_subpixel_level );
        TransferFunctionSynthesizer* synthesizer = m_transfer_function_synthesizer;
        BeginMapping( *this, *this, camera, volume, level, m_sampling_step, synthesizer );

        const qiv::AnyValueArray& values = volume.values();
        if ( !synthesizer || !values.isTypeOf<float>() )
        {
            sampler.prepareDensityMap( volume );
            m_density_map = CellByCellParticleGenerator::CalculateDensityMap( camera, volume, level, m_sampling_step,
                                                                              m_transfer_function.opacityMap() );
        }

        bool taken = false;
        VisitValueType( values, [&]( auto tag ) {
            typedef typename decltype( tag )::Type T;
            if ( !Sampler::template TakesValueType<T>() ) return;
            sampler.template generate_particles<T>( volume );
            taken = true;
        } );
        if ( !taken )
        {
            QIV_ERROR( "Unsupported data type '%s'.", values.typeInfo() ? values.typeInfo()->typeName() : "unknown" );
        }
    }

    uint64_t subpixelLevel() const { return m_subpixel_level; }
    float samplingStep() const { return m_sampling_step; }
    const qiv::ValueArray<float>& densityMap() const { return m_density_map; }
    const CropRegion& cropRegion() const { return m_crop_region; }
    float particleDensity() const { return m_particle_density; }
    bool batchMode() const { return m_batch_mode; }

    // Every value type unless the sampler says otherwise.
    template <typename T>
    static constexpr bool TakesValueType()
    {
        return true;
    }

protected:
    // Stores the fields; the sampler's own constructor then runs exec on the input.
    CellByCellSampler( const qiv::Camera* camera, const uint64_t subpixel_level, const float sampling_step,
                       const TransferFunction& transfer_function, TransferFunctionSynthesizer* synthesizer,
                       const CropRegion& crop_region, const float particle_density, const bool batch_mode ):
        MapperBase( transfer_function ),
        PointObject(),
        m_camera( camera ),
        m_subpixel_level( subpixel_level ),
        m_sampling_step( sampling_step ),
        m_density_map(),
        m_crop_region( crop_region ),
        m_transfer_function_synthesizer( synthesizer ),
        m_particle_density( particle_density ),
        m_batch_mode( batch_mode )
    {
    }

    // Nothing to do before the density map unless the sampler says otherwise.
    void prepareDensityMap( const UnstructuredVolumeObject& ) {}

    const qiv::Camera* m_camera;
    uint64_t m_subpixel_level;
    float m_sampling_step;
    qiv::ValueArray<float> m_density_map;
    CropRegion m_crop_region;
    TransferFunctionSynthesizer* m_transfer_function_synthesizer;
    float m_particle_density;
    bool m_batch_mode;
};

} // end of namespace glim

#endif
