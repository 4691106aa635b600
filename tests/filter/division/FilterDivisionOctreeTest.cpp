/*
 * Checks the octree division from the tree sizes and node layout, through the walk of a single
 * point, to the spread of a whole model over the leaves. The tests set a depth in n_layer, let
 * count_volumes turn it into a subvolume count, build the tree over a box and compare the arrays
 * that the distribution leaves in the shared GlimFilterInfo. Leaves are named by tree index, 1 to
 * 8 at depth 1, while the element lists count them from 0. The boxes have midpoints that float
 * holds exactly, so plain equality is enough for the comparisons.
 */
#include "filter/division/FilterDivisionOctree.h"

#include "tests/filter/division/DivisionModels.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace
{

using glim::filter::build_octree;
using glim::filter::FilterArray;
using glim::filter::FilterDivisionOctree;
using glim::filter::GlimFilterInfo;
using glim::filter::OctreeSize;
using glim::filter::TreeNode;

// Sets the octree type on the model of each test. Tests that loop over cases replace info with
// NewInfo(), which goes back to type 1; they still exercise the octree because they construct
// FilterDivisionOctree directly instead of asking the factory.
class FilterDivisionOctreeTest : public DivisionFixture
{
protected:
    void SetUp() override
    {
        DivisionFixture::SetUp();
        info->param->division_type = 8;
    }

    // Writes to the current info, so a test that replaces the model must call it afterwards.
    // Marking the depth as given keeps count_volumes from deriving another one from the element
    // average.
    void layers( int64_t n_layer )
    {
        info->param->n_layer = n_layer;
        info->param->n_layer_given = 1;
    }
};

// The sum equals (8^(L+1) - 1) / 7, for example (512 - 1) / 7 = 73 for L = 2. Depths outside 0 to
// 8 have no size and give -1.
TEST_F( FilterDivisionOctreeTest, TreeSizesForEveryDepth )
{
    // 1 + 8 + ... + 8^L, summed by hand.
    const int64_t sizes[] = { 1, 9, 73, 585, 4681, 37449, 299593, 2396745, 19173961 };
    for ( int64_t levels = 0; levels <= 8; ++levels ) EXPECT_EQ( OctreeSize( levels ), sizes[levels] ) << levels;
    EXPECT_EQ( OctreeSize( -1 ), -1 );
    EXPECT_EQ( OctreeSize( 9 ), -1 );
}

// The child order is not a plain bit pattern of the axes. The lower z layer runs round (0,0),
// (1,0), (1,1), (0,1) and the upper layer runs back the other way, so child 4 lies above child 3
// and child 7 above child 0.
TEST_F( FilterDivisionOctreeTest, ChildrenSplitTheBoxInTheFixedOrder )
{
    const float min[3] = { 0, 0, 0 };
    const float max[3] = { 2, 2, 2 };
    int64_t size = 0;
    FilterArray<TreeNode> tree;
    ASSERT_EQ( build_octree( 1, min, max, size, tree ), 0 );
    ASSERT_EQ( size, 9 );
    ASSERT_EQ( tree.size(), 9u );
    EXPECT_EQ( tree[0].parent, -1 );
    EXPECT_EQ( tree[0].child_count, 8 );
    // Child j: lower corner per axis (the upper one is 1 more).
    const float corners[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                                  { 0, 1, 1 }, { 1, 1, 1 }, { 1, 0, 1 }, { 0, 0, 1 } };
    for ( int j = 0; j < 8; ++j )
    {
        const TreeNode& child = tree[1 + j];
        EXPECT_EQ( tree[0].children[j], 1 + j );
        EXPECT_EQ( child.parent, 0 );
        EXPECT_EQ( child.child_count, 0 );
        for ( int a = 0; a < 3; ++a )
        {
            EXPECT_EQ( child.min[a], corners[j][a] ) << "child " << j << " axis " << a;
            EXPECT_EQ( child.max[a], corners[j][a] + 1 ) << "child " << j << " axis " << a;
        }
    }
}

TEST_F( FilterDivisionOctreeTest, DeeperTreesAreBreadthFirstAndTheirLeavesTileTheBox )
{
    for ( int64_t levels : { 2, 3, 4 } )
    {
        // A side of 2^levels makes the leaves unit cubes after that many halvings.
        const float side = static_cast<float>( 1 << levels );
        const float min[3] = { 0, 0, 0 };
        const float max[3] = { side, side, side };
        int64_t size = 0;
        FilterArray<TreeNode> tree;
        ASSERT_EQ( build_octree( levels, min, max, size, tree ), 0 );
        // Only the nodes of this depth are allocated.
        ASSERT_EQ( tree.size(), static_cast<size_t>( OctreeSize( levels ) ) );
        // The leaves are the last 8^levels entries: with 2 levels 73 - 64 = 9, so nodes 0 to 8 are
        // inner nodes and 9 to 72 are leaves.
        const int64_t first_leaf = size - ( int64_t( 1 ) << ( 3 * levels ) );
        std::set<std::tuple<float, float, float>> cubes;
        for ( int64_t k = 1; k < size; ++k )
        {
            // Breadth-first numbering makes parent and slot computable: node 10 has parent (10 -
            // 1) / 8 = 1 and sits in its slot 9 % 8 = 1.
            EXPECT_EQ( tree[k].parent, ( k - 1 ) / 8 );
            EXPECT_EQ( tree[tree[k].parent].children[( k - 1 ) % 8], k );
            EXPECT_EQ( tree[k].child_count, k < first_leaf ? 8 : 0 );
            if ( k < first_leaf ) continue;
            for ( int a = 0; a < 3; ++a ) EXPECT_EQ( tree[k].max[a] - tree[k].min[a], 1.0f );
            // The set drops duplicates, so a final size of 8^levels proves that no two leaves
            // start at the same corner.
            cubes.insert( { tree[k].min[0], tree[k].min[1], tree[k].min[2] } );
        }
        // Every unit cube of the box is one leaf.
        EXPECT_EQ( static_cast<int64_t>( cubes.size() ), int64_t( 1 ) << ( 3 * levels ) ) << levels;
    }
}

TEST_F( FilterDivisionOctreeTest, APointGoesToTheChildOfItsHalvesAndAMidpointToTheLowerHalf )
{
    layers( 1 );
    FilterDivisionOctree division( info.get() );
    ASSERT_EQ( division.count_volumes(), 8 );
    const float min[3] = { 0, 0, 0 };
    const float max[3] = { 2, 2, 2 };
    ASSERT_EQ( division.create_tree_struct( min, max ), 0 );
    // A coordinate goes to the upper half only when it is greater than the midpoint: (1, 1, 1)
    // reaches leaf 1, but raising z to 1.0001 reaches leaf 8. The point (-5, 7, -5) is low, high,
    // low, which is child 3 and so tree index 4.
    struct Case
    {
        Point point;
        int64_t leaf;
    } cases[] = {
        { { 0.5f, 1.5f, 0.5f }, 4 }, { { 1, 1, 1 }, 1 },         { { 1.5f, 0.5f, 0.5f }, 2 },
        { { 1.5f, 1.5f, 0.5f }, 3 }, { { 0.5f, 1.5f, 1.5f }, 5 }, { { 1.5f, 1.5f, 1.5f }, 6 },
        { { 1.5f, 0.5f, 1.5f }, 7 }, { { 0.5f, 0.5f, 1.5f }, 8 }, { { 1.0f, 1.0f, 1.0001f }, 8 },
        // Outside the box: the same comparisons.
        { { -5, 7, -5 }, 4 },        { { 9, 9, 9 }, 6 },
    };
    for ( const Case& c : cases )
        EXPECT_EQ( division.locate( c.point.data() ), c.leaf ) << c.point[0] << "," << c.point[1] << "," << c.point[2];
}

// The chosen depth is the smallest at which the elements per leaf no longer exceed elem_ave. A
// given depth or an average of 0 keeps n_layer, and so do 2^40 elements with an average of 1,
// since depth 8 still leaves 65536 per leaf.
TEST_F( FilterDivisionOctreeTest, TheDepthFollowsTheAverageOnlyWhenNotGiven )
{
    struct Case
    {
        int64_t elements, elem_ave, n_layer;
        bool given;
        int64_t layers_after;
    } cases[] = {
        { 100000, 1000, 0, false, 3 }, // 100000 / 64 = 1562 > 1000, 100000 / 512 = 195
        { 100000, 1000, 0, true, 0 },  { 100000, 1000, 2, true, 2 },   { 100000, 0, 5, false, 5 },
        { 999, 1000, 4, false, 0 },    { 1000, 1000, 4, false, 0 },    { 1001, 1000, 4, false, 1 },
        // No depth up to 8 reaches the average: n_layer stays.
        { int64_t( 1 ) << 40, 1, 2, false, 2 },
    };
    for ( const Case& c : cases )
    {
        // count_volumes writes the depth and the count back into the model, so each case needs a
        // fresh one.
        info = NewInfo();
        info->m_nelements = c.elements;
        info->param->elem_ave = c.elem_ave;
        info->param->n_layer = c.n_layer;
        info->param->n_layer_given = c.given;
        FilterDivisionOctree division( info.get() );
        EXPECT_EQ( division.count_volumes(), int32_t( 1 ) << ( 3 * c.layers_after ) ) << c.elements;
        EXPECT_EQ( info->param->n_layer, c.layers_after ) << c.elements;
        EXPECT_EQ( info->m_nvolumes, int32_t( 1 ) << ( 3 * c.layers_after ) );
    }
}

TEST_F( FilterDivisionOctreeTest, ADepthOutsideZeroToEightFails )
{
    const float box[3] = { 0, 0, 0 };
    for ( int64_t n_layer : { -1, 9, 64 } )
    {
        layers( n_layer );
        // The 5 stands for an earlier count: a refused depth returns 0 but must leave it
        // untouched.
        info->m_nvolumes = 5;
        FilterDivisionOctree division( info.get() );
        EXPECT_EQ( division.count_volumes(), 0 ) << n_layer;
        EXPECT_EQ( info->m_nvolumes, 5 );
        EXPECT_EQ( division.create_tree_struct( box, box ), 255 ) << n_layer;
        EXPECT_EQ( info->m_tree_size, 0 );
    }
    EXPECT_NE( this->errorLog().find( "The octree depth n_layer (-1) is not in 0 .. 8.\n" ), std::string::npos );
}

// m_subvolume_num holds tree indices while the lists follow leaf order, so element 3 with first
// node (0,2,2) gets number 5 and stands in list 4.
TEST_F( FilterDivisionOctreeTest, ElementsGoToTheLeafOfTheirFirstNode )
{
    struct Case
    {
        int64_t n_layer;
        Point max;
        std::vector<uint32_t> subvolume_num;
        std::vector<std::vector<uint32_t>> lists;
    } cases[] = {
        // Depth 0: the root is the only leaf.
        { 0, { 2, 2, 2 }, { 0, 0, 0, 0, 0 }, { { 0, 1, 2, 3, 4 } } },
        // First nodes (1,0,0), (1,0,0), (2,0,0), (0,2,2), (2,2,0) around the midpoint (1,1,1).
        { 1, { 2, 2, 2 }, { 1, 1, 2, 5, 3 }, { { 0, 1 }, { 2 }, { 4 }, {}, { 3 }, {}, {}, {} } },
        // Midpoint (2,2,2): every first node is in the lower octant.
        { 1, { 4, 4, 4 }, { 1, 1, 1, 1, 1 }, { { 0, 1, 2, 3, 4 }, {}, {}, {}, {}, {}, {}, {} } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        TetrahedraModel( *info );
        layers( c.n_layer );
        FilterDivisionOctree division( info.get() );
        ASSERT_EQ( Divide( division, { 0, 0, 0 }, c.max ), 0 ) << c.n_layer;
        EXPECT_EQ( Entries( info->m_subvolume_num ), c.subvolume_num ) << c.n_layer;
        EXPECT_EQ( ElementLists( *info ), c.lists ) << c.n_layer;
    }
    // The cache remembers the leaf of each first node located (tree index; 0 not located).
    EXPECT_EQ( Entries( info->m_node_leaf ), ( std::vector<int32_t>{ 0, 1, 0, 0, 0, 1, 1, 1 } ) );
}

TEST_F( FilterDivisionOctreeTest, ElementsOfSeveralTypesAreWalkedByTheirOwnNodeCounts )
{
    TetrahedraModel( *info );
    // A triangle, a tetrahedron, a quadrilateral: first nodes 6, 7 and 8 (1-based).
    SetElements( *info, 0, { 6, 1, 2, 7, 2, 3, 4, 8, 2, 3, 4 } );
    // SetElements leaves the element count at 0 when per is 0, so it is set here. The types have
    // 3, 4 and 4 nodes, which puts the first nodes at entries 0, 3 and 7; a fixed step of 4 would
    // start element 1 at entry 4, which is node 2.
    info->m_nelements = 3;
    Assign( info->m_elem_types, std::vector<int8_t>{ 2, 4, 3 } );
    info->m_nodes_per_type = glim::filter::UcdNodesPerType;
    info->param->mult_element_type = 1;
    layers( 1 );
    FilterDivisionOctree division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    EXPECT_EQ( Entries( info->m_subvolume_num ), ( std::vector<uint32_t>{ 2, 3, 5 } ) );
}

// The box is deliberately not the extent of the grid: its upper corner only places the midpoint.
// With 1.5 the midpoint 0.75 separates corners 0 and 1, so the eight cells spread over all eight
// leaves.
TEST_F( FilterDivisionOctreeTest, GridCellsGoToTheLeafOfTheirLowestCorner )
{
    struct Case
    {
        int64_t d3;
        float scale;
        Point max;
        std::vector<uint32_t> subvolume_num;
        std::vector<uint32_t> elem_base;
    } cases[] = {
        // Corners (i, j, k) in {0, 1} around the midpoint 0.75.
        { 3, 1.0f, { 1.5f, 1.5f, 1.5f }, { 1, 2, 4, 3, 8, 7, 5, 6 }, { 1, 2, 4, 5, 10, 11, 13, 14 } },
        // Midpoint 1: corners at 1 stay in the lower halves.
        { 3, 1.0f, { 2, 2, 2 }, { 1, 1, 1, 1, 1, 1, 1, 1 }, { 1, 2, 4, 5, 10, 11, 13, 14 } },
        // Flat grid, z = 0 at the midpoint.
        { 1, 1.0f, { 1.5f, 1.5f, 0 }, { 1, 2, 4, 3 }, { 1, 2, 4, 5 } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        SetGrid( *info, 3, 3, c.d3, c.scale );
        layers( 1 );
        FilterDivisionOctree division( info.get() );
        ASSERT_EQ( Divide( division, { 0, 0, 0 }, c.max ), 0 ) << c.d3 << " " << c.max[0];
        EXPECT_EQ( Entries( info->m_subvolume_num ), c.subvolume_num ) << c.d3 << " " << c.max[0];
        EXPECT_EQ( Entries( info->m_elem_base ), c.elem_base ) << c.d3 << " " << c.max[0];
    }
}

TEST_F( FilterDivisionOctreeTest, ATreeThatDoesNotMatchTheDepthOrAFirstNodeOutsideTheModelFails )
{
    TetrahedraModel( *info );
    layers( 1 );
    FilterDivisionOctree division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    // Only the parameter changes; the tree still has the 9 nodes of depth 1, while depth 2 needs
    // 73.
    layers( 2 );
    EXPECT_EQ( division.distribution_unstructure(), 255 );
    EXPECT_NE( this->errorLog().find( "The subvolume tree (9 nodes, 8 subvolumes) does not match n_layer (2).\n" ),
               std::string::npos );

    layers( 1 );
    info->m_connections[8] = 9; // element 2 starts at a node the model does not have
    // The first distribution left its counts here, so they are zeroed to give the next run the
    // state of a fresh allocation.
    std::fill( info->m_elems_per_subvolume.get(), info->m_elems_per_subvolume.get() + 8, 0u );
    EXPECT_EQ( division.distribution_unstructure(), 255 );
    EXPECT_NE( this->errorLog().find( "Element 2 names node 9, outside 1 .. 8.\n" ), std::string::npos );
}

} // end of namespace
