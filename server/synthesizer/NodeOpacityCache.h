#ifndef GLIM_SYNTHESIZER_NODE_OPACITY_CACHE_H
#define GLIM_SYNTHESIZER_NODE_OPACITY_CACHE_H

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

// The opacities at a volume's nodes, each kept from the first cell that evaluated the node, for a
// definition whose opacity depends on the point alone (TransferFunctionSynthesizer::
// opacityDependsOnlyOnPoint). A node belongs to many cells, so most node evaluations become one read.
// Beside the opacity it keeps what the evaluation leaves in the variables: each opacity member's
// expression value and map value, so that a cell's last node can leave them as an evaluation does.
//
// Threads fill it together: a node's numbers are the same whichever thread computes them, and the
// opacity, written last, says that the others are there (a NaN opacity is never kept: it fails the job).
class NodeOpacityCache
{
public:
    NodeOpacityCache( const uint64_t nnodes, const size_t nmembers ):
        m_stride( 1 + 2 * nmembers ),
        m_members( nmembers ),
        m_numbers( new std::atomic<float>[nnodes * m_stride] )
    {
        const float none = std::numeric_limits<float>::quiet_NaN();
        for ( uint64_t i = 0; i < nnodes; ++i ) m_numbers[i * m_stride].store( none, std::memory_order_relaxed );
    }

    size_t numberOfMembers() const { return m_members; }

    // The node's opacity; NaN when it has not been kept yet.
    float opacity( const uint64_t node ) const { return m_numbers[node * m_stride].load( std::memory_order_acquire ); }

    // The node's opacity, then each member's expression and map value, into numbers; false when the
    // node has not been kept yet.
    bool find( const uint64_t node, float* numbers ) const
    {
        const std::atomic<float>* kept = m_numbers.get() + node * m_stride;
        const float opacity = kept[0].load( std::memory_order_acquire );
        if ( std::isnan( opacity ) ) return false;
        numbers[0] = opacity;
        for ( size_t k = 1; k < m_stride; ++k ) numbers[k] = kept[k].load( std::memory_order_relaxed );
        return true;
    }

    void keep( const uint64_t node, const float* numbers )
    {
        std::atomic<float>* kept = m_numbers.get() + node * m_stride;
        for ( size_t k = 1; k < m_stride; ++k ) kept[k].store( numbers[k], std::memory_order_relaxed );
        kept[0].store( numbers[0], std::memory_order_release );
    }

private:
    size_t m_stride;
    size_t m_members;
    std::unique_ptr<std::atomic<float>[]> m_numbers;
};

#endif
