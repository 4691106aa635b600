#include "server/particle/CellByCellUniformSampling.h"

#include "core/utility/Message.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/CoordinateExpressions.h"
#include "server/particle/ParticleCount.h"
#include "server/particle/SamplerRandom.h"
#include "server/particle/SamplingFrame.h"
#include "server/particle/ValueDensityMap.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace glim
{

namespace
{

const char* const SourceName = "CellByCellUniformSampling";
// Lines named by the NaN checks of the x, y and z expressions and by the standard-error report.
const int ExpressionLines[3] = { 1345, 1351, 1357 };
const int ExceptionLine = 1389;
// The same checks on the other value types.
const int TypedExpressionLines[3] = { 674, 680, 686 };

} // namespace

CellByCellUniformSampling::CellByCellUniformSampling( const qiv::Camera* camera, ObjectBase* object,
                                                     const uint64_t subpixel_level, const float sampling_step,
                                                     const TransferFunction& transfer_function,
                                                     TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                                     const float particle_density, const bool batch_mode ):
    CellByCellSampler( camera, subpixel_level, sampling_step, transfer_function, synthesizer, crop_region,
                       particle_density, batch_mode )
{
    this->exec( object );
}

void CellByCellUniformSampling::prepareDensityMap( const UnstructuredVolumeObject& volume )
{
    const float lo = static_cast<float>( volume.minValue() );
    const float hi = static_cast<float>( volume.maxValue() );
    m_transfer_function.colorMap().setRange( lo, hi );
    m_transfer_function.opacityMap().setRange( lo, hi );
}

template <typename T>
void CellByCellUniformSampling::generate_particles( const UnstructuredVolumeObject& volume )
{
    // All ten kinds: the planar ones take their surface normal as gradient.
    std::unique_ptr<CellBase<T>> cell( CreateCell<T>( &volume ) );
    if ( !cell )
    {
        QIV_ERROR( "Unsupported cell type." );
        return;
    }
    try
    {
        this->sampleOverDensityMap<T>( volume, *cell );
    }
    catch ( const std::bad_alloc& )
    {
        // Callers catch runtime errors only: running out of memory fails the generation like a bad value.
        throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
    }
}

// The serial form over the density map and the sampler's own colour map: one cell object, component 0
// for densities, colours and normals, no synthesizer, no crop, no particle-density factor, no histograms.
template <typename T>
void CellByCellUniformSampling::sampleOverDensityMap( const UnstructuredVolumeObject& volume, CellBase<T>& cell )
{
    const qiv::ColorMap color_map( m_transfer_function.colorMap() );
    const ValueDensityMap densities( m_density_map, m_transfer_function.opacityMap().resolution(),
                                     color_map.minValue(), color_map.maxValue() );

    CoordinateExpressions expressions;
    expressions.setup( volume.coordinateSynthesis(), volume.veclen() );

    SamplingFrame::Particles particles;
    const uint64_t ncells = volume.numberOfCells();
    for ( uint64_t ci = 0; ci < ncells; ++ci )
    {
        const uint32_t c = static_cast<uint32_t>( ci );
        cell.bind( c, 0 );
        const float d = densities.density( cell.averagedScalar() );
        const uint64_t n = ParticleCount( cell.volume() * d, c );
        if ( n == 0 ) continue;
        particles.reserveMore( n );
        for ( uint64_t i = 0; i < n; ++i )
        {
            const qiv::Vector3<float> p = cell.randomSampling();
            const float s = cell.scalar();
            const qiv::RGBColor rgb = color_map.at( s );
            const unsigned char colour[3] = { rgb.r(), rgb.g(), rgb.b() };
            const qiv::Vector3<float> g = cell.gradient();
            const float normal[3] = { g.x() * -1.0f, g.y() * -1.0f, g.z() * -1.0f };
            float position[3] = { p.x(), p.y(), p.z() };
            if ( expressions.isActive() )
            {
                // Every expression sees the random point, not the coordinates moved before it.
                expressions.apply( cell, c, position, SourceName, TypedExpressionLines );
                cell.bind( c, 0 );
            }
            particles.append( position, colour, normal );
        }
    }

    particles.output( *this );
}

template <>
void CellByCellUniformSampling::generate_particles<float>( const UnstructuredVolumeObject& volume )
{
    // Without a synthesizer there is nothing to synthesize: the density map that mapping built for this
    // case drives the sampling, as for the other value types.
    if ( !m_transfer_function_synthesizer )
    {
        std::unique_ptr<CellBase<float>> cell( CreateCell<float>( &volume ) );
        if ( !cell )
        {
            QIV_ERROR( "Unsupported cell type." );
            return;
        }
        try
        {
            this->sampleOverDensityMap<float>( volume, *cell );
        }
        catch ( const std::bad_alloc& )
        {
            throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
        }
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

    // Copied into each thread's loop with the loop body: read at every cell, from the thread's own stack.
    const CropRegion crop = m_crop_region;
    const float particle_density = m_particle_density;
    frame.run( [&, crop, particle_density]( SamplingFrame::Slot& slot, const uint32_t c ) {
        SamplingFrame::Cell& a = *slot.cell;
        SamplingFrame::Cell& b = *slot.opacity_cell;
        TransferFunctionSynthesizer& s = *slot.synthesizer;
        float alpha = 0.0f;
        if ( !frame.beginCell( slot, c, crop, &alpha ) ) return;
        const float rho = CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(), s.maxDensity() );
        frame.evaluateNodes( slot, c );

        const float x = ( a.volume() * rho ) * particle_density;
        const uint64_t n = ParticleCount( x, c );
        if ( n == 0 ) return;
        frame.bindOpacityCell( slot, c );
        slot.particles.reserveMore( n );
        unsigned char rgb[3] = { 0, 0, 0 };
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

// Instantiates mapping and, through its dispatch, generate_particles of every value type taken.
template class CellByCellSampler<CellByCellUniformSampling>;

} // end of namespace glim
