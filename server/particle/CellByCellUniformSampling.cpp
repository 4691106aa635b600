#include "server/particle/CellByCellUniformSampling.h"

#include "core/utility/Message.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/SamplingFrame.h"

namespace glim
{

namespace
{

const char* const SourceName = "CellByCellUniformSampling";
// Lines named by the NaN checks of the x, y and z expressions and by the standard-error report.
const int ExpressionLines[3] = { 1345, 1351, 1357 };
const int ExceptionLine = 1389;

const char* TypeNameOf( const qiv::AnyValueArray& values )
{
    return values.typeInfo() ? values.typeInfo()->typeName() : "unknown";
}

} // namespace

CellByCellUniformSampling::CellByCellUniformSampling( const qiv::Camera* camera, ObjectBase* object,
                                                      const uint64_t subpixel_level, const float sampling_step,
                                                      const TransferFunction& transfer_function,
                                                      TransferFunctionSynthesizer* synthesizer,
                                                      const CropRegion& crop_region, const float particle_density,
                                                      const bool batch_mode ):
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
    this->exec( object );
}

CellByCellUniformSampling::~CellByCellUniformSampling() { m_density_map.release(); }

PointObject* CellByCellUniformSampling::exec( ObjectBase* object )
{
    if ( !object )
    {
        QIV_ERROR( "Input object is NULL." );
        return nullptr;
    }
    VolumeObjectBase* volume = VolumeObjectBase::DownCast( object );
    if ( !volume )
    {
        QIV_ERROR( "Input object is not volume dat." );
        return nullptr;
    }
    if ( volume->volumeType() == VolumeObjectBase::Unstructured && m_camera )
    {
        this->mapping( *m_camera, *static_cast<UnstructuredVolumeObject*>( volume ) );
    }
    return this;
}

void CellByCellUniformSampling::mapping( const qiv::Camera& camera, UnstructuredVolumeObject& volume )
{
    this->setVolume( &volume );
    this->set_range( volume );
    this->set_min_max_coords( volume, static_cast<PointObject*>( this ) );

    const float level = static_cast<float>( m_subpixel_level );
    TransferFunctionSynthesizer* synthesizer = m_transfer_function_synthesizer;
    if ( synthesizer )
    {
        float k = 0.0f;
        float alpha_max = 0.0f;
        float rho_max = 0.0f;
        CellByCellParticleGenerator::CalculateDensityParameters( camera, volume, level, m_sampling_step, &k,
                                                                 &alpha_max, &rho_max );
        synthesizer->setDensityScale( k );
        synthesizer->setMaxOpacity( alpha_max );
        synthesizer->setMaxDensity( rho_max );
    }

    const qiv::AnyValueArray& values = volume.values();
    if ( !synthesizer || !values.isTypeOf<float>() )
    {
        // The typed samplers look densities up over the volume's value range.
        const float lo = static_cast<float>( volume.minValue() );
        const float hi = static_cast<float>( volume.maxValue() );
        m_transfer_function.colorMap().setRange( lo, hi );
        m_transfer_function.opacityMap().setRange( lo, hi );
        m_density_map = CellByCellParticleGenerator::CalculateDensityMap( camera, volume, level, m_sampling_step,
                                                                          m_transfer_function.opacityMap() );
    }

    if ( values.isTypeOf<char>() ) this->generate_particles<char>( volume );
    else if ( values.isTypeOf<short>() ) this->generate_particles<short>( volume );
    else if ( values.isTypeOf<int>() ) this->generate_particles<int>( volume );
    else if ( values.isTypeOf<long long>() ) this->generate_particles<long long>( volume );
    else if ( values.isTypeOf<unsigned char>() ) this->generate_particles<unsigned char>( volume );
    else if ( values.isTypeOf<unsigned short>() ) this->generate_particles<unsigned short>( volume );
    else if ( values.isTypeOf<unsigned int>() ) this->generate_particles<unsigned int>( volume );
    else if ( values.isTypeOf<unsigned long long>() ) this->generate_particles<unsigned long long>( volume );
    else if ( values.isTypeOf<float>() ) this->generate_particles<float>( volume );
    else if ( values.isTypeOf<double>() ) this->generate_particles<double>( volume );
    else QIV_ERROR( "Unsupported data type '%s'.", TypeNameOf( values ) );
}

// Sampling of the nine other value types over the density map is not built yet.
template <typename T>
void CellByCellUniformSampling::generate_particles( const UnstructuredVolumeObject& volume )
{
    QIV_ERROR( "Unsupported data type '%s'.", TypeNameOf( volume.values() ) );
}

template <>
void CellByCellUniformSampling::generate_particles<float>( const UnstructuredVolumeObject& volume )
{
    // Every generator attaches a synthesizer; without one there is nothing to colour the particles.
    if ( !m_transfer_function_synthesizer )
    {
        QIV_ERROR( "No transfer-function synthesizer is attached." );
        return;
    }

    SamplingFrame frame( volume, *m_transfer_function_synthesizer, m_batch_mode, SourceName, ExceptionLine );
    const SamplingFrame::Status status = frame.prepare( *this );
    if ( status == SamplingFrame::UnsupportedCellType )
    {
        QIV_ERROR( "Unsupported cell type." );
        return;
    }
    if ( status != SamplingFrame::Ready ) return;

    const CropRegion& crop = m_crop_region;
    const float particle_density = m_particle_density;
    const bool batch = m_batch_mode;
    frame.run( [&]( SamplingFrame::Slot& slot, const uint32_t c ) {
        SamplingFrame::Cell& a = *slot.a;
        SamplingFrame::Cell& b = *slot.b;
        TransferFunctionSynthesizer& s = *slot.synthesizer;
        a.bind( c, 0 );
        b.bind( c, 0 );

        // The first node decides, whatever the others do.
        const qiv::Vector3<float> p0 = a.vertices()[0];
        const float first[3] = { p0.x(), p0.y(), p0.z() };
        if ( !crop.isInside( first ) ) return;

        unsigned char rgb[3] = { 0, 0, 0 };
        float alpha = 0.0f;
        if ( batch )
        {
            alpha = s.cellOpacity( a, c, p0 );
        }
        else
        {
            alpha = s.cellOpacityWithRange( a, c, p0 );
            // Only for the colour variables' ranges and current values.
            s.cellColorWithRange( rgb, a, c, p0 );
        }
        const float rho = CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(), s.maxDensity() );

        // B's node values become the opacities: its gradient gives the normals.
        s.nodeOpacities( a, b, c );
        if ( !batch )
        {
            s.accumulateRanges( a );
            frame.recordHistogramInputs( s, c );
        }

        const float x = ( a.volume() * rho ) * particle_density;
        const uint64_t n = SamplingFrame::ParticleCount( x, c );
        slot.particles.reserveMore( n );
        for ( uint64_t i = 0; i < n; ++i )
        {
            const qiv::Vector3<float> p = a.randomSampling();
            s.colorAtPoint( rgb, a, c, p );
            float position[3] = { p.x(), p.y(), p.z() };
            if ( slot.expressions.isActive() ) slot.expressions.apply( a, c, position, SourceName, ExpressionLines );
            b.setLocalPoint( a.localPoint() );
            const qiv::Vector3<float> g = b.gradient();
            const float normal[3] = { -g.x(), -g.y(), -g.z() };
            slot.particles.append( position, rgb, normal );
        }
    } );
    frame.finish( *this );
}

template void CellByCellUniformSampling::generate_particles<char>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<short>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<int>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<long long>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<unsigned char>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<unsigned short>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<unsigned int>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<unsigned long long>( const UnstructuredVolumeObject& );
template void CellByCellUniformSampling::generate_particles<double>( const UnstructuredVolumeObject& );

} // end of namespace glim
