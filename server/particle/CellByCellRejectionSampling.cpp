#include "server/particle/CellByCellRejectionSampling.h"

#include "core/utility/Message.h"
#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/CoordinateExpressions.h"
#include "server/particle/ParticleCount.h"
#include "server/particle/SamplerRandom.h"
#include "server/particle/SamplingFrame.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace glim
{

namespace
{

const char* const SourceName = "CellByCellRejectionSampling";
// Lines named by the NaN checks of the x, y and z expressions: float volumes, then the other types.
const int ExpressionLines[3] = { 1291, 1297, 1303 };
const int TypedExpressionLines[3] = { 585, 591, 597 };
// Never printed: this sampler writes nothing to standard error for a failed cell.
const int ExceptionLine = 0;

// A position on the density map as an entry index: 0 below the map, the last entry at or beyond it.
uint64_t EntryIndex( const float t, const uint64_t last )
{
    if ( t < 0.0f ) return 0;
    if ( !( t < static_cast<float>( last ) ) ) return last;
    return static_cast<uint64_t>( t );
}

void ReportGivenUp( const uint32_t index, const uint64_t placed, const uint64_t count )
{
    QIV_ERROR( "Cell %" PRIu32 ": %" PRIu64 " candidates in a row were rejected; %" PRIu64 " of its %" PRIu64
               " particles were placed.",
               index, static_cast<uint64_t>( CellByCellRejectionSampling::MaxRejections ), placed, count );
}

// Node values compared in their own type; plain char as signed, as the cells read it.
template <typename T>
struct Compared
{
    typedef T Type;
};

template <>
struct Compared<char>
{
    typedef signed char Type;
};

} // namespace

const uint64_t CellByCellRejectionSampling::MaxRejections;

CellByCellRejectionSampling::CellByCellRejectionSampling( const qiv::Camera* camera, ObjectBase* object,
                                                         const uint64_t subpixel_level, const float sampling_step,
                                                         const TransferFunction& transfer_function,
                                                         TransferFunctionSynthesizer* synthesizer, const CropRegion& crop_region,
                                                         const float particle_density, const bool batch_mode ):
    CellByCellSampler( camera, subpixel_level, sampling_step, transfer_function, synthesizer, crop_region,
                       particle_density, batch_mode )
{
    this->exec( object );
}

uint64_t CellByCellRejectionSampling::densityEntries() const
{
    const uint64_t resolution = m_transfer_function.opacityMap().resolution();
    const uint64_t size = m_density_map.size();
    return resolution < size ? resolution : size;
}

float CellByCellRejectionSampling::interpolate_density( const float value ) const
{
    const uint64_t n = this->densityEntries();
    if ( n == 0 ) return 0.0f;
    const float* entry = m_density_map.data();
    const uint64_t last = n - 1;
    const float cmin = m_transfer_function.colorMap().minValue();
    const float cmax = m_transfer_function.colorMap().maxValue();
    if ( value != value ) return std::numeric_limits<float>::quiet_NaN();

    const float scale = static_cast<float>( last ) / ( cmax - cmin );
    // A colour range of zero width: a step from the first entry to the last at the minimum.
    if ( !std::isfinite( scale ) ) return value < cmin ? entry[0] : entry[last];

    const float t = scale * ( value - cmin );
    if ( t != t ) return std::numeric_limits<float>::quiet_NaN();
    const uint64_t i = EntryIndex( t, last );
    if ( i == last ) return entry[last];
    const uint64_t j = i + 1;
    // Below the range t stays negative: the first interval is extended.
    return ( entry[j] - entry[i] ) * ( t - static_cast<float>( i ) ) + entry[i];
}

uint64_t CellByCellRejectionSampling::calculate_number_of_particles( const float density, const float volume ) const
{
    return SamplerRandom::stochasticRound( density * volume );
}

float CellByCellRejectionSampling::calculate_maximum_density( const float lower, const float upper ) const
{
    if ( lower > upper )
    {
        QIV_ERROR( "undefined use of calculate_maximum_density." );
        return 0.0f;
    }
    const uint64_t n = this->densityEntries();
    if ( n == 0 ) return 0.0f;
    const float* entry = m_density_map.data();
    const uint64_t last_entry = n - 1;
    const float cmin = m_transfer_function.colorMap().minValue();
    const float cmax = m_transfer_function.colorMap().maxValue();
    const float scale = static_cast<float>( last_entry ) / ( cmax - cmin );
    const float ta = ( lower - cmin ) * scale;
    const float tb = ( upper - cmin ) * scale;

    float h = 0.0f;
    if ( ta != ta || tb != tb )
    {
        // No position to start from: the whole map bounds every value.
        h = entry[0];
        for ( uint64_t k = 1; k <= last_entry; ++k )
        {
            if ( entry[k] > h ) h = entry[k];
        }
        return h;
    }
    if ( std::isfinite( scale ) )
    {
        const uint64_t f = EntryIndex( ta, last_entry );
        const uint64_t first = f + 1 < last_entry ? f + 1 : last_entry;
        const uint64_t last = EntryIndex( tb, last_entry );
        h = entry[first];
        for ( uint64_t k = first + 1; k <= last; ++k )
        {
            if ( entry[k] > h ) h = entry[k];
        }
    }
    else
    {
        // The density is a step at the minimum: its two ends bound it.
        h = this->interpolate_density( lower );
    }
    const float da = this->interpolate_density( lower );
    if ( da > h ) h = da;
    const float db = this->interpolate_density( upper );
    if ( db > h ) h = db;
    return h;
}

template <>
void CellByCellRejectionSampling::generate_particles<float>( const UnstructuredVolumeObject& volume )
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

    // Copied into each thread's loops with the loop bodies: read at every cell, from the thread's own stack.
    const CropRegion crop = m_crop_region;
    const float particle_density = m_particle_density;
    const bool batch = m_batch_mode;
    const uint64_t nnodes = UnstructuredVolumeObject::NumberOfCellNodes( volume.cellType() );
    // The largest cell density of the volume; only grows, complete once the first pass is over. Every
    // thread reads it at every cell: on a line of its own.
    struct alignas( 64 ) Bound
    {
        std::atomic<float> value{ 0.0f };
    } bound_of_volume;
    std::atomic<float>& max_density = bound_of_volume.value;

    const auto cell_density = []( TransferFunctionSynthesizer& s, SamplingFrame::Cell& a, const uint32_t c,
                                  const qiv::Vector3<float>& p0 ) {
        const float alpha = s.cellOpacity( a, c, p0 );
        return CellByCellParticleGenerator::Density( alpha, s.densityScale(), s.maxOpacity(), s.maxDensity() );
    };

    // Every cell, cropped or not, takes part in the bound.
    const auto first_pass = [&]( SamplingFrame::Slot& slot, const uint32_t c ) {
        SamplingFrame::Cell& a = *slot.cell;
        a.bind( c, 0 );
        const float rho = cell_density( *slot.synthesizer, a, c, a.vertices()[0] );
        float current = max_density.load( std::memory_order_relaxed );
        while ( rho > current && !max_density.compare_exchange_weak( current, rho, std::memory_order_relaxed ) )
        {
        }
    };

    // The colours then read the point their opacity stored.
    const bool of_point = frame.opacityDependsOnlyOnPoint();
    const auto second_pass = [&, crop, particle_density, batch, nnodes, of_point]( SamplingFrame::Slot& slot,
                                                                                const uint32_t c ) {
        SamplingFrame::Cell& a = *slot.cell;
        SamplingFrame::Cell& b = *slot.opacity_cell;
        TransferFunctionSynthesizer& s = *slot.synthesizer;
        a.bind( c, 0 );

        // The first node decides, whatever the others do.
        const qiv::Vector3<float> p0 = a.vertices()[0];
        const float first[3] = { p0.x(), p0.y(), p0.z() };
        if ( !crop.isInside( first ) ) return;

        unsigned char rgb[3] = { 0, 0, 0 };
        float alpha_with_range = 0.0f;
        if ( !batch )
        {
            // Only for the variables' ranges and current values.
            frame.accumulateNodeRanges( slot, c, nnodes );
            alpha_with_range = s.cellOpacityWithRange( a, c, p0 );
            if ( of_point ) s.cellColorWithRangeAtStoredPoint( rgb );
            else s.cellColorWithRange( rgb, a, c, p0 );
            frame.recordHistogramInputs( slot );
        }
        // An opacity of the point alone is the one just evaluated; what evaluating it again would leave
        // in the variables, the node opacities overwrite.
        const float rho = !batch && of_point
                              ? CellByCellParticleGenerator::Density( alpha_with_range, s.densityScale(),
                                                                      s.maxOpacity(), s.maxDensity() )
                              : cell_density( s, a, c, p0 );

        frame.evaluateNodeOpacities( slot, c );

        // Rounded first, then scaled by the particle density; both counts pass the samplers' check.
        const float volume_of_cell = a.volume();
        CheckParticleCount( rho * volume_of_cell, c );
        const uint64_t m = this->calculate_number_of_particles( rho, volume_of_cell );
        const float scaled = static_cast<float>( m ) * particle_density;
        CheckParticleCount( scaled, c );
        // Truncated in 64 bits: a 32-bit count would be undefined from 2^31 particles on.
        const uint64_t n = scaled >= 1.0f ? static_cast<uint64_t>( scaled ) : 0;
        if ( n == 0 ) return;
        frame.bindOpacityCell( slot, c );

        const float count = static_cast<float>( n );
        const float bound = max_density.load( std::memory_order_relaxed ) / count;
        const float k = s.densityScale();
        const float alpha_max = s.maxOpacity();
        const float rho_max = s.maxDensity();
        slot.particles.reserveMore( n );
        uint64_t rejected = 0;
        for ( uint64_t i = 0; i < n; )
        {
            const qiv::Vector3<float> p = a.randomSampling();
            const float d = CellByCellParticleGenerator::Density( s.opacityAtPoint( a, c, p ), k, alpha_max, rho_max );
            const float u = SamplerRandom::uniform();
            if ( !( d / count > u * bound ) )
            {
                if ( ++rejected < MaxRejections ) continue;
                ReportGivenUp( c, i, n );
                return;
            }
            rejected = 0;
            if ( of_point ) s.colorAtStoredPoint( rgb );
            else s.colorAtPoint( rgb, a, c, p );
            float position[3] = { p.x(), p.y(), p.z() };
            if ( slot.expressions.isActive() ) slot.expressions.apply( a, c, position, SourceName, ExpressionLines );
            b.setLocalPoint( a.localPoint() );
            const qiv::Vector3<float> g = b.gradient();
            const float normal[3] = { -g.x(), -g.y(), -g.z() };
            slot.particles.append( position, rgb, normal );
            ++i;
        }
    };

    frame.runTwoPasses( first_pass, second_pass );
    frame.finish( *this );
}

template <typename T>
void CellByCellRejectionSampling::generate_particles( const UnstructuredVolumeObject& volume )
{
    if ( !IsSolidCellType( volume.cellType() ) )
    {
        QIV_ERROR( "Unsupported cell type." );
        return;
    }
    std::unique_ptr<CellBase<T>> cell( CreateCell<T>( &volume ) );
    const qiv::ColorMap color_map( m_transfer_function.colorMap() );

    CoordinateExpressions expressions;
    expressions.setup( volume.coordinateSynthesis(), volume.veclen() );

    try
    {
        this->sample_typed( volume, *cell, color_map, expressions );
    }
    catch ( const std::bad_alloc& )
    {
        // Callers catch runtime errors only: running out of memory fails the generation like a bad value.
        throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
    }
}

template <typename T>
void CellByCellRejectionSampling::sample_typed( const UnstructuredVolumeObject& volume, CellBase<T>& cell_object,
                                                const qiv::ColorMap& color_map, CoordinateExpressions& expressions )
{
    CellBase<T>* cell = &cell_object;
    typedef typename Compared<T>::Type V;
    const uint64_t nnodes = cell->numberOfCellNodes();
    const uint64_t ncells = volume.numberOfCells();
    SamplingFrame::Particles particles;
    for ( uint64_t ci = 0; ci < ncells; ++ci )
    {
        const uint32_t c = static_cast<uint32_t>( ci );
        cell->bind( c, 0 );
        float d_avg = this->interpolate_density( cell->averagedScalar() );
        if ( d_avg != d_avg ) d_avg = 0.0f;
        const float volume_of_cell = cell->volume();
        CheckParticleCount( d_avg * volume_of_cell, c );
        const uint64_t n = this->calculate_number_of_particles( d_avg, volume_of_cell );

        const T* scalars = cell->scalars();
        V lo = static_cast<V>( scalars[0] );
        V hi = lo;
        for ( uint64_t i = 1; i < nnodes; ++i )
        {
            const V v = static_cast<V>( scalars[i] );
            if ( v < lo ) lo = v;
            if ( hi < v ) hi = v;
        }
        if ( n == 0 ) continue;

        const float count = static_cast<float>( n );
        const float bound = this->calculate_maximum_density( static_cast<float>( lo ), static_cast<float>( hi ) ) / count;
        particles.reserveMore( n );
        uint64_t placed = 0;
        uint64_t rejected = 0;
        while ( placed < n )
        {
            const qiv::Vector3<float> p = cell->randomSampling();
            const float s = cell->scalar();
            const float d = this->interpolate_density( s );
            const float u = SamplerRandom::uniform();
            if ( !( d / count > u * bound ) )
            {
                if ( ++rejected < MaxRejections ) continue;
                ReportGivenUp( c, placed, n );
                break;
            }
            rejected = 0;
            const qiv::RGBColor rgb = color_map.at( s );
            const unsigned char colour[3] = { rgb.r(), rgb.g(), rgb.b() };
            // The value gradient itself, not its negative as elsewhere.
            const qiv::Vector3<float> g = cell->gradient();
            const float normal[3] = { g.x(), g.y(), g.z() };
            float position[3] = { p.x(), p.y(), p.z() };
            if ( expressions.isActive() )
            {
                expressions.apply( *cell, c, position, SourceName, TypedExpressionLines );
                // The following candidates, colours and normals are taken on component 0.
                cell->bind( c, 0 );
            }
            particles.append( position, colour, normal );
            ++placed;
        }
    }
    particles.output( *this );
}

// Instantiates mapping and, through its dispatch, generate_particles of every value type taken.
template class CellByCellSampler<CellByCellRejectionSampling>;

} // end of namespace glim
