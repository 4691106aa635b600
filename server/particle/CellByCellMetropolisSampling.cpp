#include "server/particle/CellByCellMetropolisSampling.h"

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
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace glim
{

namespace
{

const char* const SourceName = "CellByCellMetropolisSampling";
// Lines named by the NaN checks of the x, y and z expressions: of an accepted trial, of a current point
// emitted again, and of the chain over the density map.
const int AcceptedLines[3] = { 1269, 1275, 1281 };
const int RepeatedLines[3] = { 1323, 1329, 1335 };
const int TypedLines[3] = { 631, 637, 643 };

// A start point needs a density at least this large; otherwise the chain could not move off it.
const double MinimumStartDensity = 1.0e-6;
// Start candidates per particle of the cell: the search always ends, at the last candidate at worst.
const uint64_t StartTriesPerParticle = 10;

uint64_t StartTries( const uint64_t n )
{
    const uint64_t most = UINT64_MAX / StartTriesPerParticle;
    return n > most ? UINT64_MAX : n * StartTriesPerParticle;
}

// Metropolis acceptance of a trial of density trial from a current point of density current. A ratio of
// 1 or more needs no draw; a smaller ratio, or one that is not a number, takes one draw.
bool Accept( const float trial, const float current )
{
    const double r = static_cast<double>( trial / current );
    if ( r >= 1.0 ) return true;
    const float u = SamplerRandom::uniform();
    return r >= static_cast<double>( u );
}

void Negated( const qiv::Vector3<float>& g, float normal[3] )
{
    normal[0] = g.x() * -1.0f;
    normal[1] = g.y() * -1.0f;
    normal[2] = g.z() * -1.0f;
}

// One particle, kept with the chain state so that a rejected step repeats it without evaluating again.
struct ParticleRecord
{
    float position[3];
    unsigned char color[3];
    float normal[3];
};

} // namespace

CellByCellMetropolisSampling::CellByCellMetropolisSampling( const qiv::Camera* camera, ObjectBase* object,
                                                           const uint64_t subpixel_level, const float sampling_step,
                                                           const TransferFunction& transfer_function,
                                                           TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                                           const float particle_density, const bool batch_mode ):
    CellByCellSampler( camera, subpixel_level, sampling_step, transfer_function, synthesizer, crop_region,
                       particle_density, batch_mode )
{
    this->exec( object );
}

// The serial chain over the density map and the sampler's own colour map: one cell object, component 0
// for densities, colours and normals, no crop, no particle-density factor, no histograms.
template <typename T>
void CellByCellMetropolisSampling::sampleOverDensityMap( const UnstructuredVolumeObject& volume )
{
    // The solid kinds only: the chain needs a value gradient, which the planar kinds do not have.
    std::unique_ptr<CellBase<T>> cell( CreateSolidCell<T>( &volume ) );
    if ( !cell )
    {
        QIV_ERROR( "Unsupported cell type." );
        return;
    }

    const qiv::ColorMap color_map( m_transfer_function.colorMap() );
    const ValueDensityMap densities( m_density_map, m_transfer_function.opacityMap().resolution(),
                                     color_map.minValue(), color_map.maxValue() );

    CoordinateExpressions expressions;
    expressions.setup( volume.coordinateSynthesis(), volume.veclen() );

    // The particle of the cell's current point: negative value gradient, moved position, colour at v.
    const auto make = [&]( const uint32_t index, const qiv::Vector3<float>& p, const float v, ParticleRecord& r ) {
        Negated( cell->gradient(), r.normal );
        r.position[0] = p.x();
        r.position[1] = p.y();
        r.position[2] = p.z();
        if ( expressions.isActive() )
        {
            expressions.apply( *cell, index, r.position, SourceName, TypedLines );
            cell->bind( index, 0 );
        }
        const qiv::RGBColor rgb = color_map.at( v );
        r.color[0] = rgb.r();
        r.color[1] = rgb.g();
        r.color[2] = rgb.b();
    };

    SamplingFrame::Particles particles;
    const uint64_t ncells = volume.numberOfCells();
    for ( uint64_t c = 0; c < ncells; ++c )
    {
        const uint32_t index = static_cast<uint32_t>( c );
        cell->bind( index, 0 );
        const float d = densities.density( cell->averagedScalar() );
        const float expected = cell->volume() * d;
        const uint64_t n = ParticleCount( expected, index );
        if ( n == 0 ) continue;
        try
        {
            particles.reserveMore( n );
        }
        catch ( const std::bad_alloc& )
        {
            throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
        }

        qiv::Vector3<float> p( 0.0f, 0.0f, 0.0f );
        float v = 0.0f;
        float d_cur = 0.0f;
        const uint64_t tries = StartTries( n );
        for ( uint64_t t = 0; t < tries; ++t )
        {
            p = cell->randomSampling();
            v = cell->scalar();
            d_cur = densities.density( v );
            if ( std::fabs( static_cast<double>( d_cur ) ) >= MinimumStartDensity ) break;
        }
        ParticleRecord current;
        make( index, p, v, current );

        for ( uint64_t step = 0; step < n; ++step )
        {
            p = cell->randomSampling();
            v = cell->scalar();
            const float d_t = densities.density( v );
            ParticleRecord trial;
            make( index, p, v, trial );
            if ( Accept( d_t, d_cur ) )
            {
                current = trial;
                d_cur = d_t;
            }
            particles.append( current.position, current.color, current.normal );
        }
    }

    try
    {
        particles.output( *this );
    }
    catch ( const std::bad_alloc& )
    {
        throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
    }
}

template <typename T>
void CellByCellMetropolisSampling::generate_particles( const UnstructuredVolumeObject& volume )
{
    this->sampleOverDensityMap<T>( volume );
}

template <>
void CellByCellMetropolisSampling::generate_particles<float>( const UnstructuredVolumeObject& volume )
{
    // Without a synthesizer there is nothing to synthesize: the density map that mapping built for this
    // case drives the chain, as for the other value types.
    if ( !m_transfer_function_synthesizer )
    {
        this->sampleOverDensityMap<float>( volume );
        return;
    }

    SamplingFrame frame( volume, *m_transfer_function_synthesizer, m_batch_mode, SourceName, 0 );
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
    // The colour of an accepted trial then reads the point its opacity stored.
    const bool of_point = frame.opacityDependsOnlyOnPoint();
    frame.run( [&, crop, particle_density, of_point]( SamplingFrame::Slot& slot, const uint32_t c ) {
        SamplingFrame::Cell& a = *slot.cell;
        SamplingFrame::Cell& b = *slot.opacity_cell;
        TransferFunctionSynthesizer& s = *slot.synthesizer;
        const float k = s.densityScale();
        const float alpha_max = s.maxOpacity();
        const float rho_max = s.maxDensity();
        const auto density = [&]( const float alpha ) {
            return CellByCellParticleGenerator::Density( alpha, k, alpha_max, rho_max );
        };
        float alpha = 0.0f;
        if ( !frame.beginCell( slot, c, crop, &alpha ) ) return;
        const float rho_cell = density( alpha );
        frame.evaluateNodes( slot, c );

        const float expected = ( a.volume() * rho_cell ) * particle_density;
        const uint64_t n = ParticleCount( expected, c );
        if ( n == 0 ) return;
        frame.bindOpacityCell( slot, c );
        slot.particles.reserveMore( n );

        // Start point: the first candidate with a density the chain can move from, else the last one.
        qiv::Vector3<float> current = a.randomSampling();
        float rho_cur = density( s.opacityAtPoint( a, c, current ) );
        const uint64_t tries = StartTries( n );
        for ( uint64_t t = 1; t < tries && std::fabs( static_cast<double>( rho_cur ) ) < MinimumStartDensity; ++t )
        {
            current = a.randomSampling();
            rho_cur = density( s.opacityAtPoint( a, c, current ) );
        }
        qiv::Vector3<float> current_local = a.localPoint();
        // The start point is evaluated when it is first emitted again; an accepted trial keeps what it
        // was emitted with, which evaluating again at the same point would reproduce.
        ParticleRecord emitted;
        bool has_emitted = false;

        for ( uint64_t step = 0; step < n; ++step )
        {
            const qiv::Vector3<float> trial = a.randomSampling();
            const float rho_t = density( s.opacityAtPoint( a, c, trial ) );
            b.setLocalPoint( a.localPoint() );
            float normal_t[3];
            Negated( b.gradient(), normal_t );

            if ( Accept( rho_t, rho_cur ) )
            {
                current = trial;
                current_local = a.localPoint();
                rho_cur = rho_t;
                if ( of_point ) s.colorAtStoredPoint( emitted.color );
                else s.colorAtPoint( emitted.color, a, c, trial );
                emitted.position[0] = trial.x();
                emitted.position[1] = trial.y();
                emitted.position[2] = trial.z();
                if ( slot.expressions.isActive() )
                {
                    slot.expressions.apply( a, c, emitted.position, SourceName, AcceptedLines );
                }
                std::memcpy( emitted.normal, normal_t, sizeof( normal_t ) );
                has_emitted = true;
            }
            else if ( !has_emitted )
            {
                a.setLocalPoint( current_local );
                b.setLocalPoint( current_local );
                s.colorAtPoint( emitted.color, a, c, current );
                emitted.position[0] = current.x();
                emitted.position[1] = current.y();
                emitted.position[2] = current.z();
                if ( slot.expressions.isActive() )
                {
                    slot.expressions.apply( a, c, emitted.position, SourceName, RepeatedLines );
                }
                Negated( b.gradient(), emitted.normal );
                has_emitted = true;
            }
            slot.particles.append( emitted.position, emitted.color, emitted.normal );
        }
    } );
    frame.finish( *this );
}

// Instantiates mapping and, through its dispatch, generate_particles of every value type taken.
template class CellByCellSampler<CellByCellMetropolisSampling>;

} // end of namespace glim
