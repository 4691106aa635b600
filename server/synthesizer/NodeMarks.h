#ifndef GLIM_SYNTHESIZER_NODE_MARKS_H
#define GLIM_SYNTHESIZER_NODE_MARKS_H

#include <atomic>
#include <cstdint>
#include <memory>

// One mark per node of a volume: the node's range values have been recorded (by any thread), so for a
// definition whose node ranges depend on the point alone (TransferFunctionSynthesizer::
// nodeRangesDependOnlyOnPoint) recording them again in another cell of the node adds nothing.
// On a line of its own: every thread reads it at every node.
class alignas( 64 ) NodeMarks
{
public:
    explicit NodeMarks( const uint64_t nnodes ): m_marks( new std::atomic<uint8_t>[nnodes]() ) {}

    bool marked( const uint64_t node ) const { return m_marks[node].load( std::memory_order_relaxed ) != 0; }
    // Written only when not yet marked: the node's line is then read, not claimed, by the other threads
    // that mark it again.
    void mark( const uint64_t node )
    {
        if ( !this->marked( node ) ) m_marks[node].store( 1, std::memory_order_relaxed );
    }

private:
    std::unique_ptr<std::atomic<uint8_t>[]> m_marks;
};

#endif
