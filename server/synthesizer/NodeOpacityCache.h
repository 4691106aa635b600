#ifndef GLIM_SYNTHESIZER_NODE_OPACITY_CACHE_H
#define GLIM_SYNTHESIZER_NODE_OPACITY_CACHE_H

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// The opacities at a volume's nodes, each kept from the first cell that evaluated the node, for a
// definition whose opacity depends on the point alone (TransferFunctionSynthesizer::
// opacityDependsOnlyOnPoint). A node belongs to many cells, so most node evaluations become one read.
// Beside the opacity it keeps what the evaluation leaves in the variables: each opacity member's
// expression value and map value, so that a cell's last node can leave them as an evaluation does.
//
// Threads fill it together: a node's numbers are the same whichever thread computes them, and the
// opacity, written last, says that the others are there (a NaN opacity is never kept: it fails the job).
// On a line of its own: every thread reads it at every node.
class alignas( 64 ) NodeOpacityCache
{
public:
    // Nothing is kept yet once every part has been cleared.
    NodeOpacityCache( const uint64_t nnodes, const size_t nmembers ):
        m_nnodes( nnodes ), m_stride( 1 + 2 * nmembers ), m_members( nmembers ), m_words( new std::atomic<uint32_t>[nnodes * m_stride] )
    {
    }

    // Marks the nodes of part k of parts as not kept: threads clear their parts at once, before any of
    // them keeps or reads a node.
    void clear( const uint64_t k, const uint64_t parts )
    {
        const uint64_t first = m_nnodes * k / parts * m_stride;
        const uint64_t last = m_nnodes * ( k + 1 ) / parts * m_stride;
        for ( uint64_t i = first; i < last; ++i ) m_words[i].store( 0, std::memory_order_relaxed );
    }

    size_t numberOfMembers() const { return m_members; }

    // The node's opacity; NaN when it has not been kept yet.
    float opacity( const uint64_t node ) const
    {
        return Float( m_words[node * m_stride].load( std::memory_order_acquire ) ^ NotKept );
    }

    // The node's opacity, then each member's expression and map value, into numbers; false when the
    // node has not been kept yet.
    bool find( const uint64_t node, float* numbers ) const
    {
        const std::atomic<uint32_t>* kept = m_words.get() + node * m_stride;
        const float opacity = Float( kept[0].load( std::memory_order_acquire ) ^ NotKept );
        if ( std::isnan( opacity ) ) return false;
        numbers[0] = opacity;
        for ( size_t k = 1; k < m_stride; ++k ) numbers[k] = Float( kept[k].load( std::memory_order_relaxed ) );
        return true;
    }

    void keep( const uint64_t node, const float* numbers )
    {
        std::atomic<uint32_t>* kept = m_words.get() + node * m_stride;
        for ( size_t k = 1; k < m_stride; ++k ) kept[k].store( Bits( numbers[k] ), std::memory_order_relaxed );
        kept[0].store( Bits( numbers[0] ) ^ NotKept, std::memory_order_release );
    }

private:
    // The opacity is kept as its bits XOR those of a quiet NaN, so that cleared words read as not kept.
    static constexpr uint32_t NotKept = 0x7fc00000u;
    static uint32_t Bits( const float f )
    {
        uint32_t w;
        std::memcpy( &w, &f, sizeof( w ) );
        return w;
    }
    static float Float( const uint32_t w )
    {
        float f;
        std::memcpy( &f, &w, sizeof( f ) );
        return f;
    }

    uint64_t m_nnodes;
    size_t m_stride;
    size_t m_members;
    std::unique_ptr<std::atomic<uint32_t>[]> m_words;
};

#endif
