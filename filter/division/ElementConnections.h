#ifndef GLIM_FILTER_DIVISION_ELEMENT_CONNECTIONS_H
#define GLIM_FILTER_DIVISION_ELEMENT_CONNECTIONS_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>

namespace glim
{
namespace filter
{

// The connections of a model's elements, each element's taken only after they are checked to lie in
// the connection list and to name nodes 1 .. m_nnodes; a failed check writes a level-0 record.
class ElementConnections
{
public:
    // by_type: every element has the node count of its own type (m_elem_types), so elements are
    // found by walking them in order; else every element has m_elemcoms nodes.
    ElementConnections( const GlimFilterInfo& info, bool by_type );

    // The arrays hold what the counts say.
    bool valid() const { return m_valid; }

    // The 1-based node numbers of element e and their count; null when they fail the checks. Taken
    // by type, the elements must be asked for in order 0, 1, 2, ...
    const uint32_t* of( int64_t e, int32_t& count );

private:
    const GlimFilterInfo& m_info;
    bool m_by_type;
    bool m_valid = false;
    int64_t m_entries = 0; // usable entries of m_connections
    int64_t m_next = 0;    // by type: the element whose connections start at m_cursor
    int64_t m_cursor = 0;
};

} // end of namespace filter
} // end of namespace glim

#endif
