#ifndef GLIM_PARTICLE_SAMPLING_FRAME_H
#define GLIM_PARTICLE_SAMPLING_FRAME_H

#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/CropRegion.h"
#include "server/object/PointObject.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CellSchedule.h"
#include "server/particle/CoordinateExpressions.h"
#include "server/particle/ParticleArena.h"
#include "server/particle/ParticleStore.h"
#include "server/particle/SamplerRandom.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace glim
{

// What the float-valued samplers share around their per-cell algorithms: per-thread working sets,
// the coordinate expressions, the loop over the cells (parallel with OpenMP, else serial in cell
// order), the collection of failures, the merge of the threads' particles, the histograms, the output
// and the timing line. Either every particle of every thread reaches the output, or none does.
// On lines of its own, as are its slots: every thread reads the frame at every cell, and a neighbour
// that one thread writes at every particle would make each of those reads a miss for all the others.
class alignas( 64 ) SamplingFrame
{
public:
    typedef CellBase<float> Cell;

    static constexpr uint64_t MaxCellNodes = MostCellNodes();

    typedef ParticleStore Particles;

    // Everything one thread works on; no thread touches another's.
    struct alignas( 64 ) Slot
    {
        // The cell being sampled: positions, colours and opacities are taken in it.
        std::unique_ptr<Cell> cell;
        // The same cell with its node values replaced by node opacities: its gradient gives the normals.
        std::unique_ptr<Cell> opacity_cell;
        std::unique_ptr<TransferFunctionSynthesizer> synthesizer;
        CoordinateExpressions expressions;
        // The opacities at the cell's nodes, kept until the cell is known to get particles.
        float node_opacities[MaxCellNodes];
        Particles particles;
        // The histograms of the cells this thread evaluated, colour variables then opacity variables,
        // counted as the cells are evaluated and summed at the end: counts do not depend on the order
        // of the values, and no value per cell is kept.
        std::vector<FrequencyTable> histograms;
        // The copy's nodes of the histogram names, found at the first cell instead of at every one;
        // null for a name the copy has no entry for.
        std::vector<const FuncParser::FunctionCore*> histogram_nodes;
        bool histogram_nodes_found = false;
    };

    enum Status
    {
        Ready = 0,
        NoCells = 1,
        UnsupportedCellType = 2
    };

    // source and line name the sampler in the standard-error line of a failed cell.
    SamplingFrame( const UnstructuredVolumeObject& volume, TransferFunctionSynthesizer& synthesizer, bool batch_mode,
                   const char* source, int error_line );
    ~SamplingFrame();
    SamplingFrame( const SamplingFrame& ) = delete;
    SamplingFrame& operator=( const SamplingFrame& ) = delete;

    // Frequency tables, ranges, cells, synthesizer copies, matrices and expressions. Throws
    // NumericException for a coordinate expression that does not parse. Only Ready goes on.
    Status prepare( PointObject& output );

    // Runs per_cell( slot, cell index ) for every cell, skipping the rest once one has failed.
    template <typename PerCell>
    void run( PerCell per_cell );

    // Two loops over the cells; every thread finishes the first before any starts the second, so what
    // the first gathers is complete for the second. A failure stops only the thread that met it, for
    // both loops, and is written nowhere; the others finish their cells.
    template <typename FirstPass, typename SecondPass>
    void runTwoPasses( FirstPass first, SecondPass second );

    // Raises the stored failure, or makes the histograms, hands the particles to the output, prints the
    // timing line and merges the copies' ranges into the synthesizer.
    void finish( PointObject& output );

    // The cell's histogram inputs from the slot's synthesizer copy, which has just evaluated it; once per
    // cell, on the slot's thread.
    void recordHistogramInputs( Slot& slot );

    // The first steps of a cell for the uniform and Metropolis samplers: binds the slot's cell, tests
    // the crop on its first node (whatever the others do), and gives the cell opacity, recording the
    // colour's and the opacity's ranges unless batch mode. False for a cell outside the crop.
    bool beginCell( Slot& slot, uint32_t index, const CropRegion& crop, float* alpha );
    // The opacities at the bound cell's nodes (ranges recorded, values checked), kept in the slot; then,
    // unless batch mode, the cell's ranges and histogram inputs.
    void evaluateNodes( Slot& slot, uint32_t index );
    // The node opacities without the ranges and histogram inputs (the rejection sampler's order).
    void evaluateNodeOpacities( Slot& slot, uint32_t index );
    // Binds the opacity cell to the cell with the kept node opacities as its values: its gradient gives
    // the normals. Only cells that get particles need it.
    void bindOpacityCell( Slot& slot, uint32_t index );
    // The ranges of the variable expressions at the bound cell's first nnodes nodes (the rejection
    // sampler's order), each node's once when they depend on the node alone.
    void accumulateNodeRanges( Slot& slot, uint32_t index, uint64_t nnodes );
    // True when an opacity depends on the point alone: two evaluations at one point give one value.
    bool opacityDependsOnlyOnPoint() const { return m_opacity_of_point; }

    bool batchMode() const { return m_batch_mode; }
    const UnstructuredVolumeObject& volume() const { return m_volume; }

private:
    // Range and 256 bins of the histogram of a column: colour variables first, then opacity variables.
    void setupHistogram( FrequencyTable& table, size_t column ) const;
    void fail( const std::string& text, bool numeric );
    // False when the cell failed; the failure is kept for finish.
    template <typename PerCell>
    bool attempt( PerCell& per_cell, Slot& slot, uint32_t index );
    void mergeThread( int slot );
    // The threads' shares copied into the output, where they were not written into it.
    void mergeShares( PointObject& output );
    // Drops the working sets; the failure to raise when memory for the particles ran out.
    TransferFunctionSynthesizer::NumericException allocationFailure();
    // The stream the loops' cells draw their points from: the thread's own while thread streams are on.
    // The serial build samples on one thread: the float cells' own generator, stepped in the same order,
    // without taking the cell sampling lock at every point.
    static Xorshift128* CellStream()
    {
#ifdef _OPENMP
        return SamplerRandom::CellStream();
#else
        return &Cell::RandomGenerator();
#endif
    }
    size_t slotIndex() const
    {
#ifdef _OPENMP
        return static_cast<size_t>( omp_get_thread_num() );
#else
        return 0;
#endif
    }

    const UnstructuredVolumeObject& m_volume;
    TransferFunctionSynthesizer& m_synthesizer;
    bool m_batch_mode;
    const char* m_source;
    int m_error_line;

    std::vector<std::string> m_color_names;
    std::vector<std::string> m_opacity_names;
    std::vector<float> m_color_ranges;
    std::vector<float> m_opacity_ranges;

    std::vector<std::unique_ptr<Slot>> m_slots;
    // With several threads, the output they write into, when its space can be reserved.
    ParticleArena m_arena;
    // The node opacities kept across cells, and the nodes whose range values are recorded, when the
    // definition allows it; else null.
    bool m_opacity_of_point = false;
    std::unique_ptr<NodeOpacityCache> m_node_opacities;
    std::unique_ptr<NodeMarks> m_node_range_marks;

    std::atomic<bool> m_failed;
    std::mutex m_error_lock;
    std::string m_error_text;
    std::mutex m_merge_lock;
    std::vector<int> m_merge_order;
    double m_start_time;
};

template <typename PerCell>
void SamplingFrame::run( PerCell per_cell )
{
    const uint32_t ncells = static_cast<uint32_t>( m_volume.numberOfCells() );
#ifdef _OPENMP
    CellSchedule schedule( ncells, static_cast<int>( m_slots.size() ) );
#pragma omp parallel num_threads( static_cast<int>( m_slots.size() ) )
#endif
    {
        const size_t t = this->slotIndex();
        Slot& slot = *m_slots[t];
        const CellRandomStream::Scope cell_stream( CellStream() );
        const SamplerRandom::StreamScope sampler_stream;
        // The body's own copy: what it holds is read at every cell, here from this thread's stack.
        PerCell body( per_cell );
        uint32_t first = 0, last = ncells;
#ifdef _OPENMP
        while ( schedule.next( static_cast<int>( t ), &first, &last ) )
#endif
        {
            for ( uint32_t c = first; c < last; ++c )
            {
                if ( m_failed.load( std::memory_order_acquire ) ) continue;
                // Nothing may leave a parallel loop: every failure is kept for after it.
                try
                {
                    body( slot, c );
                }
                catch ( const TransferFunctionSynthesizer::NumericException& e )
                {
                    this->fail( e.what(), true );
                }
                catch ( const std::bad_alloc& )
                {
                    this->fail( "Cannot allocate memory for particles.\n", false );
                }
                catch ( const std::exception& e )
                {
                    this->fail( e.what(), false );
                }
            }
        }
        this->mergeThread( static_cast<int>( t ) );
    }
}

template <typename PerCell>
bool SamplingFrame::attempt( PerCell& per_cell, Slot& slot, const uint32_t index )
{
    try
    {
        per_cell( slot, index );
        return true;
    }
    catch ( const std::bad_alloc& )
    {
        this->fail( "Cannot allocate memory for particles.\n", false );
    }
    catch ( const std::exception& e )
    {
        this->fail( e.what(), false );
    }
    return false;
}

template <typename FirstPass, typename SecondPass>
void SamplingFrame::runTwoPasses( FirstPass first_pass, SecondPass second_pass )
{
    const uint32_t ncells = static_cast<uint32_t>( m_volume.numberOfCells() );
#ifdef _OPENMP
    CellSchedule first_schedule( ncells, static_cast<int>( m_slots.size() ) );
    CellSchedule second_schedule( ncells, static_cast<int>( m_slots.size() ) );
#pragma omp parallel num_threads( static_cast<int>( m_slots.size() ) )
#endif
    {
        const size_t t = this->slotIndex();
        Slot& slot = *m_slots[t];
        const CellRandomStream::Scope cell_stream( CellStream() );
        const SamplerRandom::StreamScope sampler_stream;
        FirstPass first_body( first_pass );
        SecondPass second_body( second_pass );
        bool stopped = false;
        uint32_t first = 0, last = ncells;
#ifdef _OPENMP
        while ( first_schedule.next( static_cast<int>( t ), &first, &last ) )
#endif
        {
            for ( uint32_t c = first; c < last && !stopped; ++c ) stopped = !this->attempt( first_body, slot, c );
        }
#ifdef _OPENMP
#pragma omp barrier
        while ( second_schedule.next( static_cast<int>( t ), &first, &last ) )
#endif
        {
            for ( uint32_t c = first; c < last && !stopped; ++c ) stopped = !this->attempt( second_body, slot, c );
        }
        this->mergeThread( static_cast<int>( t ) );
    }
}

} // end of namespace glim

#endif
