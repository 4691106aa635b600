#include "server/particle/SamplingFrame.h"

#include "server/particle/CellByCellParticleGenerator.h"
#include "server/particle/ClockMilliseconds.h"
#include "server/particle/SamplerRandom.h"

#include <atomic>
#include <cinttypes>
#include <new>
#include <cmath>
#include <cstring>
#include <limits>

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

    const int nthreads = MaxThreads();
    m_slots.clear();
    m_slots.resize( static_cast<size_t>( nthreads ) );
    m_start_time = ClockMilliseconds();

    // Each thread makes its own working set, so that what it writes at every particle lies in its own
    // allocations instead of next to another thread's. The synthesizer copies share the transfer
    // functions' tables through plain counts: they are made one at a time.
    std::mutex make_lock;
    std::atomic<bool> unsupported( false );
    std::exception_ptr error;
    const auto make = [&]( const size_t t ) {
        try
        {
            std::unique_ptr<Slot> slot( new Slot() );
            slot->cell.reset( CreateCell<float>( &m_volume ) );
            slot->opacity_cell.reset( CreateCell<float>( &m_volume ) );
            if ( !slot->cell || !slot->opacity_cell )
            {
                unsupported.store( true );
                return;
            }
            std::lock_guard<std::mutex> guard( make_lock );
            slot->synthesizer.reset( new TransferFunctionSynthesizer( &m_synthesizer ) );
            m_slots[t] = std::move( slot );
        }
        catch ( ... )
        {
            std::lock_guard<std::mutex> guard( make_lock );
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

    for ( auto& slot : m_slots ) slot->expressions.setup( m_volume.coordinateSynthesis(), m_volume.veclen() );
    return Ready;
}

void SamplingFrame::recordHistogramInputs( const TransferFunctionSynthesizer& synthesizer, const uint32_t index )
{
    (void)index;
    Slot& slot = *m_slots[this->slotIndex()];
    std::vector<const FuncParser::FunctionCore*>& nodes = slot.histogram_nodes;
    if ( !slot.histogram_nodes_found )
    {
        for ( const std::string& name : m_color_names ) nodes.push_back( synthesizer.variableCore( name ) );
        for ( const std::string& name : m_opacity_names ) nodes.push_back( synthesizer.variableCore( name ) );
        slot.histogram_nodes_found = true;
    }
    const size_t ncolors = m_color_names.size();
    std::vector<float>& inputs = slot.histogram_inputs;
    for ( size_t i = 0; i < nodes.size(); ++i )
    {
        // A name without an entry may get one later; it is looked up each time until then.
        if ( !nodes[i] )
        {
            nodes[i] = synthesizer.variableCore( i < ncolors ? m_color_names[i] : m_opacity_names[i - ncolors] );
        }
        inputs.push_back( nodes[i] ? static_cast<float>( nodes[i]->value() )
                                   : std::numeric_limits<float>::quiet_NaN() );
    }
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

void SamplingFrame::finish( PointObject& output )
{
    if ( !m_error_text.empty() || m_failed.load() )
    {
        const std::string text = m_error_text;
        m_slots.clear();
        throw TransferFunctionSynthesizer::NumericException( text );
    }

    uint64_t total = 0;
    for ( const auto& slot : m_slots ) total += slot->particles.size();
    qiv::ValueArray<float> coords;
    qiv::ValueArray<unsigned char> colors;
    qiv::ValueArray<float> normals;
    try
    {
        coords.allocate( 3 * total );
        colors.allocate( 3 * total );
        normals.allocate( 3 * total );
    }
    catch ( const std::bad_alloc& )
    {
        m_slots.clear();
        throw TransferFunctionSynthesizer::NumericException( "Cannot allocate memory for particles.\n" );
    }

    if ( !m_batch_mode )
    {
        qiv::ValueArray<FrequencyTable>& color_tables = output.colorFrequencyTables();
        qiv::ValueArray<FrequencyTable>& opacity_tables = output.opacityFrequencyTables();
        const size_t ncolors = m_color_names.size();
        const size_t stride = ncolors + m_opacity_names.size();
        const auto setup = [&]( FrequencyTable& table, const size_t column ) {
            const float lo = column < ncolors ? m_color_ranges[2 * column] : m_opacity_ranges[2 * ( column - ncolors )];
            const float hi =
                column < ncolors ? m_color_ranges[2 * column + 1] : m_opacity_ranges[2 * ( column - ncolors ) + 1];
            table.setRange( static_cast<double>( lo ), static_cast<double>( hi ) );
            table.setNumberOfBins( 256 );
            table.allocateBins();
        };
        // Each thread counts its own cells' values into partial tables, which are then summed: the
        // counts do not depend on the order of the values, and the big loop no longer runs on one thread.
        const int nslots = static_cast<int>( m_slots.size() );
        std::vector<std::vector<FrequencyTable>> partial( m_slots.size() );
        std::atomic<bool> out_of_memory( false );
#ifdef _OPENMP
#pragma omp parallel for schedule( static, 1 ) num_threads( nslots > 0 ? nslots : 1 )
#endif
        for ( int t = 0; t < nslots; ++t )
        {
            const std::vector<float>& inputs = m_slots[static_cast<size_t>( t )]->histogram_inputs;
            const size_t nevaluated = stride ? inputs.size() / stride : 0;
            std::vector<FrequencyTable>& tables = partial[static_cast<size_t>( t )];
            // An exception must not leave the parallel region: it is raised again after it.
            try
            {
                tables.resize( stride );
                qiv::ValueArray<float> values( nevaluated );
                for ( size_t column = 0; column < stride; ++column )
                {
                    setup( tables[column], column );
                    uint64_t k = 0;
                    for ( size_t i = column; i < inputs.size(); i += stride ) values[k++] = inputs[i];
                    tables[column].create( values );
                }
            }
            catch ( const std::bad_alloc& )
            {
                out_of_memory.store( true );
            }
            std::vector<float>().swap( m_slots[static_cast<size_t>( t )]->histogram_inputs );
        }
        if ( out_of_memory.load() ) throw std::bad_alloc();
        for ( size_t column = 0; column < stride; ++column )
        {
            FrequencyTable& table = column < ncolors ? color_tables[column] : opacity_tables[column - ncolors];
            setup( table, column );
            for ( const auto& tables : partial ) table.addCounts( tables[column] );
        }
        for ( auto& slot : m_slots ) std::vector<float>().swap( slot->histogram_inputs );
    }

    // The threads' blocks in the order they finished, each in its own drawing order. The blocks are
    // copied side by side: the copy also touches the output's fresh pages for the first time.
    const int nblocks = static_cast<int>( m_merge_order.size() );
    std::vector<uint64_t> offsets( m_merge_order.size() + 1, 0 );
    for ( int k = 0; k < nblocks; ++k )
    {
        offsets[k + 1] = offsets[k] + 3 * m_slots[static_cast<size_t>( m_merge_order[k] )]->particles.size();
    }
#ifdef _OPENMP
#pragma omp parallel for schedule( static, 1 ) num_threads( nblocks > 0 ? nblocks : 1 )
#endif
    for ( int k = 0; k < nblocks; ++k )
    {
        const Particles& p = m_slots[static_cast<size_t>( m_merge_order[k] )]->particles;
        const uint64_t n = offsets[k + 1] - offsets[k];
        if ( n == 0 ) continue;
        std::memcpy( coords.data() + offsets[k], p.coords.data(), n * sizeof( float ) );
        std::memcpy( colors.data() + offsets[k], p.colors.data(), n );
        std::memcpy( normals.data() + offsets[k], p.normals.data(), n * sizeof( float ) );
    }
    output.setCoords( coords );
    output.setColors( colors );
    output.setNormals( normals );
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
