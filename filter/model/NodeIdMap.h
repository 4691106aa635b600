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
        if ( m_slots.empty() || id < INT32_MIN || id > INT32_MAX ) return 0;
        const int32_t key = static_cast<int32_t>( id );
        for ( size_t slot = this->home( key );; slot = ( slot + 1 ) & m_mask )
        {
            const Slot& s = m_slots[slot];
            if ( s.position == 0 ) return 0;
            if ( s.key == key ) return s.position;
        }
    }

    // Starts loading the slot of an id that find will be asked for soon: a large table lives in
    // main memory, and lookups that wait for it one after another are many times slower.
    void prefetch( int64_t id ) const
    {
        if ( !m_slots.empty() ) __builtin_prefetch( &m_slots[this->home( static_cast<int32_t>( id ) )] );
    }

    int64_t size() const { return m_count; }
    // Slots an insertion looked at on average: about 1.5 for any spread of ids at this fill; a
    // hash that clusters shows here long before lookups turn slow.
    double meanProbe() const { return m_count > 0 ? double( m_probes ) / double( m_count ) : 0.0; }

private:
    struct Slot
    {
        int32_t key;
        uint32_t position; // 0: free
    };

    size_t home( int32_t key ) const
    {
        // A full 64-bit mix: a plain multiplicative hash clusters ids that step by some constants
        // (1 + 2111 n fills runs that grow with the model), and linear probing then turns quadratic.
        uint64_t h = static_cast<uint32_t>( key );
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        return static_cast<size_t>( h >> m_shift );
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 63;
    int64_t m_count = 0;
    int64_t m_probes = 0;
};

} // end of namespace filter
} // end of namespace glim

#endif
