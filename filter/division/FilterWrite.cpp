/*
 * Gathers the geometry and the step values of the owned subvolumes into the model, and writes
 * subvolume files along the way when that is switched on. write_geom goes through the subvolumes
 * in order, has each one's node list and local numbers made, and hands it to write_geom_per_vol,
 * which gathers through set_geom before it touches a file. write_qivml_step later makes the same
 * walk for the values of a step. Both keep running offsets that advance over owned subvolumes
 * only, so ownership and the per-subvolume counts must not change between the two passes.
 * gather_values turns the node-by-node values into runs per slot.
 */
#include "filter/division/FilterWrite.h"

#include "filter/division/ElementConnections.h"
#include "filter/division/SubvolumeCounting.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <new>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

// The largest element has 20 nodes.
constexpr int32_t MaxElementNodes = 20;

// Compares in 64 bits, so that offsets and products of counts can be passed as they are. A count
// of 0 holds for an empty array too.
template <typename T>
bool Holds( const FilterArray<T>& array, uint64_t count )
{
    return array.size() >= count;
}

} // end of namespace

// A negative m_nvolumes is clamped before the cast, where it would become a huge count, and is
// then refused by its own test.
bool FilterWrite::subvolumeTables() const
{
    const uint64_t n = info->m_nvolumes > 0 ? static_cast<uint64_t>( info->m_nvolumes ) : 0;
    const bool fits = info->m_nvolumes >= 0 && Holds( info->m_elems_per_subvolume, n ) &&
                      Holds( info->m_nodes_per_subvolume, n ) && Holds( info->m_conns_per_subvolume, n );
    if ( !fits )
        GLIM_FILTER_LOG( FilterLogger::Error, "The per-subvolume counts do not cover the %d subvolumes.\n",
                         info->m_nvolumes );
    return fits;
}

int32_t FilterWrite::write_geom()
{
    if ( !this->ready() ) return 255;
    if ( !this->subvolumeTables() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "write_geom error.\n" );
        return 255;
    }
    const int32_t N = info->m_nvolumes;
    // Room for every owned subvolume's connections at once, so that the list is not copied again
    // and again as it grows.
    size_t connections = info->m_subvolume_connect.size();
    // Starts from the current size because set_geom appends to what the list already holds.
    for ( int32_t i = 0; i < N; ++i )
        if ( this->ownsSubvolume( i ) ) connections += info->m_conns_per_subvolume[i];
    try
    {
        info->m_subvolume_connect.reserve( connections );
    }
    catch ( const std::bad_alloc& )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_connect).\n" );
        return 255;
    }
    // a and b are the positions of the current subvolume in m_subvolume_nodes and
    // m_subvolume_elems. With owned subvolumes of 100 and 80 nodes the second starts at a = 100;
    // one that is not owned takes no room.
    uint64_t a = 0;
    uint64_t b = 0;
    for ( int32_t i = 0; i < N; ++i )
    {
        if ( !this->ownsSubvolume( i ) ) continue;
        const int64_t nodes = info->m_nodes_per_subvolume[i];
        const int64_t elems = info->m_elems_per_subvolume[i];
        // The order matters: set_node_in_subvolume comes first because set_geom reads the node
        // list and the local numbers in m_nodes_trans. The leaf index counts back from the end of
        // the tree, where the last N nodes are the leaves.
        if ( set_node_in_subvolume( nodes, static_cast<int64_t>( a ), info ) != 0 ||
             this->write_geom_per_vol( i + 1, N, static_cast<int32_t>( info->m_tree_size + i - N ), elems, nodes, a, b ) !=
                 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "write_geom error.\n" );
            return 255;
        }
        // Recorded only after the subvolume has succeeded, as a 0-based position, while
        // write_geom_per_vol takes the 1-based number.
        info->m_subvolume_ids.push_back( static_cast<uint32_t>( i ) );
        b += static_cast<uint64_t>( elems );
        a += static_cast<uint64_t>( nodes );
    }
    return 0;
}

// Gathering comes first and does not depend on the files; without file output the method ends
// there with success.
int32_t FilterWrite::write_geom_per_vol( int32_t id, int32_t nvolumes, int32_t /*leaf*/, int64_t nelems,
                                         int64_t nnodes, uint64_t node_offset, uint64_t elem_offset )
{
    if ( !this->ready() ) return 255;
    if ( this->set_geom( id, nelems, nnodes, node_offset, elem_offset ) != 0 ) return 255;
    if ( !this->writesFiles() ) return 0;
    if ( !this->filesWritable() ) return 255;
    const std::string coords = this->leaf( "_%07d_%07d_coord.dat", id, nvolumes );
    const std::string connections = this->leaf( "_%07d_%07d_connect.dat", id, nvolumes );
    // A later block of a grid appends its part of the subvolume.
    const bool append = this->multiBlock() && !this->firstBlock();
    int64_t offset = 0;
    if ( this->multiBlock() )
    {
        FilterArray<int64_t>& offsets = info->m_block_node_offset;
        if ( offsets.size() < size_t( nvolumes ) && !offsets.resize( nvolumes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_block_node_offset).\n" );
            return 255;
        }
        // The first block starts the subvolume's files afresh, whatever an earlier conversion left.
        if ( this->firstBlock() ) offsets[size_t( id - 1 )] = 0;
        // The number of nodes that earlier blocks put into this subvolume's files, read before
        // this block's own are added. If the first block brings 100 nodes and the second 60, the
        // offsets are 0, then 100, and a third block gets 160.
        offset = offsets[size_t( id - 1 )];
        offsets[size_t( id - 1 )] += nnodes;
    }
    std::FILE* c = this->files().open( coords, append );
    if ( !c ) return 255;
    std::FILE* e = this->files().open( connections, append );
    // The coordinate file is already open and has to be closed on this way out as well.
    if ( !e ) return this->closeFile( c, coords, false ), 255;
    const bool written = this->writeGeometry( c, coords, e, connections, nnodes, false, offset );
    // Each close is a call of its own, so the connection file is closed even when writing or the
    // first close failed; its written flag carries the earlier result.
    const bool closed = this->closeFile( c, coords, written );
    return this->closeFile( e, connections, written && closed ) ? 0 : 255;
}

// Coordinates are collected in a local array and moved into the model at the end, and connections
// are cut back on failure, so a subvolume that fails leaves neither half gathered.
int32_t FilterWrite::set_geom( int32_t id, int64_t nelems, int64_t nnodes, uint64_t node_offset, uint64_t elem_offset )
{
    const FilterParam& p = *info->param;
    const int64_t n = nnodes > 0 ? nnodes : 0;
    const int64_t m = nelems > 0 ? nelems : 0;
    const uint64_t model_nodes = info->m_nnodes > 0 ? static_cast<uint64_t>( info->m_nnodes ) : 0;
    if ( n == 0 )
    {
        // Keeps one count per gathered subvolume, so that the counts still line up with
        // m_subvolume_ids. m_gathered_coords is left as it was.
        info->m_subvolume_nconnect.push_back( 0 );
        return 0;
    }

    // Coordinates in local order.
    if ( !Holds( info->m_subvolume_nodes, node_offset + n ) || !Holds( info->m_coords, 3 * model_nodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The nodes of subvolume %d are not listed or have no coordinates.\n", id );
        return 255;
    }
    FilterArray<float> coords;
    if ( !coords.allocate( 3 * n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_gathered_coords).\n" );
        return 255;
    }
    for ( int64_t l = 0; l < n; ++l )
    {
        const uint32_t g = info->m_subvolume_nodes[node_offset + l];
        if ( g >= model_nodes )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume %d lists node %u of %" PRIu64 ".\n", id, g, model_nodes );
            return 255;
        }
        // The list position l is the local number: the node at position 2 fills coords[6] to
        // coords[8], whatever its global number.
        for ( int a = 0; a < 3; ++a ) coords[3 * l + a] = info->m_coords[3 * size_t( g ) + a];
    }

    // Connections as 0-based local numbers.
    const bool structured = IsStructured( p );
    const bool three_d = p.ndim != 2;
    const int32_t per = structured ? ( three_d ? 8 : 4 ) : info->m_elemcoms;
    // The limit on per protects the two fixed arrays below, which have room for MaxElementNodes
    // entries.
    if ( per < 1 || per > MaxElementNodes || !Holds( info->m_subvolume_elems, elem_offset + m ) ||
         !Holds( info->m_nodes_trans, model_nodes ) || ( structured && ( p.dim1 < 1 || p.dim2 < 1 ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The elements of subvolume %d cannot be gathered (%d nodes per element).\n", id, per );
        return 255;
    }
    // The length to return to if an element fails, so that m_subvolume_connect keeps matching the
    // counts in m_subvolume_nconnect.
    const size_t before = info->m_subvolume_connect.size();
    ElementConnections elements( *info, false );
    int64_t global[MaxElementNodes];
    uint32_t local[MaxElementNodes];
    for ( int64_t j = 0; j < m; ++j )
    {
        const uint32_t w = info->m_subvolume_elems[elem_offset + j];
        bool known = true;
        if ( structured )
        {
            // m_elem_base holds the lowest corner 1-based; a missing entry gives -1, which the
            // test of o below turns into a failure.
            const int64_t o = Holds( info->m_elem_base, uint64_t( w ) + 1 ) ? int64_t( info->m_elem_base[w] ) - 1 : -1;
            GridCellCorners( o, p.dim1, p.dim1 * p.dim2, three_d, global );
            // Corner 6 of a cell, or corner 2 of a flat one, stands for the highest node number,
            // so this one comparison bounds the other corners too.
            known = o >= 0 && global[three_d ? 6 : 2] < info->m_nnodes;
        }
        else
        {
            int32_t count = 0;
            const uint32_t* nodes = elements.of( w, count );
            known = nodes != nullptr;
            for ( int32_t t = 0; known && t < per; ++t ) global[t] = int64_t( nodes[t] ) - 1;
        }
        for ( int32_t t = 0; known && t < per; ++t )
        {
            // m_nodes_trans gives 1-based local numbers. With n = 100 the numbers 1 .. 100 are
            // accepted and stored as 0 .. 99. A 0 would wrap in the cast below, but known is then
            // false and local is not used.
            const int32_t number = info->m_nodes_trans[global[t]];
            known = number >= 1 && number <= n;
            local[t] = static_cast<uint32_t>( number - 1 );
        }
        if ( !known )
        {
            info->m_subvolume_connect.resize( before );
            GLIM_FILTER_LOG( FilterLogger::Error, "Element %u of subvolume %d uses a node outside the subvolume.\n", w,
                             id );
            return 255;
        }
        try
        {
            info->m_subvolume_connect.insert( info->m_subvolume_connect.end(), local, local + per );
        }
        catch ( const std::bad_alloc& )
        {
            info->m_subvolume_connect.resize( before );
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_connect).\n" );
            return 255;
        }
    }
    // From here on nothing is refused. m_gathered_ncoords counts floats, not nodes: 100 nodes give
    // 300. The connection count is in node numbers, so 10 cells of 8 corners give 80.
    info->m_gathered_coords = std::move( coords );
    info->m_gathered_ncoords = 3 * n;
    info->m_subvolume_nconnect.push_back( static_cast<uint32_t>( per * m ) );
    return 0;
}

// Describes and then gathers each owned subvolume, and stops at the first failure. The node lists
// must still be those that write_geom left, because a is rebuilt from the counts alone.
int32_t FilterWrite::write_qivml_step( int32_t step )
{
    if ( !this->ready() ) return 255;
    if ( !this->subvolumeTables() ) return 255;
    FilterLogger& log = FilterLogger::instance();
    const int32_t N = info->m_nvolumes;
    uint64_t a = 0;
    for ( int32_t v = 0; v < N; ++v )
    {
        if ( !this->ownsSubvolume( v ) ) continue;
        const int64_t elems = info->m_elems_per_subvolume[v];
        const int64_t nodes = info->m_nodes_per_subvolume[v];
        log.log( FilterLogger::Information, " ||| volm_loop    : %d\n", v );
        log.log( FilterLogger::Information, " ||| subvolume_id : %" PRId64 "\n", info->m_tree_size - N + v );
        log.log( FilterLogger::Information, " |||  subvolume_elems : %" PRId64 "\n", elems );
        log.log( FilterLogger::Information, " |||  subvolume_nodes : %" PRId64 "\n", nodes );
        log.log( FilterLogger::Information, " |||  subvolume_conns : %u\n", info->m_conns_per_subvolume[v] );
        // Chosen by the input format alone, whereas write_qivml_value also asks for at least 2
        // blocks; a single-block grid therefore gets the multi description with the plain value
        // file.
        const int32_t described = info->param->input_format == FilterParam::Plot3dInput
                                      ? this->write_qivml_xmls_multi( step, v + 1, N, elems, nodes )
                                      : this->write_qivml_xmls( step, v + 1, N, elems, nodes );
        if ( described != 0 )
        {
            log.log( FilterLogger::Error, "write_qivml_xmls error.\n" );
            return 255;
        }
        if ( this->write_qivml_value( step, v + 1, N, nodes, a ) != 0 )
        {
            log.log( FilterLogger::Error, "write_qivml_value error.\n" );
            return 255;
        }
        // Advances only past owned subvolumes, as in write_geom, so that both passes find the same
        // stretch of m_subvolume_nodes.
        a += static_cast<uint64_t>( nodes );
    }
    return 0;
}

int32_t FilterWrite::write_qivml_value( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    // Swapping with an empty vector also gives the memory back, which clear() would not do, so a
    // large subvolume does not hold its room through the smaller ones.
    std::vector<float>().swap( info->m_gathered_values );
    if ( info->param->input_format == FilterParam::Plot3dInput && info->m_nblocks >= 2 )
        return this->write_value_components( step, id, nvolumes, nnodes, node_offset );
    return this->write_value_file( step, id, nvolumes, nnodes, node_offset );
}

bool FilterWrite::valueSlots( int32_t nkinds, int64_t component, int64_t& first, int64_t& count ) const
{
    if ( info->valueSlots( nkinds, component, first, count ) ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "The vector lengths of the components are not known.\n" );
    return false;
}

// Appends without clearing, so a caller that wants one subvolume's values alone must empty
// m_gathered_values first, as write_qivml_value does. No nodes is a success that adds nothing.
int32_t FilterWrite::gather_values( std::FILE* file, int32_t nkinds, int64_t component, int64_t nnodes,
                                    uint64_t node_offset )
{
    if ( !info ) return 255;
    if ( nnodes <= 0 ) return 0;
    const uint64_t model_nodes = info->m_nnodes > 0 ? static_cast<uint64_t>( info->m_nnodes ) : 0;
    int64_t first = 0;
    int64_t slots = nkinds;
    if ( !this->valueSlots( nkinds, component, first, slots ) ) return 255;
    // A model of geometry alone has no slot and gathers nothing.
    if ( nkinds < 0 || first < 0 || slots < 0 || first + slots > nkinds ||
         !Holds( info->m_values, model_nodes * static_cast<uint64_t>( nkinds ) ) ||
         !Holds( info->m_subvolume_nodes, node_offset + static_cast<uint64_t>( nnodes ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The values of %" PRId64 " nodes cannot be gathered (%d slots per node, %zu values).\n", nnodes,
                         nkinds, info->m_values.size() );
        return 255;
    }
    const uint32_t* nodes = info->m_subvolume_nodes.get() + node_offset;
    // The whole list is checked before the first value is appended, so a bad node number leaves
    // m_gathered_values unchanged and the loops below can index without tests.
    for ( int64_t j = 0; j < nnodes; ++j )
        if ( nodes[j] >= model_nodes )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The node list names node %u of %" PRIu64 ".\n", nodes[j], model_nodes );
            return 255;
        }
    std::vector<float>& gathered = info->m_gathered_values;
    try
    {
        // With the room made here the push_back calls below do not reallocate, and running out of
        // memory shows up at this one place.
        gathered.reserve( gathered.size() + static_cast<size_t>( slots * nnodes ) );
    }
    catch ( const std::bad_alloc& )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_gathered_values).\n" );
        return 255;
    }
    const float* values = info->m_values.get();
    for ( int64_t s = first; s < first + slots; ++s )
    {
        const size_t start = gathered.size();
        // m_values is ordered node by node, the result slot by slot. With nkinds 4, slots 1 .. 3
        // and nodes 5 and 7, the values are read at 21, 29, 22, 30, 23, 31.
        for ( int64_t j = 0; j < nnodes; ++j ) gathered.push_back( values[size_t( nodes[j] ) * size_t( nkinds ) + size_t( s )] );
        // Only the run just added is written; start skips what earlier slots or calls have
        // gathered.
        if ( file && !this->writeWords( file, gathered.data() + start, size_t( nnodes ), m_value_leaf ) ) return 255;
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
