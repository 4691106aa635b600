#ifndef GLIM_PARTICLE_CELL_SCHEDULE_H
#define GLIM_PARTICLE_CELL_SCHEDULE_H

#include <atomic>
#include <cstdint>
#include <memory>

namespace glim
{

// Cells a thread takes at a time from a parallel loop over the cells with one shared counter (the
// volumes' sum). Taking them one by one makes every thread meet at that counter once per cell, which
// shows at a million cells; chunks of up to 1024 keep that cost small, while at least 16 chunks per
// thread still balance cells of very different particle counts, and small volumes keep chunks of one.
inline int64_t CellChunk( const int64_t ncells, const int threads )
{
    const int64_t most = 1024;
    const int64_t balanced = ncells / ( 16 * static_cast<int64_t>( threads > 0 ? threads : 1 ) );
    if ( balanced < 1 ) return 1;
    return balanced < most ? balanced : most;
}

// Which cells each thread of a parallel loop samples: every thread owns one contiguous range of the
// cells and takes chunks from its front; a thread whose range is empty takes the back half of the
// fullest range and owns that. Neighbouring cells share nodes, and the cells' connections, node
// coordinates and values, and the kept node opacities, lie in node order: a thread that walks its own
// stretch of cells finds them in its own cache, where chunks dealt out in turn make every thread read
// lines another thread has just read or written. Every cell is handed out exactly once.
class CellSchedule
{
public:
    CellSchedule( const uint32_t ncells, const int threads ):
        m_threads( threads > 0 ? threads : 1 ),
        m_ranges( new Range[static_cast<size_t>( m_threads )] )
    {
        for ( int t = 0; t < m_threads; ++t )
        {
            const uint64_t first = static_cast<uint64_t>( ncells ) * t / m_threads;
            const uint64_t last = static_cast<uint64_t>( ncells ) * ( t + 1 ) / m_threads;
            m_ranges[t].bounds.store( Pack( static_cast<uint32_t>( first ), static_cast<uint32_t>( last ) ),
                                      std::memory_order_relaxed );
        }
    }
    CellSchedule( const CellSchedule& ) = delete;
    CellSchedule& operator=( const CellSchedule& ) = delete;

    // The next cells [*first, *last) of thread t (below the thread count given); false once none is
    // left to take. A thread that is not there only leaves its range to the others.
    bool next( const int t, uint32_t* first, uint32_t* last )
    {
        std::atomic<uint64_t>& own = m_ranges[t].bounds;
        for ( ;; )
        {
            uint64_t bounds = own.load( std::memory_order_relaxed );
            while ( Front( bounds ) < Back( bounds ) )
            {
                const uint32_t front = Front( bounds );
                const uint32_t n = Back( bounds ) - front < OwnChunk ? Back( bounds ) - front : OwnChunk;
                if ( own.compare_exchange_weak( bounds, Pack( front + n, Back( bounds ) ), std::memory_order_relaxed ) )
                {
                    *first = front;
                    *last = front + n;
                    return true;
                }
            }
            if ( !this->steal( t ) ) return false;
        }
    }

private:
    // Cells an owner takes at a time. A take is one compare-and-swap on a line of the owner's (64 cells
    // are some 13 microseconds of sampling), and a thread that ends the loop with a chunk still to do
    // keeps the others waiting for at most that long: with chunks of 1024 the last thread ended a
    // fifth of a millisecond after the first.
    static constexpr uint32_t OwnChunk = 64;

    // Front in the low word, back in the high one: one compare-and-swap moves either end.
    static uint64_t Pack( const uint32_t front, const uint32_t back )
    {
        return static_cast<uint64_t>( front ) | static_cast<uint64_t>( back ) << 32;
    }
    static uint32_t Front( const uint64_t bounds ) { return static_cast<uint32_t>( bounds ); }
    static uint32_t Back( const uint64_t bounds ) { return static_cast<uint32_t>( bounds >> 32 ); }

    // Moves the back half of the fullest other range (all of it when that is one chunk or less) into
    // thread t's empty range; false when every range is empty. Only t writes its empty range, and
    // others take from it only once it holds cells.
    bool steal( const int t )
    {
        for ( ;; )
        {
            int victim = -1;
            uint64_t bounds = 0;
            uint32_t most = 0;
            for ( int v = 0; v < m_threads; ++v )
            {
                if ( v == t ) continue;
                const uint64_t b = m_ranges[v].bounds.load( std::memory_order_relaxed );
                if ( Back( b ) > Front( b ) && Back( b ) - Front( b ) > most )
                {
                    most = Back( b ) - Front( b );
                    victim = v;
                    bounds = b;
                }
            }
            if ( victim < 0 ) return false;
            const uint32_t taken = most <= OwnChunk ? most : most / 2;
            const uint32_t cut = Back( bounds ) - taken;
            if ( m_ranges[victim].bounds.compare_exchange_strong( bounds, Pack( Front( bounds ), cut ),
                                                                  std::memory_order_relaxed ) )
            {
                m_ranges[t].bounds.store( Pack( cut, cut + taken ), std::memory_order_relaxed );
                return true;
            }
        }
    }

    // Each on a line of its own: owners update theirs at every chunk.
    struct alignas( 64 ) Range
    {
        std::atomic<uint64_t> bounds;
    };

    int m_threads;
    std::unique_ptr<Range[]> m_ranges;
};

} // end of namespace glim

#endif
