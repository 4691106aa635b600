#ifndef GLIM_FILTER_MODEL_NODE_ID_MAP_H
#define GLIM_FILTER_MODEL_NODE_ID_MAP_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glim
{
namespace filter
{

// Node ids of a model mapped to the 1-based positions of their nodes. Where an id is given to
// several nodes, the first of them is kept, as a search from the start would find it. One open
// addressing table: lookups cost the same however large or sparse the ids are.
class NodeIdMap
{
public:
    // Largest number of ids the table takes: positions must fit in 32 bits.
    static constexpr int64_t Limit = int64_t( 1 ) << 30;

    // Replaces the table by the ids of count nodes; false (and an empty table) when count is
    // negative, above Limit or the memory cannot be had.
    bool build( const int32_t* ids, int64_t count );

    // The 1-based position of the first node with this id; 0 when no node has it.
    uint32_t find( int64_t id ) const
    {
        if ( m_positions.empty() || id < INT32_MIN || id > INT32_MAX ) return 0;
        const int32_t key = static_cast<int32_t>( id );
        for ( size_t slot = this->home( key );; slot = ( slot + 1 ) & m_mask )
        {
            const uint32_t position = m_positions[slot];
            if ( position == 0 ) return 0;
            if ( m_keys[slot] == key ) return position;
        }
    }

    int64_t size() const { return m_count; }

private:
    size_t home( int32_t key ) const
    {
        // Fibonacci hashing spreads ids that step by a constant over the whole table.
        const uint64_t h = static_cast<uint64_t>( static_cast<uint32_t>( key ) ) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>( h >> m_shift );
    }

    std::vector<int32_t> m_keys;
    std::vector<uint32_t> m_positions; // 0: free slot
    size_t m_mask = 0;
    int m_shift = 64;
    int64_t m_count = 0;
};

} // end of namespace filter
} // end of namespace glim

#endif
