/*
 * Checks the plain division, which deals elements to subvolumes in index order without looking at
 * coordinates, and the factory that chooses between it and the octree. Most tests go through
 * Divide, which counts the subvolumes, builds a root with one leaf per subvolume and then
 * distributes either listed elements or grid cells. Results and failures are read from the shared
 * GlimFilterInfo, the return value (255 for a failure) and the error log. A model with too few
 * elements is different: it ends the process, so it needs a death test.
 */
#include "filter/division/FilterDivision.h"

#include "filter/division/FilterDivisionOctree.h"
#include "tests/filter/division/DivisionModels.h"

#include <cstdio>

namespace
{

using glim::filter::create_division;
using glim::filter::FilterDivision;
using glim::filter::FilterDivisionOctree;
using glim::filter::GlimFilterInfo;

using FilterDivisionTest = DivisionFixture;

TEST_F( FilterDivisionTest, TheFactoryChoosesTheOctreeForType8Only )
{
    // The factory returns a temporary owner that lives until the comparison is done, so the raw
    // pointer given to the cast is still valid there.
    for ( int32_t type : { -1, 0, 1, 2, 7, 9 } )
        EXPECT_EQ( dynamic_cast<FilterDivisionOctree*>( create_division( type, info.get() ).get() ), nullptr ) << type;
    auto octree = create_division( 8, info.get() );
    EXPECT_NE( dynamic_cast<FilterDivisionOctree*>( octree.get() ), nullptr );
    EXPECT_EQ( octree->info, info.get() );
}

// The run length is elements / subvolumes rounded down, and the last subvolume also takes the
// remainder: 10 elements over 3 give 3, 3 and 3 + 1 = 4. An n_division below 1 counts as 1. The
// numbers start at 1 because they are tree indices and the root is 0.
TEST_F( FilterDivisionTest, ElementsAreDealtInRunsWithTheRestToTheLast )
{
    struct Case
    {
        int64_t elements;
        int32_t n_division;
        int32_t subvolumes;
        std::vector<uint32_t> subvolume_num;
        std::vector<std::vector<uint32_t>> lists;
    } cases[] = {
        { 10, 3, 3, { 1, 1, 1, 2, 2, 2, 3, 3, 3, 3 }, { { 0, 1, 2 }, { 3, 4, 5 }, { 6, 7, 8, 9 } } },
        { 7, 7, 7, { 1, 2, 3, 4, 5, 6, 7 }, { { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 5 }, { 6 } } },
        { 5, 2, 2, { 1, 1, 2, 2, 2 }, { { 0, 1 }, { 2, 3, 4 } } },
        { 4, 0, 1, { 1, 1, 1, 1 }, { { 0, 1, 2, 3 } } },
        { 4, -3, 1, { 1, 1, 1, 1 }, { { 0, 1, 2, 3 } } },
        { 3, 1, 1, { 1, 1, 1 }, { { 0, 1, 2 } } },
        // No element: the too-small check never runs.
        { 0, 3, 3, {}, { {}, {}, {} } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        info->param->n_division = c.n_division;
        info->m_nelements = c.elements;
        FilterDivision division( info.get() );
        ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 1, 1, 1 } ), 0 ) << c.elements << "/" << c.n_division;
        EXPECT_EQ( info->m_nvolumes, c.subvolumes );
        // One entry more than the subvolumes, for the root.
        EXPECT_EQ( info->m_tree_size, c.subvolumes + 1 );
        EXPECT_EQ( Entries( info->m_subvolume_num ), c.subvolume_num ) << c.elements << "/" << c.n_division;
        EXPECT_EQ( ElementLists( *info ), c.lists ) << c.elements << "/" << c.n_division;
        std::vector<uint32_t> counts;
        for ( const auto& list : c.lists ) counts.push_back( static_cast<uint32_t>( list.size() ) );
        EXPECT_EQ( Entries( info->m_elems_per_subvolume ), counts );
    }
}

TEST_F( FilterDivisionTest, TheTreeHoldsTheModelBoxAtTheRootAndOneLeafPerSubvolume )
{
    info->param->n_division = 3;
    FilterDivision division( info.get() );
    const float min[3] = { -1.5f, 0.0f, 2.0f };
    const float max[3] = { 4.0f, 5.0f, 6.5f };
    // count_volumes has not been called here; building the tree sets m_nvolumes from n_division by
    // itself.
    ASSERT_EQ( division.create_tree_struct( min, max ), 0 );
    EXPECT_EQ( info->m_nvolumes, 3 );
    ASSERT_EQ( info->m_tree_size, 4 );
    ASSERT_EQ( info->m_tree.size(), 4u );
    const auto& root = info->m_tree[0];
    EXPECT_EQ( root.parent, -1 );
    // The root reports no children although the leaves name it as their parent, so this flat tree
    // cannot be walked downwards through child_count as an octree can.
    EXPECT_EQ( root.child_count, 0 );
    for ( int a = 0; a < 3; ++a )
    {
        EXPECT_EQ( root.min[a], min[a] );
        EXPECT_EQ( root.max[a], max[a] );
    }
    for ( int leaf = 1; leaf < 4; ++leaf )
    {
        EXPECT_EQ( info->m_tree[leaf].parent, 0 );
        // Building the tree gives no box to the leaves; at this point no element has been assigned
        // to them.
        EXPECT_EQ( info->m_tree[leaf].max[0], 0.0f );
    }
}

// Cell (i, j, k) has the index i + j (d1 - 1) + k (d1 - 1)(d2 - 1) and the 1-based corner node 1 +
// i + j d1 + k d1 d2. In the 3 x 2 x 3 grid cell (1,0,1) is e = 1 + 2 = 3 with corner 1 + 1 + 6 =
// 8.
TEST_F( FilterDivisionTest, GridCellsAreNumberedIFirstWithTheirLowestCorner )
{
    struct Case
    {
        int64_t d1, d2, d3;
        int32_t n_division;
        std::vector<uint32_t> elem_base;
        std::vector<uint32_t> subvolume_num;
    } cases[] = {
        // 3 x 3 x 2: cell (1,1,0) is e = 3 with corner node 5.
        { 3, 3, 2, 1, { 1, 2, 4, 5 }, { 1, 1, 1, 1 } },
        { 3, 3, 2, 2, { 1, 2, 4, 5 }, { 1, 1, 2, 2 } },
        // 3 x 2 x 3: cells (0,0,0), (1,0,0), (0,0,1), (1,0,1).
        { 3, 2, 3, 1, { 1, 2, 7, 8 }, { 1, 1, 1, 1 } },
        // 2-D, 4 x 2: three cells with corners 1, 2, 3.
        { 4, 2, 1, 3, { 1, 2, 3 }, { 1, 2, 3 } },
        // 2-D, 3 x 3.
        { 3, 3, 1, 1, { 1, 2, 4, 5 }, { 1, 1, 1, 1 } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        info->param->n_division = c.n_division;
        SetGrid( *info, c.d1, c.d2, c.d3 );
        FilterDivision division( info.get() );
        ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 1, 1, 1 } ), 0 ) << c.d1 << "x" << c.d2 << "x" << c.d3;
        EXPECT_EQ( Entries( info->m_elem_base ), c.elem_base ) << c.d1 << "x" << c.d2 << "x" << c.d3;
        EXPECT_EQ( Entries( info->m_subvolume_num ), c.subvolume_num ) << c.d1 << "x" << c.d2 << "x" << c.d3;
    }
}

// The cell count from the dimensions must equal m_nelements: 4 x 3 x 2 nodes make 3 * 2 * 1 = 6
// cells against 4 elements. Dimensions of 2^40 have a product beyond 64 bits, which must be
// refused and not wrapped round.
TEST_F( FilterDivisionTest, AGridThatDoesNotMatchTheModelFailsWithARecord )
{
    struct Case
    {
        const char* what;
        int64_t d1, d2, d3, ndim;
        int64_t elements;
    } cases[] = {
        { "more cells than elements", 4, 3, 2, 3, 4 },
        { "fewer cells than elements", 3, 3, 2, 3, 5 },
        { "a negative dimension", -3, 3, 2, 3, 4 },
        { "dimensions whose product overflows", int64_t( 1 ) << 40, int64_t( 1 ) << 40, 2, 3, 4 },
        { "2-D grid of the wrong size", 3, 2, 1, 2, 3 },
    };
    for ( const Case& c : cases )
    {
        for ( int32_t type : { 1, 8 } )
        {
            info = NewInfo();
            // Builds a valid grid first, so that the coordinates exist and only the dimensions and
            // the element count below contradict each other.
            SetGrid( *info, 3, 3, 2 );
            info->param->n_division = 1;
            info->param->dim1 = c.d1;
            info->param->dim2 = c.d2;
            info->param->dim3 = c.d3;
            info->param->ndim = c.ndim;
            info->m_nelements = c.elements;
            // The corner array is sized to the claimed element count, which leaves the grid
            // dimensions as the mismatch under test.
            ASSERT_TRUE( info->m_elem_base.allocate( c.elements ) );
            auto division = create_division( type, info.get() );
            EXPECT_EQ( Divide( *division, { 0, 0, 0 }, { 2, 2, 1 } ), 255 ) << c.what << ", type " << type;
        }
        EXPECT_NE( this->errorLog().find( "does not match the model" ), std::string::npos ) << c.what;
    }
}

TEST_F( FilterDivisionTest, ArraysThatDoNotFitTheModelFailInsteadOfOverrunning )
{
    info->param->n_division = 2;
    info->m_nelements = 6;
    FilterDivision division( info.get() );
    info->m_nvolumes = division.count_volumes();
    ASSERT_TRUE( info->m_subvolume_num.allocate( 5 ) );
    ASSERT_TRUE( info->m_elems_per_subvolume.allocate( 2 ) );
    EXPECT_EQ( division.distribution_unstructure(), 255 );
    // The first array gets its full size back before the second is made too short, so each check
    // is reached on its own.
    ASSERT_TRUE( info->m_subvolume_num.allocate( 6 ) );
    ASSERT_TRUE( info->m_elems_per_subvolume.allocate( 1 ) );
    EXPECT_EQ( division.distribution_unstructure(), 255 );
    EXPECT_NE( this->errorLog().find( "The division's arrays do not fit the model (6 elements, 2 subvolumes).\n" ),
               std::string::npos );
}

TEST_F( FilterDivisionTest, WithoutAModelEveryOperationFails )
{
    FilterDivision division( nullptr );
    const float box[3] = { 0, 0, 0 };
    // This method returns a count and not a status, so its failure value is 0 where the others
    // give 255.
    EXPECT_EQ( division.count_volumes(), 0 );
    EXPECT_EQ( division.create_tree_struct( box, box ), 255 );
    EXPECT_EQ( division.distribution_unstructure(), 255 );
    EXPECT_EQ( division.distribution_structure_2d(), 255 );
    EXPECT_EQ( division.distribution_structure_3d(), 255 );
}

using FilterDivisionDeathTest = FilterDivisionTest;

TEST_F( FilterDivisionDeathTest, AModelWithFewerElementsThanSubvolumesEndsTheProcessWithStatusOne )
{
    // EXPECT_EXIT matches only what the child writes to stderr. The message goes to stdout, so the
    // child redirects that to a file which the parent reads afterwards.
    const std::string out = this->path( "stdout" );
    info->param->n_division = 7;
    info->m_nelements = 6;
    // The statement runs in a child process. Status 3 means the redirection failed and 0 means
    // Divide returned, so status 1 can only come from the check for 6 elements against 7
    // subvolumes.
    EXPECT_EXIT(
        {
            if ( !std::freopen( out.c_str(), "w", stdout ) ) std::_Exit( 3 );
            FilterDivision division( info.get() );
            Divide( division, { 0, 0, 0 }, { 1, 1, 1 } );
            std::_Exit( 0 );
        },
        ::testing::ExitedWithCode( 1 ), "" );
    EXPECT_EQ( ReadFile( out ), "[ERROR] too small model.[m_nelements=6,m_nvolumes=7]\n" );
    // The filter logs get nothing.
    EXPECT_EQ( this->errorLog(), "" );
}

} // end of namespace
