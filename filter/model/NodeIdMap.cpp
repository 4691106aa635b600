#include "filter/model/NodeIdMap.h"

#include <new>

namespace glim
{
namespace filter
{

bool NodeIdMap::build( const int32_t* ids, int64_t count )
{
    std::vector<int32_t>().swap( m_keys );
    std::vector<uint32_t>().swap( m_positions );
    m_mask = 0;
    m_shift = 64;
    m_count = 0;
    if ( count < 0 || count > Limit || ( count > 0 && !ids ) ) return false;

    // At most half full, so that probe runs stay short.
    int bits = 1;
    while ( ( int64_t( 1 ) << bits ) < 2 * count ) ++bits;
    const size_t slots = size_t( 1 ) << bits;
    try
    {
        m_keys.assign( slots, 0 );
        m_positions.assign( slots, 0 );
    }
    catch ( const std::bad_alloc& )
    {
        std::vector<int32_t>().swap( m_keys );
        std::vector<uint32_t>().swap( m_positions );
        return false;
    }
    m_mask = slots - 1;
    m_shift = 64 - bits;

    for ( int64_t n = 0; n < count; ++n )
    {
        const int32_t key = ids[n];
        size_t slot = this->home( key );
        while ( m_positions[slot] != 0 && m_keys[slot] != key ) slot = ( slot + 1 ) & m_mask;
        if ( m_positions[slot] != 0 ) continue; // an earlier node has this id
        m_keys[slot] = key;
        m_positions[slot] = static_cast<uint32_t>( n + 1 );
        ++m_count;
    }
    return true;
}

} // end of namespace filter
} // end of namespace glim
