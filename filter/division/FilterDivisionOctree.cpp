/*
 * Places elements into the boxes of a complete octree whose nodes lie in one array, so that
 * parents, children and leaves are found by index arithmetic alone. count_volumes settles the
 * depth and the number of leaves, create_tree_struct builds the boxes for that depth, and a
 * distribution then walks points down them to a leaf. This order matters: prepare refuses a tree
 * whose size does not fit the current n_layer. The leaves are the last m_nvolumes nodes, so a leaf
 * index less m_tree_size - m_nvolumes is the subvolume position.
 */
#include "filter/division/FilterDivisionOctree.h"

#include "filter/division/ElementConnections.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>

namespace glim
{
namespace filter
{

namespace
{

// Per child j: upper half along x, y, z.
constexpr bool UpperHalf[8][3] = { { false, false, false }, { true, false, false }, { true, true, false },
                                   { false, true, false },  { false, true, true },  { true, true, true },
                                   { true, false, true },   { false, false, true } };

// The child j for the upper-half flags x + 2y + 4z.
constexpr int ChildOfHalves[8] = { 0, 1, 3, 2, 7, 6, 4, 5 };

// At depth 8 the tree has 19173961 nodes, 16777216 of them leaves, so node indices and the
// subvolume count fit the int32_t casts below.
constexpr int64_t DeepestLayer = FilterParam::LayerLimit;

bool LayerInRange( int64_t levels )
{
    return levels >= 0 && levels <= DeepestLayer;
}

void LogLayerOutOfRange( int64_t levels )
{
    GLIM_FILTER_LOG( FilterLogger::Error, "The octree depth n_layer (%" PRId64 ") is not in 0 .. %" PRId64 ".\n",
                     levels, DeepestLayer );
}

} // end of namespace

// The sum of the powers of 8 in closed form: 2 levels give ( 2^9 - 1 ) / 7 = 73 = 1 + 8 + 64. The
// range test comes first because shifting by a negative count is undefined.
int64_t OctreeSize( int64_t levels )
{
    if ( !LayerInRange( levels ) ) return -1;
    return ( ( int64_t( 1 ) << ( 3 * ( levels + 1 ) ) ) - 1 ) / 7;
}

// A depth out of range leaves tree and tree_size alone; a failed allocation sets tree_size to 0,
// so that it does not promise nodes that are not there.
int32_t build_octree( int64_t levels, const float min[3], const float max[3], int64_t& tree_size,
                      FilterArray<TreeNode>& tree )
{
    if ( !LayerInRange( levels ) )
    {
        LogLayerOutOfRange( levels );
        return 255;
    }
    const int64_t size = OctreeSize( levels );
    if ( !tree.allocate( size ) )
    {
        tree_size = 0;
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(tree).\n" );
        return 255;
    }
    tree_size = size;
    TreeNode* nodes = tree.get();
    nodes[0].parent = -1;
    for ( int a = 0; a < 3; ++a )
    {
        nodes[0].max[a] = max[a];
        nodes[0].min[a] = min[a];
    }
    // Visiting the nodes in index order is the breadth-first order itself: no queue is needed.
    for ( int64_t c = 0; 8 * c + 1 < size; ++c )
    {
        // With 73 nodes c runs over 0 .. 8 and nodes 9 .. 72 stay leaves. A parent's box is set
        // before its turn comes, since its index is smaller than those of its children.
        TreeNode& parent = nodes[c];
        parent.child_count = 8;
        for ( int j = 0; j < 8; ++j )
        {
            const int64_t e = 8 * c + 1 + j;
            TreeNode& child = nodes[e];
            parent.children[j] = static_cast<int32_t>( e );
            child.parent = static_cast<int32_t>( c );
            // Holds for a leaf; an inner node gets its 8 when the outer loop reaches it as a
            // parent.
            child.child_count = 0;
            for ( int a = 0; a < 3; ++a )
            {
                // locate must compute the midpoint by the same expression, or rounding could send
                // a point to a box that does not hold it.
                const float mid = ( parent.min[a] + parent.max[a] ) * 0.5f;
                child.min[a] = UpperHalf[j][a] ? mid : parent.min[a];
                child.max[a] = UpperHalf[j][a] ? parent.max[a] : mid;
            }
        }
    }
    return 0;
}

// For 1000 elements and elem_ave 100 the quotients are 1000, 125 and 15, so n_layer becomes 2 and
// there are 64 subvolumes. If no depth satisfies elem_ave, n_layer keeps the value it had.
int32_t FilterDivisionOctree::count_volumes()
{
    if ( !this->ready() ) return 0;
    FilterParam& p = *info->param;
    if ( !p.n_layer_given && p.elem_ave > 0 )
        for ( int64_t levels = 0; levels <= DeepestLayer; ++levels )
            if ( info->m_nelements / ( int64_t( 1 ) << ( 3 * levels ) ) <= p.elem_ave )
            {
                p.n_layer = levels;
                break;
            }
    if ( !LayerInRange( p.n_layer ) )
    {
        LogLayerOutOfRange( p.n_layer );
        return 0;
    }
    info->m_nvolumes = int32_t( 1 ) << ( 3 * p.n_layer );
    return info->m_nvolumes;
}

int32_t FilterDivisionOctree::create_tree_struct( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    return build_octree( info->param->n_layer, min, max, info->m_tree_size, info->m_tree );
}

// Each step down uses the child numbering of the tree. From the root, a point in the upper half
// along x and z has halves 1 + 4 = 5, child 6 and node 8 * 0 + 1 + 6 = 7. With 0 levels the root
// itself is the leaf. A point outside the model box still ends in a leaf, as only midpoints are
// compared.
int64_t FilterDivisionOctree::locate( const float point[3] ) const
{
    const TreeNode* nodes = info->m_tree.get();
    int64_t b = 0;
    for ( int64_t level = 0; level < info->param->n_layer; ++level )
    {
        const TreeNode& box = nodes[b];
        int halves = 0;
        for ( int a = 0; a < 3; ++a )
            if ( point[a] > ( box.min[a] + box.max[a] ) * 0.5f ) halves |= 1 << a;
        b = 8 * b + 1 + ChildOfHalves[halves];
    }
    return b;
}

bool FilterDivisionOctree::prepare() const
{
    const int64_t levels = info->param->n_layer;
    const int64_t size = OctreeSize( levels );
    // OctreeSize gives -1 for a depth out of range, so size > 0 fails first and the shift is not
    // evaluated.
    const bool fits = size > 0 && info->m_tree_size == size && info->m_tree.size() >= static_cast<uint64_t>( size ) &&
                      info->m_nvolumes == ( int64_t( 1 ) << ( 3 * levels ) );
    if ( !fits )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The subvolume tree (%" PRId64 " nodes, %d subvolumes) does not match n_layer (%" PRId64 ").\n",
                         info->m_tree_size, info->m_nvolumes, levels );
        return false;
    }
    if ( info->m_nnodes < 0 || info->m_coords.size() / 3 < static_cast<uint64_t>( info->m_nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The coordinates do not cover the %" PRId64 " nodes of the model.\n",
                         info->m_nnodes );
        return false;
    }
    // A fresh leaf cache for this distribution; 0 marks a node not located yet.
    if ( !info->m_node_leaf.allocate( info->m_nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_node_leaf).\n" );
        return false;
    }
    return true;
}

// The checks run before anything is counted. The flat grid shares the loop with one cell along k.
int32_t FilterDivisionOctree::distributeGrid( bool three_d )
{
    if ( !this->ready() || !this->distributionArrays() || !this->prepare() ) return 255;
    int64_t cells[3];
    if ( !this->structuredCells( three_d, cells ) ) return 255;
    const int64_t first_leaf = info->m_tree_size - info->m_nvolumes;
    const int64_t d1 = info->param->dim1;
    const int64_t s = info->param->dim1 * info->param->dim2;
    int64_t e = 0;
    for ( int64_t k = 0; k < cells[2]; ++k )
        for ( int64_t j = 0; j < cells[1]; ++j )
            for ( int64_t i = 0; i < cells[0]; ++i, ++e )
            {
                // The cell's lowest corner as a 0-based node number: with dim1 4 and dim2 3, cell
                // ( 1, 1, 1 ) starts at node 1 + 4 + 12 = 17, and m_elem_base keeps it 1-based as
                // 18.
                const int64_t o = i + j * d1 + k * s;
                const int64_t leaf = this->locate( &info->m_coords[3 * o] );
                // Stored without looking first, because no two cells share a lowest corner.
                info->m_node_leaf[o] = static_cast<int32_t>( leaf );
                info->m_subvolume_num[e] = static_cast<uint32_t>( leaf );
                ++info->m_elems_per_subvolume[leaf - first_leaf];
                info->m_elem_base[e] = static_cast<uint32_t>( o + 1 );
            }
    return this->buildElementLists( first_leaf );
}

int32_t FilterDivisionOctree::distribution_structure_3d()
{
    return this->distributeGrid( true );
}

int32_t FilterDivisionOctree::distribution_structure_2d()
{
    return this->distributeGrid( false );
}

int32_t FilterDivisionOctree::distribution_unstructure()
{
    if ( !this->ready() || !this->distributionArrays() || !this->prepare() ) return 255;
    const int64_t first_leaf = info->m_tree_size - info->m_nvolumes;
    ElementConnections elements( *info, info->param->mult_element_type != 0 );
    if ( !elements.valid() ) return 255;
    for ( int64_t e = 0; e < info->m_nelements; ++e )
    {
        int32_t count = 0;
        const uint32_t* nodes = elements.of( e, count );
        if ( !nodes || count < 1 ) return 255;
        // Connections hold 1-based node numbers.
        const int64_t f = int64_t( nodes[0] ) - 1;
        int64_t leaf = info->m_node_leaf[f];
        // Elements often share their first node, so the cache saves repeated walks down the tree.
        // With 0 levels the leaf is node 0, which reads as not located; it is then located again
        // with the same result.
        if ( leaf == 0 )
        {
            leaf = this->locate( &info->m_coords[3 * f] );
            info->m_node_leaf[f] = static_cast<int32_t>( leaf );
        }
        info->m_subvolume_num[e] = static_cast<uint32_t>( leaf );
        ++info->m_elems_per_subvolume[leaf - first_leaf];
    }
    return this->buildElementLists( first_leaf );
}

} // end of namespace filter
} // end of namespace glim
