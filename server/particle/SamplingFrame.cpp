#include "server/particle/SamplingFrame.h"

#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/ClockMilliseconds.h"
#include "server/particle/SamplerRandom.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <new>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace glim
{

namespace
{

int MaxThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

// The synthesizer copies take their definitions one at a time, each in microseconds. A lock that
// sleeps hands over through a wake-up each (about 0.1 ms on a virtual machine: 0.7 ms of waiting for
// eight threads, more than the copies take); this one spins, and hands over at once.
class SpinLock
{
public:
    void lock()
    {
        while ( m_held.exchange( true, std::memory_order_acquire ) )
        {
            while ( m_held.load( std::memory_order_relaxed ) )
            {
#if defined( __x86_64__ ) || defined( __i386__ )
                __builtin_ia32_pause();
#endif
            }
        }
    }
    void unlock() { m_held.store( false, std::memory_order_release ); }

private:
    std::atomic<bool> m_held{ false };
};

// Particles the reserved output of several threads has room for: those of four times the physical
// memory, more than could ever be held, as address space costs nothing until it is written. 0 when the
// system does not say.
uint64_t ArenaParticles()
{
    const long pages = sysconf( _SC_PHYS_PAGES );
    const long page = sysconf( _SC_PAGESIZE );
    if ( pages <= 0 || page <= 0 ) return 0;
    const uint64_t memory = std::min<uint64_t>( static_cast<uint64_t>( pages ) * static_cast<uint64_t>( page ),
                                                uint64_t( 1 ) << 44 );
    return 4 * memory / 27;
}

} // namespace

SamplingFrame::SamplingFrame( const UnstructuredVolumeObject& volume, TransferFunctionSynthesizer& synthesizer,
                              const bool batch_mode, const char* source, const int error_line ):
    m_volume( volume ),
    m_synthesizer( synthesizer ),
    m_batch_mode( batch_mode ),
    m_source( source ),
    m_error_line( error_line ),
    m_failed( false ),
    m_start_time( 0.0 )
{
}

SamplingFrame::~SamplingFrame() {}

SamplingFrame::Status SamplingFrame::prepare( PointObject& output )
{
    const TransferFunctionSynthesizer::TransferFunctionMap& colors = m_synthesizer.transferFunctionMapColor();
    const TransferFunctionSynthesizer::TransferFunctionMap& opacities = m_synthesizer.transferFunctionMapOpacity();
    output.setColorFrequencyTables( qiv::ValueArray<FrequencyTable>( colors.size() ) );
    output.setOpacityFrequencyTables( qiv::ValueArray<FrequencyTable>( opacities.size() ) );

    if ( !m_batch_mode )
    {
        for ( const auto& entry : colors )
        {
            m_color_names.push_back( entry.first + "_var_c" );
            m_color_ranges.push_back( entry.second.colorMap().minValue() );
            m_color_ranges.push_back( entry.second.colorMap().maxValue() );
        }
        for ( const auto& entry : opacities )
        {
            m_opacity_names.push_back( entry.first + "_var_o" );
            m_opacity_ranges.push_back( entry.second.opacityMap().minValue() );
            m_opacity_ranges.push_back( entry.second.opacityMap().maxValue() );
        }
    }

    const uint64_t ncells = m_volume.numberOfCells();
    if ( ncells == 0 ) return NoCells;

    // A node's opacity, and what its ranges record, are then the same in every cell of it.
    m_opacity_of_point = m_synthesizer.opacityDependsOnlyOnPoint();
    if ( m_opacity_of_point )
    {
        m_node_opacities.reset(
            new NodeOpacityCache( m_volume.numberOfNodes(), m_synthesizer.numberOfOpacityMembers() ) );
    }
    if ( !m_batch_mode && m_synthesizer.nodeRangesDependOnlyOnPoint() )
    {
        m_node_range_marks.reset( new NodeMarks( m_volume.numberOfNodes() ) );
    }

    const int nthreads = MaxThreads();
    m_slots.clear();
    m_slots.resize( static_cast<size_t>( nthreads ) );
    m_start_time = ClockMilliseconds();

    const size_t columns = m_batch_mode ? 0 : m_color_names.size() + m_opacity_names.size();
    const uint64_t arena_particles = nthreads > 1 ? ArenaParticles() : 0;
    const bool arena = arena_particles > 0 && m_arena.reserve( arena_particles );

    // Each thread makes its own working set, so that what it writes at every particle lies in its own
    // allocations instead of next to another thread's. The synthesizer copies share the transfer
    // functions' tables through plain counts: their definitions are copied one at a time.
    const VariableRange range = m_synthesizer.variableRange();
    SpinLock make_lock;
    std::atomic<bool> unsupported( false );
    std::exception_ptr error;
    const auto make = [&]( const size_t t ) {
        try
        {
            // The kept node opacities cleared part by part, at once.
            if ( m_node_opacities ) m_node_opacities->clear( t, static_cast<uint64_t>( nthreads ) );
            std::unique_ptr<Slot> slot( new Slot() );
            slot->cell.reset( CreateCell<float>( &m_volume ) );
            slot->opacity_cell.reset( CreateCell<float>( &m_volume ) );
            if ( !slot->cell || !slot->opacity_cell )
            {
                unsupported.store( true );
                return;
            }
            slot->expressions.setup( m_volume.coordinateSynthesis(), m_volume.veclen() );
            if ( arena ) slot->particles.setArena( &m_arena );
            else slot->particles.setShare( nthreads > 1 );
            slot->histograms.resize( columns );
            for ( size_t column = 0; column < columns; ++column ) this->setupHistogram( slot->histograms[column], column );
            // Last: from here on the copy may only be dropped under the lock.
            std::unique_ptr<TransferFunctionSynthesizer> copy( new TransferFunctionSynthesizer( nullptr ) );
            {
                std::lock_guard<SpinLock> guard( make_lock );
                copy->copyDefinitionFrom( m_synthesizer );
                copy->ownTables();
            }
            try
            {
                // Variables and trees of its own: the copies make them at once.
                copy->initialize();
                copy->variableRange() = range;
            }
            catch ( ... )
            {
                std::lock_guard<SpinLock> guard( make_lock );
                copy.reset();
                throw;
            }
            slot->synthesizer = std::move( copy );
            m_slots[t] = std::move( slot );
        }
        catch ( ... )
        {
            std::lock_guard<SpinLock> guard( make_lock );
            if ( !error ) error = std::current_exception();
        }
    };
#ifdef _OPENMP
#pragma omp parallel num_threads( nthreads )
    {
        const size_t t = static_cast<size_t>( omp_get_thread_num() );
        if ( t < m_slots.size() ) make( t );
    }
#endif
    // Whatever no thread made (always so in the serial build).
    for ( size_t t = 0; t < m_slots.size() && !unsupported.load() && !error; ++t )
    {
        if ( !m_slots[t] ) make( t );
    }
    if ( error )
    {
        m_slots.clear();
        std::rethrow_exception( error );
    }
    if ( unsupported.load() )
    {
        m_slots.clear();
        return UnsupportedCellType;
    }

    return Ready;
}

void SamplingFrame::setupHistogram( FrequencyTable& table, const size_t column ) const
{
    const size_t ncolors = m_color_names.size();
    const float lo = column < ncolors ? m_color_ranges[2 * column] : m_opacity_ranges[2 * ( column - ncolors )];
    const float hi = column < ncolors ? m_color_ranges[2 * column + 1] : m_opacity_ranges[2 * ( column - ncolors ) + 1];
    table.setRange( static_cast<double>( lo ), static_cast<double>( hi ) );
    table.setNumberOfBins( 256 );
    table.allocateBins();
}

void SamplingFrame::recordHistogramInputs( Slot& slot )
{
    const TransferFunctionSynthesizer& synthesizer = *slot.synthesizer;
    std::vector<const FuncParser::FunctionCore*>& nodes = slot.histogram_nodes;
    if ( !slot.histogram_nodes_found )
    {
        for ( const std::string& name : m_color_names ) nodes.push_back( synthesizer.variableCore( name ) );
        for ( const std::string& name : m_opacity_names ) nodes.push_back( synthesizer.variableCore( name ) );
        slot.histogram_nodes_found = true;
    }
    const size_t ncolors = m_color_names.size();
    for ( size_t i = 0; i < nodes.size(); ++i )
    {
        // A name without an entry may get one later; it is looked up each time until then. Without
        // one the cell counts nowhere, as a NaN would not.
        if ( !nodes[i] )
        {
            nodes[i] = synthesizer.variableCore( i < ncolors ? m_color_names[i] : m_opacity_names[i - ncolors] );
        }
        if ( nodes[i] ) slot.histograms[i].add( static_cast<float>( nodes[i]->value() ) );
    }
}

bool SamplingFrame::beginCell( Slot& slot, const uint32_t index, const CropRegion& crop, float* alpha )
{
    Cell& a = *slot.cell;
    TransferFunctionSynthesizer& s = *slot.synthesizer;
    a.bind( index, 0 );
    const qiv::Vector3<float> p0 = a.vertices()[0];
    const float first[3] = { p0.x(), p0.y(), p0.z() };
    if ( !crop.isInside( first ) ) return false;
    if ( m_batch_mode )
    {
        *alpha = s.cellOpacity( a, index, p0 );
        return true;
    }
    *alpha = s.cellOpacityWithRange( a, index, p0 );
    // Only for the colour variables' ranges and current values.
    if ( m_opacity_of_point )
    {
        s.cellColorRangesAtStoredPoint();
        return true;
    }
    unsigned char discarded[3] = { 0, 0, 0 };
    s.cellColorWithRange( discarded, a, index, p0 );
    return true;
}

void SamplingFrame::evaluateNodeOpacities( Slot& slot, const uint32_t index )
{
    Cell& a = *slot.cell;
    const uint64_t n = std::min( a.numberOfCellNodes(), slot.opacity_cell->numberOfCellNodes() );
    if ( !m_node_opacities )
    {
        slot.synthesizer->nodeOpacityValues( a, index, slot.node_opacities, n );
        return;
    }
    const uint32_t* ids = m_volume.connections().data() + static_cast<uint64_t>( index ) * a.numberOfCellNodes();
    slot.synthesizer->nodeOpacityValues( a, index, slot.node_opacities, n, ids, *m_node_opacities );
}

void SamplingFrame::evaluateNodes( Slot& slot, const uint32_t index )
{
    this->evaluateNodeOpacities( slot, index );
    if ( m_batch_mode ) return;
    slot.synthesizer->accumulateRanges( *slot.cell );
    this->recordHistogramInputs( slot );
}

void SamplingFrame::accumulateNodeRanges( Slot& slot, const uint32_t index, const uint64_t nnodes )
{
    Cell& a = *slot.cell;
    if ( !m_node_range_marks )
    {
        slot.synthesizer->accumulateNodeRanges( a, index, nnodes );
        return;
    }
    const uint32_t* ids = m_volume.connections().data() + static_cast<uint64_t>( index ) * a.numberOfCellNodes();
    slot.synthesizer->accumulateNodeRanges( a, index, nnodes, ids, *m_node_range_marks );
}

void SamplingFrame::bindOpacityCell( Slot& slot, const uint32_t index )
{
    Cell& b = *slot.opacity_cell;
    b.bind( index, 0 );
    const uint64_t n = std::min( slot.cell->numberOfCellNodes(), b.numberOfCellNodes() );
    float* values = b.writableScalars();
    for ( uint64_t i = 0; i < n; ++i ) values[i] = slot.node_opacities[i];
}

void SamplingFrame::fail( const std::string& text, const bool numeric )
{
    std::lock_guard<std::mutex> guard( m_error_lock );
    m_error_text = text;
    m_failed.store( true, std::memory_order_release );
    // A sampler that names no line writes no such report.
    if ( numeric && m_error_line > 0 )
    {
        std::fprintf( stderr, "[%s::%d] NumericException::%s \n", m_source, m_error_line, text.c_str() );
    }
}

void SamplingFrame::mergeThread( const int slot )
{
    std::lock_guard<std::mutex> guard( m_merge_lock );
    m_merge_order.push_back( slot );
}

TransferFunctionSynthesizer::NumericException SamplingFrame::allocationFailure()
{
    m_slots.clear();
    return TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
}

void SamplingFrame::mergeShares( PointObject& output )
{
    // The threads' particles in the order they finished, each in its own drawing order, side by side.
    // Particles of one thread alone are handed on as they lie. Else one component at a time, each
    // thread its own blocks: every thread's component is freed once copied, so the particles are held
    // once and one output component beside them.
    const int nparts = static_cast<int>( m_merge_order.size() );
    std::vector<uint64_t> offsets( m_merge_order.size() + 1, 0 );
    for ( int k = 0; k < nparts; ++k )
    {
        offsets[k + 1] = offsets[k] + 3 * m_slots[static_cast<size_t>( m_merge_order[k] )]->particles.size();
    }
    const uint64_t total = offsets.back() / 3;
    const auto move = [&]( auto& array, auto step ) {
        try
        {
            array.allocateMapped( 3 * total );
        }
        catch ( const std::bad_alloc& )
        {
            throw this->allocationFailure();
        }
#ifdef _OPENMP
#pragma omp parallel for schedule( static, 1 ) num_threads( nparts > 0 ? nparts : 1 )
#endif
        for ( int k = 0; k < nparts; ++k )
        {
            step( m_slots[static_cast<size_t>( m_merge_order[k] )]->particles, array.data() + offsets[k] );
        }
    };
    if ( nparts == 1 )
    {
        try
        {
            m_slots[static_cast<size_t>( m_merge_order[0] )]->particles.output( output );
        }
        catch ( const std::bad_alloc& )
        {
            throw this->allocationFailure();
        }
    }
    else
    {
        qiv::ValueArray<float> coords;
        qiv::ValueArray<unsigned char> colors;
        qiv::ValueArray<float> normals;
        move( coords, []( Particles& p, float* out ) { p.moveCoords( out ); } );
        move( colors, []( Particles& p, unsigned char* out ) { p.moveColors( out ); } );
        move( normals, []( Particles& p, float* out ) { p.moveNormals( out ); } );
        output.setCoords( coords );
        output.setColors( colors );
        output.setNormals( normals );
    }
}

void SamplingFrame::finish( PointObject& output )
{
    m_node_opacities.reset();
    m_node_range_marks.reset();
    if ( !m_error_text.empty() || m_failed.load() )
    {
        const std::string text = m_error_text;
        m_slots.clear();
        throw TransferFunctionSynthesizer::NumericException( text );
    }

    if ( !m_batch_mode )
    {
        qiv::ValueArray<FrequencyTable>& color_tables = output.colorFrequencyTables();
        qiv::ValueArray<FrequencyTable>& opacity_tables = output.opacityFrequencyTables();
        const size_t ncolors = m_color_names.size();
        const size_t stride = ncolors + m_opacity_names.size();
        for ( size_t column = 0; column < stride; ++column )
        {
            FrequencyTable& table = column < ncolors ? color_tables[column] : opacity_tables[column - ncolors];
            this->setupHistogram( table, column );
            for ( const auto& slot : m_slots ) table.addCounts( slot->histograms[column] );
        }
    }

    if ( m_arena.reserved() )
    {
        // The threads wrote into the output itself: only their last blocks' tails are closed up.
        for ( const auto& slot : m_slots ) slot->particles.finishIn( m_arena );
        try
        {
            m_arena.output( output );
        }
        catch ( const std::bad_alloc& )
        {
            throw this->allocationFailure();
        }
    }
    else
    {
        this->mergeShares( output );
    }
    output.setSize( 1.0f );

    std::printf( "\nCPU:generate_particles: %lf ms\n", ClockMilliseconds() - m_start_time );

    for ( auto& slot : m_slots )
    {
        m_synthesizer.mergeVariableRange( slot->synthesizer.get() );
        slot.reset();
    }
    m_slots.clear();
}

} // end of namespace glim
