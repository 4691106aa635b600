#include "filter/model/NodeIdMap.h"

#include <new>

namespace glim
{
namespace filter
{

bool NodeIdMap::build( const int32_t* ids, int64_t count )
{
    std::vector<Slot>().swap( m_slots );
    m_mask = 0;
    m_shift = 63;
    m_count = 0;
    m_probes = 0;
    if ( count < 0 || count > Limit || ( count > 0 && !ids ) ) return false;

    // At most half full, so that probe runs stay short.
    int bits = 1;
    while ( ( int64_t( 1 ) << bits ) < 2 * count ) ++bits;
    try
    {
        m_slots.assign( size_t( 1 ) << bits, Slot{ 0, 0 } );
    }
    catch ( const std::bad_alloc& )
    {
        return false;
    }
    m_mask = m_slots.size() - 1;
    m_shift = 64 - bits;

    const int64_t ahead = 16;
    for ( int64_t n = 0; n < count; ++n )
    {
        if ( n + ahead < count ) this->prefetch( ids[n + ahead] );
        const int32_t key = ids[n];
        size_t slot = this->home( key );
        int64_t probes = 1;
        for ( ; m_slots[slot].position != 0 && m_slots[slot].key != key; ++probes ) slot = ( slot + 1 ) & m_mask;
        m_probes += probes;
        if ( m_slots[slot].position != 0 ) continue; // an earlier node has this id
        m_slots[slot] = Slot{ key, static_cast<uint32_t>( n + 1 ) };
        ++m_count;
    }
    return true;
}

} // end of namespace filter
} // end of namespace glim
