/*
 * Turns element and connection tables into the per-subvolume and per-type node lists of a divided
 * model, and fills component tables, grid coordinates and per-node element lists. The counting
 * path runs from count_subvolumes or count_in_elements through MarkByType or MarkListed into
 * NodeMarks, which flags each node in m_nodeflag, counts it once and appends the sorted result to
 * m_subvolume_nodes and m_subvolume_trans. The flags are shared by all counts and must be zero
 * between them. Counting reads connections as 1-based node positions, so input that names nodes by
 * id has to pass connect_osrt first. Failures return 255, and the caller advances the list
 * offsets.
 */
#include "filter/division/SubvolumeCounting.h"

#include "filter/division/ElementConnections.h"
#include "filter/log/FilterLogger.h"
#include "filter/model/NodeIdMap.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

// Nine letters and seven blanks make sixteen characters; the padding is blanks, not zeros.
const ComponentLabel StructuredLabel = { { 'V', 'A', 'R', 'I', 'A', 'B', 'L', 'E', 'S', ' ', ' ', ' ', ' ', ' ', ' ', ' ' } };
const ComponentLabel StructuredUnit = { { 'v', 'a', 'r', 'i', 'a', 'b', 'l', 'e', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ' } };

// A count of zero or less is covered by every array, even an empty one, so a caller for whom a
// negative count is an error has to test that itself. Testing the sign first also keeps a negative
// count from turning into a huge unsigned number.
template <typename T>
bool Covers( const FilterArray<T>& array, int64_t count )
{
    return count <= 0 || array.size() >= static_cast<uint64_t>( count );
}

// A per-node work table of at least m_nnodes entries, grown with zeros when it is short.
template <typename T>
bool NodeTable( FilterArray<T>& table, const GlimFilterInfo& info, const char* name )
{
    // A table that is long enough is returned untouched, so entries written by an earlier call are
    // still in it.
    if ( Covers( table, info.m_nnodes ) ) return true;
    if ( table.resize( info.m_nnodes ) ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(%s).\n", name );
    return false;
}

// The nodes of one subvolume or element type as they are found: each flagged once in m_nodeflag
// and remembered, so that the flags can be cleared without a walk over the whole model.
class NodeMarks
{
public:
    // Expects m_nodeflag to cover the model and to be all zero, which is why CountingArrays runs
    // before a NodeMarks is made. The model must outlive the object.
    explicit NodeMarks( GlimFilterInfo& info ): m_info( info ) {}
    // Runs on every way out of a count, failed ones included, so the next subvolume starts from
    // zero flags.
    ~NodeMarks()
    {
        for ( uint32_t n : m_marked ) m_info.m_nodeflag[n] = 0;
    }

    // n is 0-based and inside the model.
    bool mark( int64_t n )
    {
        // A node shared by several elements is remembered once: two hexahedra with a common face
        // mark 16 corners but leave 12 nodes.
        if ( m_info.m_nodeflag[n] ) return true;
        try
        {
            m_marked.push_back( static_cast<uint32_t>( n ) );
        }
        catch ( const std::bad_alloc& )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_nodeflag).\n" );
            return false;
        }
        // The flag is set only after the node is remembered. In the other order a failed push_back
        // would leave a flag that the destructor does not know and cannot clear.
        m_info.m_nodeflag[n] = 1;
        return true;
    }

    int64_t count() const { return static_cast<int64_t>( m_marked.size() ); }

    // Appends the marked nodes in ascending order at node_offset with local numbers 1, 2, ...
    int32_t append( int64_t node_offset )
    {
        const int64_t k = this->count();
        const int64_t need = node_offset + k;
        // The smallest of the recorded size and the two real lengths counts, so neither array is
        // written past its end when they differ. With a capacity of 1000, a need of 1001 grows the
        // arrays to 1500, and a need of 4000 grows them to 4000.
        const int64_t capacity = std::min<int64_t>( { m_info.m_subvolume_nodes_size,
                                                      static_cast<int64_t>( m_info.m_subvolume_nodes.size() ),
                                                      static_cast<int64_t>( m_info.m_subvolume_trans.size() ) } );
        // Growth by half again at least: many small subvolumes must not copy the lists each time.
        if ( capacity < need && realloc_work( std::max( need, capacity + capacity / 2 ), &m_info ) != 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "realloc_work error.\n" );
            return 255;
        }
        // Taken after the growth, because resizing may move the arrays and leave earlier pointers
        // dangling.
        uint32_t* nodes = m_info.m_subvolume_nodes.get() + node_offset;
        uint32_t* local = m_info.m_subvolume_trans.get() + node_offset;
        // A walk over every node keeps the list sorted for large subvolumes; a small one among many
        // is sorted by itself, so that deep octrees do not walk the model once per leaf.
        if ( k * 64 >= m_info.m_nnodes )
        {
            // In a model of 6400 nodes this branch serves subvolumes of 100 nodes or more (100 *
            // 64 = 6400); one of 99 nodes is sorted instead. Both branches give the same list.
            const int8_t* flags = m_info.m_nodeflag.get();
            const int64_t total = m_info.m_nnodes;
            int64_t j = 0;
            // Ends as soon as all k marked nodes are found, so the tail of the model behind the
            // last one is not visited.
            for ( int64_t n = 0; n < total && j < k; )
            {
                // Eight flags at a time: most words of a subvolume among many are all zero.
                uint64_t word = 0;
                // memcpy reads the eight flags without any demand on alignment, and the bound
                // keeps it inside the table. With 20 nodes, the words at 0 and 8 are tested whole
                // and nodes 16 to 19 one by one.
                if ( n + 8 <= total ) std::memcpy( &word, flags + n, sizeof( word ) );
                if ( n + 8 <= total && word == 0 )
                {
                    n += 8;
                    continue;
                }
                const int64_t stop = std::min( n + 8, total );
                for ( ; n < stop; ++n )
                    if ( flags[n] ) nodes[j++] = static_cast<uint32_t>( n );
            }
        }
        else
        {
            // The entries are distinct already, since mark remembers a node only once, so sorting
            // alone gives the final list. The destructor does not depend on their order.
            std::sort( m_marked.begin(), m_marked.end() );
            std::copy( m_marked.begin(), m_marked.end(), nodes );
        }
        // Local numbers start at 1 although the node indices beside them start at 0, and they
        // start again at 1 for each appended list.
        for ( int64_t j = 0; j < k; ++j ) local[j] = static_cast<uint32_t>( j + 1 );
        return 0;
    }

private:
    GlimFilterInfo& m_info;
    std::vector<uint32_t> m_marked;
};

// Node indices are stored in 32 bits in m_marked and m_subvolume_nodes, so a larger model is
// refused before anything is marked. It also provides the flags that NodeMarks writes without a
// bounds check.
bool CountingArrays( GlimFilterInfo& info )
{
    if ( info.m_nnodes < 0 || info.m_nnodes > int64_t( std::numeric_limits<uint32_t>::max() ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The model's node count (%" PRId64 ") cannot be counted.\n", info.m_nnodes );
        return false;
    }
    return NodeTable( info.m_nodeflag, info, "m_nodeflag" );
}

// Marks the nodes of the elements that `take` selects, walking every element by its type.
template <typename Select>
int32_t MarkByType( GlimFilterInfo& info, NodeMarks& marks, SubvolumeCount& count, Select take )
{
    ElementConnections elements( info, true );
    if ( !elements.valid() ) return 255;
    for ( int64_t e = 0; e < info.m_nelements; ++e )
    {
        int32_t n = 0;
        // Elements are asked for in ascending order and before the selection, so one without nodes
        // ends the count even if take would have rejected it.
        const uint32_t* nodes = elements.of( e, n );
        if ( !nodes ) return 255;
        if ( !take( e ) ) continue;
        ++count.elements;
        // Connections count every corner of every element, shared nodes included, while the node
        // count comes from the marks and has no repeats.
        count.connections += n;
        // Connection entries are 1-based and mark takes 0-based indices, hence the subtraction.
        for ( int32_t t = 0; t < n; ++t )
            if ( !marks.mark( int64_t( nodes[t] ) - 1 ) ) return 255;
    }
    return 0;
}

// Counts a subvolume whose elements are given as a list of 0-based indices, and copies that list
// to m_subvolume_elems from elem_offset on. Grid cells get their corners by arithmetic from
// m_elem_base; other elements get them from the connections. When it fails, count and the copied
// list may be partly filled.
int32_t MarkListed( GlimFilterInfo& info, NodeMarks& marks, SubvolumeCount& count, const FilterArray<uint32_t>& list,
                    int64_t elem_offset )
{
    const int64_t m = static_cast<int64_t>( list.size() );
    if ( elem_offset < 0 || !Covers( info.m_subvolume_elems, elem_offset + m ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The element list of the subvolumes holds %zu entries, fewer than %" PRId64 ".\n",
                         info.m_subvolume_elems.size(), elem_offset + m );
        return 255;
    }
    count.elements = m;
    if ( IsStructured( *info.param ) )
    {
        const FilterParam& p = *info.param;
        // Every ndim other than 2 is handled as three-dimensional, with eight corners per cell.
        const bool three_d = p.ndim != 2;
        const int64_t s = p.dim1 * p.dim2;
        if ( p.dim1 < 1 || p.dim2 < 1 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The grid dimensions %" PRId64 " x %" PRId64 " are not positive.\n",
                             p.dim1, p.dim2 );
            return 255;
        }
        for ( int64_t j = 0; j < m; ++j )
        {
            const uint32_t e = list[j];
            info.m_subvolume_elems[elem_offset + j] = e;
            // m_elem_base holds the cell's lowest corner as a 1-based node number. An element
            // beyond that table and a base of 0 both give -1, which the test below rejects before
            // any node is marked.
            const int64_t o = Covers( info.m_elem_base, int64_t( e ) + 1 ) ? int64_t( info.m_elem_base[e] ) - 1 : -1;
            int64_t corners[8];
            const int32_t n = GridCellCorners( o, p.dim1, s, three_d, corners );
            // Corner 6 of a hexahedron, or corner 2 of a quadrilateral, has the highest index, so
            // testing it covers the others. With d1 = 4, s = 12 and o = 5 the corners are 5, 6,
            // 10, 9, 17, 18, 22, 21, and corner 6 is 22.
            if ( o < 0 || corners[n == 8 ? 6 : 2] >= info.m_nnodes )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "The corners of grid cell %u lie outside the %" PRId64 " nodes.\n",
                                 e, info.m_nnodes );
                return 255;
            }
            for ( int32_t t = 0; t < n; ++t )
                if ( !marks.mark( corners[t] ) ) return 255;
            count.connections += n;
        }
        return 0;
    }
    ElementConnections elements( info, false );
    if ( !elements.valid() ) return 255;
    for ( int64_t j = 0; j < m; ++j )
    {
        const uint32_t e = list[j];
        info.m_subvolume_elems[elem_offset + j] = e;
        int32_t n = 0;
        const uint32_t* nodes = elements.of( e, n );
        if ( !nodes ) return 255;
        for ( int32_t t = 0; t < n; ++t )
            if ( !marks.mark( int64_t( nodes[t] ) - 1 ) ) return 255;
        count.connections += n;
    }
    return 0;
}

} // end of namespace

// All tables are checked before the first entry is written, so a failure leaves them as they were.
// Without avsucd the element types and materials are neither checked nor changed.
int32_t set_etc( GlimFilterInfo* info )
{
    if ( !info || !info->param ) return 255;
    const int64_t M = info->m_nelements;
    const int32_t C = info->m_ncomponents;
    if ( info->param->avsucd && !( Covers( info->m_elem_types, M ) && Covers( info->m_materials, M ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The element tables do not cover the %" PRId64 " elements.\n", M );
        return 255;
    }
    if ( !( Covers( info->m_veclens, C ) && Covers( info->m_nullflag, C ) && Covers( info->m_nulldata, C ) &&
            Covers( info->m_comp_names, C ) && Covers( info->m_comp_units, C ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The component tables do not cover the %d components.\n", C );
        return 255;
    }
    if ( info->param->avsucd )
        for ( int64_t e = 0; e < M; ++e )
        {
            info->m_elem_types[e] = HexahedronElement;
            info->m_materials[e] = 1;
        }
    for ( int32_t c = 0; c < C; ++c )
    {
        info->m_veclens[c] = static_cast<int32_t>( info->param->veclen );
        info->m_nullflag[c] = 0;
        info->m_nulldata[c] = 0.0f;
        info->m_comp_names[c] = StructuredLabel;
        info->m_comp_units[c] = StructuredUnit;
    }
    return 0;
}

// Each rank looks up only its own block of the connections, begin to end - 1, and writes only
// those entries of the new array. The id table is checked as a whole, so a bad id fails the call
// even when no connection in the block uses it.
int32_t connect_osrt( GlimFilterInfo* info )
{
    if ( !info || !info->param ) return 255;
    const int64_t n = info->m_connectsize;
    if ( info->numpe < 1 || info->mype < 0 || info->mype >= info->numpe )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The rank %d of %d ranks is not valid.\n", info->mype, info->numpe );
        return 255;
    }
    // Rounded up so that the blocks cover all entries: 10 entries on 4 ranks give per = 3 and
    // blocks of 3, 3, 3 and 1. With 4 entries on 3 ranks, per is 2 and rank 2 would begin at 4, so
    // it has nothing to convert.
    const int64_t per = ( n + info->numpe - 1 ) / info->numpe;
    const int64_t begin = per * info->mype;
    const int64_t end = std::min( begin + per, n );
    if ( begin >= end ) return 0;

    const int64_t nnodes = info->m_nnodes;
    if ( !Covers( info->m_connections, n ) || nnodes < 0 || !Covers( info->m_ids, nnodes ) || nnodes > NodeIdMap::Limit )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The node ids (%zu for %" PRId64 " nodes) or the connections (%zu for %" PRId64
                         ") are incomplete.\n",
                         info->m_ids.size(), nnodes, info->m_connections.size(), n );
        return 255;
    }
    for ( int64_t k = 0; k < nnodes; ++k )
        if ( info->m_ids[k] <= 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Node %" PRId64 " has the id %d; node ids must be positive.\n", k + 1,
                             info->m_ids[k] );
            return 255;
        }
    NodeIdMap ids;
    FilterArray<uint32_t> renumbered;
    if ( !ids.build( info->m_ids.get(), nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_ids).\n" );
        return 255;
    }
    if ( !renumbered.allocate( n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_connections).\n" );
        return 255;
    }
    const int64_t ahead = 16;
    for ( int64_t i = begin; i < end; ++i )
    {
        // Starts loading the map entry needed 16 steps later, so that the lookup waits less for
        // memory. The bound keeps the look-ahead inside this rank's block.
        if ( i + ahead < end ) ids.prefetch( static_cast<int32_t>( info->m_connections[i + ahead] ) );
        // Entries are ids as the file gave them; one stored from a negative number reads negative again.
        const int32_t id = static_cast<int32_t>( info->m_connections[i] );
        // Positions start at 1, which leaves 0 free to mean that no node was found; ids that are
        // not positive skip the lookup and share that result. With node ids 10, 20, 30 an entry of
        // 20 becomes 2.
        const uint32_t position = id > 0 ? ids.find( id ) : 0;
        if ( position == 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Connection %" PRId64 " names the node id %d, which %s.\n", i + 1, id,
                             id > 0 ? "no node has" : "is not positive" );
            return 255;
        }
        renumbered[i] = position;
    }
    // The new array takes over only after the last lookup has succeeded; writing in place would
    // leave ids and positions mixed after a failure.
    info->m_connections = std::move( renumbered );
    return 0;
}

// Marks the subvolume's nodes by one of two routes and then appends them in one step, so a failure
// while marking leaves the node lists unchanged. A node on the border of two subvolumes is listed
// in both, since the flags are cleared between calls; the lists together can therefore hold more
// entries than the model has nodes.
int32_t count_in_subvolume( int64_t record, SubvolumeCount& count, int64_t node_offset, int64_t elem_offset,
                            bool by_type, GlimFilterInfo* info )
{
    count = SubvolumeCount();
    if ( !info || !info->param || node_offset < 0 || !CountingArrays( *info ) ) return 255;
    NodeMarks marks( *info );
    int32_t result = 0;
    if ( by_type )
    {
        if ( !Covers( info->m_subvolume_num, info->m_nelements ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The subvolume of each element is not known.\n" );
            return 255;
        }
        // m_subvolume_num is compared with the tree record itself, not with the leaf index that
        // the other branch derives.
        result = MarkByType( *info, marks, count,
                             [&]( int64_t e ) { return int64_t( info->m_subvolume_num[e] ) == record; } );
    }
    else
    {
        // The leaves are the last m_nvolumes records of the tree. With 9 records and 8 volumes,
        // record 1 is leaf 0 and record 8 is leaf 7, while record 0 gives -1 and is refused.
        const int64_t p = record - ( info->m_tree_size - info->m_nvolumes );
        if ( p < 0 || p >= info->m_nvolumes || p >= static_cast<int64_t>( info->m_subvolume_elem_lists.size() ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Tree record %" PRId64 " is not the leaf of a divided subvolume.\n",
                             record );
            return 255;
        }
        result = MarkListed( *info, marks, count, info->m_subvolume_elem_lists[p], elem_offset );
    }
    if ( result != 0 ) return result;
    count.nodes = marks.count();
    return marks.append( node_offset );
}

// Works like count_in_subvolume with the element type as the selection, and needs no division. A
// node used by elements of two types is listed under both.
int32_t count_in_elements( int32_t type, SubvolumeCount& count, int64_t node_offset, GlimFilterInfo* info )
{
    count = SubvolumeCount();
    if ( !info || !info->param || node_offset < 0 || !CountingArrays( *info ) ) return 255;
    NodeMarks marks( *info );
    const int32_t result =
        MarkByType( *info, marks, count, [&]( int64_t e ) { return info->m_elem_types[e] == type; } );
    if ( result != 0 ) return result;
    count.nodes = marks.count();
    if ( marks.append( node_offset ) != 0 ) return 255;
    FilterLogger& log = FilterLogger::instance();
    log.log( FilterLogger::Information, "||<> elem_id      .: %5d\n", type );
    log.log( FilterLogger::Information, "||<> node_num     .: %5" PRId64 "\n", count.nodes );
    log.log( FilterLogger::Information, "||<> nodes    / all nodes    : %9" PRId64 " / %9" PRId64 "\n", count.nodes,
             info->m_nnodes );
    log.log( FilterLogger::Information, "||<> elements / all elements : %9" PRId64 " / %9" PRId64 "\n", count.elements,
             info->m_nelements );
    log.log( FilterLogger::Information, "||<> subconnnum              : %9" PRId64 "      \n", count.connections );
    return 0;
}

// Builds the way back from a model node to its local number. If the list holds nodes 4, 7, 9 with
// local numbers 1, 2, 3, then m_nodes_trans[7] becomes 2. Entries of nodes outside the list keep
// what an earlier call wrote, so they say nothing about this subvolume.
int32_t set_node_in_subvolume( int64_t count, int64_t offset, GlimFilterInfo* info )
{
    if ( !info ) return 255;
    if ( count <= 0 ) return 0;
    if ( offset < 0 || !Covers( info->m_subvolume_nodes, offset + count ) ||
         !Covers( info->m_subvolume_trans, offset + count ) || !NodeTable( info->m_nodes_trans, *info, "m_nodes_trans" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The node list holds no %" PRId64 " nodes from %" PRId64 ".\n", count,
                         offset );
        return 255;
    }
    for ( int64_t j = 0; j < count; ++j )
    {
        const uint32_t node = info->m_subvolume_nodes[offset + j];
        // The node indexes m_nodes_trans directly, so it is tested first. Entries written before a
        // bad one stay.
        if ( node >= static_cast<uint64_t>( info->m_nnodes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The node list names node %u of %" PRId64 ".\n", node, info->m_nnodes );
            return 255;
        }
        info->m_nodes_trans[node] = static_cast<int32_t>( info->m_subvolume_trans[offset + j] );
    }
    return 0;
}

// Walks the elements twice: the first walk counts the uses of each node, running sums turn the
// counts into list starts, and the second walk fills the lists. Elements with nodes (1,2) and
// (2,3) give counts 1, 2, 1, starts 0, 1, 3 and the lists 1 | 1, 2 | 2.
int32_t set_element_in_node( GlimFilterInfo* info )
{
    if ( !info ) return 255;
    const int64_t nnodes = info->m_nnodes;
    if ( nnodes < 0 || info->m_nelements > int64_t( std::numeric_limits<int32_t>::max() ) ) return 255;
    const bool by_type = !info->m_elem_types.empty() && info->m_nodes_per_type;
    if ( !info->m_node_nelems.allocate( nnodes ) || !info->m_node_elem_start.allocate( nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_node_nelems).\n" );
        return 255;
    }
    // First walk: how many elements use each node.
    int64_t total = 0;
    {
        // This walker lives only in this block; the second walk makes a new one and begins again
        // at element 0.
        ElementConnections elements( *info, by_type );
        if ( !elements.valid() ) return 255;
        for ( int64_t e = 0; e < info->m_nelements; ++e )
        {
            int32_t n = 0;
            const uint32_t* nodes = elements.of( e, n );
            if ( !nodes ) return 255;
            // The counting relies on allocate handing out zeros. An element that names a node
            // twice is counted twice here and listed twice below, so both walks agree on the
            // lengths.
            for ( int32_t t = 0; t < n; ++t ) ++info->m_node_nelems[nodes[t] - 1];
            total += n;
        }
    }
    int64_t start = 0;
    for ( int64_t k = 0; k < nnodes; ++k )
    {
        info->m_node_elem_start[k] = static_cast<int32_t>( start );
        start += info->m_node_nelems[k];
    }
    std::vector<int32_t> filled;
    try
    {
        filled.assign( static_cast<size_t>( nnodes ), 0 );
    }
    catch ( const std::bad_alloc& )
    {
        // The failure shows up as a size that differs from nnodes, so the test below reports it
        // together with a failed m_node_elems.
        filled.clear();
    }
    if ( int64_t( filled.size() ) != nnodes || !info->m_node_elems.allocate( total ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_node_elems).\n" );
        return 255;
    }
    // Second walk: the element numbers, in element order within each node.
    ElementConnections elements( *info, by_type );
    for ( int64_t e = 0; e < info->m_nelements; ++e )
    {
        int32_t n = 0;
        const uint32_t* nodes = elements.of( e, n );
        if ( !nodes ) return 255;
        for ( int32_t t = 0; t < n; ++t )
        {
            const uint32_t k = nodes[t] - 1;
            // The start of the node's list plus the entries already filled is its next free slot.
            // Element numbers are stored from 1.
            info->m_node_elems[info->m_node_elem_start[k] + filled[k]++] = static_cast<int32_t>( e + 1 );
        }
    }
    info->m_node_elems_size = total;
    return 0;
}

int32_t realloc_work( int64_t capacity, GlimFilterInfo* info )
{
    if ( !info || capacity < 0 ) return 255;
    const size_t old_size = info->m_subvolume_nodes.size();
    if ( !info->m_subvolume_nodes.resize( capacity ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_nodes).\n" );
        return 255;
    }
    if ( !info->m_subvolume_trans.resize( capacity ) )
    {
        // Brings the first array back to its old length, so that both arrays still match
        // m_subvolume_nodes_size, which is set only after both have been resized.
        info->m_subvolume_nodes.resize( static_cast<int64_t>( old_size ) );
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_trans).\n" );
        return 255;
    }
    info->m_subvolume_nodes_size = capacity;
    return 0;
}

// A field whose name does not contain "uniform" is left to the reader, and only for other_rank 0;
// other ranks return 0 with nothing read. A uniform grid is computed in place from the extents and
// dimensions.
int32_t read_struct_grid( int32_t other_rank, GlimFilterInfo* info, const GeometryReader& read_geometry )
{
    if ( !info || !info->param ) return 255;
    FilterParam& p = *info->param;
    FilterLogger& log = FilterLogger::instance();
    if ( p.field.find( "uniform" ) == std::string::npos )
    {
        if ( other_rank != 0 ) return 0;
        log.log( FilterLogger::Information, "|||| read geom data start.\n" );
        // An empty reader counts as a failed read.
        const int32_t result = read_geometry ? read_geometry() : 255;
        log.log( FilterLogger::Information, "|||| read geom data end.\n" );
        if ( result != 0 ) log.log( FilterLogger::Error, "filter_binary error.\n" );
        return result;
    }

    // A two-dimensional grid has one layer, whatever dim3 says.
    const int64_t dims[3] = { p.dim1, p.dim2, p.ndim == 3 ? p.dim3 : 1 };
    const bool extents_unset = std::all_of( p.min_ext.begin(), p.min_ext.end(), []( float v ) { return v == 0.0f; } ) &&
                               std::all_of( p.max_ext.begin(), p.max_ext.end(), []( float v ) { return v == 0.0f; } );
    if ( extents_unset )
        for ( int a = 0; a < 3; ++a )
        {
            p.min_ext[a] = 0.0f;
            // Extents that are all zero count as not given, and the grid gets a spacing of 1: dim1
            // = 5 runs from 0 to 4. The result is kept in the parameters, so later readers see
            // these extents too.
            p.max_ext[a] = static_cast<float>( ( a == 0 ? p.dim1 : a == 1 ? p.dim2 : p.dim3 ) - 1 );
        }
    if ( p.ndim != 2 && p.ndim != 3 ) return 0;

    int64_t nodes = 1;
    bool fits = true;
    // The product is checked for overflow at each step, and the first dimension below 1 or
    // overflow stops further multiplying. Otherwise a wrapped product could pass the comparison
    // with m_nnodes.
    for ( int64_t d : dims ) fits = fits && d >= 1 && !__builtin_mul_overflow( nodes, d, &nodes );
    if ( !fits || nodes > info->m_nnodes || !Covers( info->m_coords, 3 * nodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The uniform grid of %" PRId64 " x %" PRId64 " x %" PRId64 " nodes does not fit the %" PRId64
                         " nodes of the model.\n",
                         dims[0], dims[1], dims[2], info->m_nnodes );
        return 255;
    }
    float step[3];
    // n nodes span n - 1 intervals: 0 to 10 with 5 nodes gives a step of 2.5. A direction with a
    // single node gets step 0 instead of a division by zero.
    for ( int a = 0; a < 3; ++a )
        step[a] = dims[a] > 1 ? ( p.max_ext[a] - p.min_ext[a] ) / static_cast<float>( dims[a] - 1 ) : 0.0f;
    float* xyz = info->m_coords.get();
    // i runs fastest, then j, then k, so node (i, j, k) has the index i + dim1 * (j + dim2 * k),
    // the numbering that GridCellCorners relies on.
    for ( int64_t k = 0; k < dims[2]; ++k )
        for ( int64_t j = 0; j < dims[1]; ++j )
            for ( int64_t i = 0; i < dims[0]; ++i, xyz += 3 )
            {
                const int64_t index[3] = { i, j, k };
                for ( int a = 0; a < 3; ++a )
                    xyz[a] = dims[a] > 1 ? p.min_ext[a] + step[a] * static_cast<float>( index[a] ) : p.min_ext[a];
                if ( p.ndim == 2 ) xyz[2] = 0.0f;
            }
    return 0;
}

// Sizes and clears the arrays, counts the owned subvolumes in ascending order and then releases
// the inputs of the division. Subvolumes of other ranks keep their element count from the division
// and get no lists here.
int32_t count_subvolumes( bool by_type, GlimFilterInfo* info )
{
    if ( !info || !info->param ) return 255;
    const int64_t N = info->m_nvolumes;
    FilterLogger& log = FilterLogger::instance();
    if ( N < 0 || !Covers( info->m_elems_per_subvolume, N ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The model is not divided into its %" PRId64 " subvolumes.\n", N );
        return 255;
    }
    if ( !info->m_conns_per_subvolume.allocate( N ) || !info->m_nodes_per_subvolume.allocate( N ) )
    {
        log.log( FilterLogger::Error, "can not allocate memory(m_nodes_per_subvolume).\n" );
        return 255;
    }
    // Only a first guess at this rank's share, doubled to leave room for shared nodes: 1000 nodes
    // with numpe_div 8 give 125 * 2 = 250 entries. NodeMarks::append enlarges the arrays when that
    // is too few.
    const int64_t capacity = info->numpe_div > 2 ? info->m_nnodes / info->numpe_div * 2 : info->m_nnodes;
    if ( !info->m_subvolume_nodes.allocate( capacity ) || !info->m_subvolume_trans.allocate( capacity ) )
    {
        info->m_subvolume_nodes_size = 0;
        log.log( FilterLogger::Error, "can not allocate memory(m_subvolume_trans).\n" );
        return 255;
    }
    info->m_subvolume_nodes_size = capacity;
    int64_t owned_elements = 0;
    // Uses the element counts that the division left; the loop further down overwrites them with
    // the counted ones.
    for ( int64_t i = 0; i < N; ++i )
        if ( info->ownsSubvolume( i ) ) owned_elements += info->m_elems_per_subvolume[i];
    info->m_subvolume_elems_size = owned_elements;
    if ( !by_type && !info->m_subvolume_elems.allocate( owned_elements ) )
    {
        log.log( FilterLogger::Error, "can not allocate memory(m_subvolume_elems).\n" );
        return 255;
    }
    if ( !info->m_nodes_trans.allocate( info->m_nnodes ) || !info->m_nodeflag.allocate( info->m_nnodes ) )
    {
        log.log( FilterLogger::Error, "can not allocate memory(m_nodes_trans & m_nodeflag).\n" );
        return 255;
    }

    log.log( FilterLogger::Information, "|||| set sub-volume informations start.\n" );
    int64_t node_offset = 0;
    int64_t elem_offset = 0;
    for ( int64_t i = 0; i < N; ++i )
    {
        if ( !info->ownsSubvolume( i ) ) continue;
        SubvolumeCount count;
        if ( count_in_subvolume( info->m_tree_size + i - N, count, node_offset, elem_offset, by_type, info ) != 0 )
        {
            log.log( FilterLogger::Error, "count_in_subvolume error.\n" );
            return 255;
        }
        // Tested before the count is narrowed to 32 bits below, where a larger value would lose
        // its upper bits.
        if ( count.connections > int64_t( std::numeric_limits<uint32_t>::max() ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume %" PRId64 " has too many connections to count.\n", i );
            return 255;
        }
        info->m_elems_per_subvolume[i] = static_cast<uint32_t>( count.elements );
        info->m_nodes_per_subvolume[i] = static_cast<uint32_t>( count.nodes );
        info->m_conns_per_subvolume[i] = static_cast<uint32_t>( count.connections );
        // The lists lie back to back without gaps, so a subvolume's nodes start at the sum of the
        // node counts of the owned subvolumes before it.
        node_offset += count.nodes;
        elem_offset += count.elements;
    }
    log.log( FilterLogger::Information, "     rank_nodes  : %" PRId64 ", rank_elems  : %" PRId64 "\n", node_offset,
             elem_offset );
    log.log( FilterLogger::Information, "|||| set sub-volume informations end.\n" );

    info->m_nodeflag.release();
    // count_in_subvolume takes its selection from these lists or from m_subvolume_num, so the
    // subvolumes cannot be counted again until the model is divided anew.
    info->m_subvolume_elem_lists.clear();
    info->m_subvolume_num.release();
    // A rank that listed no nodes keeps its arrays at their first size.
    if ( node_offset > 0 && node_offset < info->m_subvolume_nodes_size && realloc_work( node_offset, info ) != 0 )
    {
        log.log( FilterLogger::Error, "realloc_work error.\n" );
        return 255;
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
