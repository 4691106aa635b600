/*
 * Hands out the node numbers of one element at a time, as a pointer into the model's own
 * connection list. The constructor checks the arrays against the model's counts once, and each
 * call of the accessor then checks the range and node numbers of the element asked for. With a
 * common node count elements can be taken in any order; by type, a cursor kept between calls fixes
 * the order.
 */
#include "filter/division/ElementConnections.h"

#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>

namespace glim
{
namespace filter
{

ElementConnections::ElementConnections( const GlimFilterInfo& info, bool by_type ): m_info( info ), m_by_type( by_type )
{
    // The smaller of the stated and the allocated size, so a stated count larger than the array
    // cannot carry a read past its end.
    m_entries = std::min<int64_t>( info.m_connectsize, static_cast<int64_t>( info.m_connections.size() ) );
    const bool types = !by_type || info.m_elem_types.size() >= static_cast<uint64_t>( std::max<int64_t>( info.m_nelements, 0 ) );
    m_valid = info.m_nelements >= 0 && m_entries >= 0 && types && ( by_type || info.m_elemcoms > 0 || info.m_nelements == 0 );
    if ( !m_valid )
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The connections of the %" PRId64 " elements cannot be taken (%" PRId64
                         " entries, %d nodes per element).\n",
                         info.m_nelements, info.m_connectsize, info.m_elemcoms );
}

const uint32_t* ElementConnections::of( int64_t e, int32_t& count )
{
    if ( !m_valid || e < 0 || e >= m_info.m_nelements ) return nullptr;
    int64_t start = 0;
    if ( m_by_type )
    {
        if ( e != m_next ) return nullptr;
        start = m_cursor;
        count = m_info.nodesOfType( m_info.m_elem_types[e] );
    }
    else
    {
        start = e * m_info.m_elemcoms;
        count = m_info.m_elemcoms;
    }
    if ( count < 1 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Element %" PRId64 " has no node count for its type.\n", e );
        return nullptr;
    }
    if ( start + count > m_entries )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The connections of element %" PRId64 " lie outside the connection list.\n",
                         e );
        return nullptr;
    }
    const uint32_t* nodes = m_info.m_connections.get() + start;
    for ( int32_t t = 0; t < count; ++t )
        if ( nodes[t] < 1 || nodes[t] > static_cast<uint64_t>( m_info.m_nnodes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Element %" PRId64 " names node %u, outside 1 .. %" PRId64 ".\n", e,
                             nodes[t], m_info.m_nnodes );
            return nullptr;
        }
    if ( m_by_type )
    {
        // Moved on only after all checks pass, so by type an element that fails also blocks those
        // after it. With node counts 4 and 8 the cursor goes 0, 4, 12.
        m_cursor = start + count;
        m_next = e + 1;
    }
    return nodes;
}

} // end of namespace filter
} // end of namespace glim
