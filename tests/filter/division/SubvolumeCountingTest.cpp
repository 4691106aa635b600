/*
 * Checks how connections are renumbered, how elements are gathered into subvolumes with their own
 * node lists, and how grid coordinates and component tables are filled in. The cases work on the
 * fixture's info object: they fill its arrays by hand or with a model helper, call the function
 * and read the arrays back. A division has to run before count_subvolumes, which consumes the
 * lists the division leaves in info. Connections count nodes from 1, while the subvolume node
 * lists count them from 0. Failures return 255, and several are also matched against the error
 * log.
 */
#include "filter/division/SubvolumeCounting.h"

#include "filter/division/FilterDivisionOctree.h"
#include "tests/filter/division/DivisionModels.h"

#include <string>

namespace
{

using glim::filter::connect_osrt;
using glim::filter::count_in_elements;
using glim::filter::count_in_subvolume;
using glim::filter::count_subvolumes;
using glim::filter::FilterDivision;
using glim::filter::FilterDivisionOctree;
using glim::filter::GlimFilterInfo;
using glim::filter::read_struct_grid;
using glim::filter::realloc_work;
using glim::filter::set_element_in_node;
using glim::filter::set_etc;
using glim::filter::set_node_in_subvolume;
using glim::filter::SubvolumeCount;

class SubvolumeCountingTest : public DivisionFixture
{
protected:

    // The nodes of every subvolume, one list per subvolume, from the counts and the concatenated list.
    std::vector<std::vector<uint32_t>> subvolumeNodes() const
    {
        std::vector<std::vector<uint32_t>> out;
        // The counts carry no offsets, so a running sum finds where each list starts. With counts
        // 5 and 7 the lists begin at entries 0 and 5; an empty subvolume gives an empty list and
        // leaves the sum as it is.
        size_t a = 0;
        for ( int32_t i = 0; i < info->m_nvolumes; ++i )
        {
            out.push_back( Entries( info->m_subvolume_nodes, a, info->m_nodes_per_subvolume[i] ) );
            a += info->m_nodes_per_subvolume[i];
        }
        return out;
    }

};

TEST_F( SubvolumeCountingTest, NodeIdsAreReplacedByThePositionOfTheFirstNodeWithTheId )
{
    struct Case
    {
        // Ids by node position. They may be unsorted, far apart or repeated.
        std::vector<int32_t> ids;
        std::vector<uint32_t> connections;
        // Expected connections as positions counted from 1: with the ids 10, 20, 30 the connection
        // 20 becomes 2.
        std::vector<uint32_t> renumbered;
    } cases[] = {
        { { 10, 20, 30 }, { 20, 30, 10 }, { 2, 3, 1 } },
        // A repeated id names its first node.
        { { 10, 20, 10, 20 }, { 10, 20, 20, 10 }, { 1, 2, 2, 1 } },
        { { 7, 1000000, 3, 2147483647 }, { 2147483647, 3, 1000000, 7 }, { 4, 3, 2, 1 } },
        { { 10, 20, 30 }, {}, {} },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        info->m_nnodes = static_cast<int64_t>( c.ids.size() );
        Assign( info->m_ids, c.ids );
        // One node per element, so that a connection list of any length, even the empty one, forms
        // whole elements.
        SetElements( *info, 1, c.connections );
        ASSERT_EQ( connect_osrt( info.get() ), 0 );
        EXPECT_EQ( Entries( info->m_connections ), c.renumbered );
    }
}

TEST_F( SubvolumeCountingTest, AConnectionToNoNodeOrANonPositiveIdFailsAndKeepsTheConnections )
{
    struct Case
    {
        std::vector<int32_t> ids;
        std::vector<uint32_t> connections;
        const char* record;
    } cases[] = {
        { { 10, 20, 30 }, { 20, 40, 10 }, "Connection 2 names the node id 40, which no node has.\n" },
        { { 10, 20, 30 }, { 20, 0, 10 }, "Connection 2 names the node id 0, which is not positive.\n" },
        // A negative id stored in the unsigned list.
        { { 10, 20, 30 }, { 20, 30, static_cast<uint32_t>( -10 ) },
          "Connection 3 names the node id -10, which is not positive.\n" },
        { { 10, 0, 30 }, { 10 }, "Node 2 has the id 0; node ids must be positive.\n" },
        { { 10, -20, 30 }, { 10 }, "Node 2 has the id -20; node ids must be positive.\n" },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        info->m_nnodes = static_cast<int64_t>( c.ids.size() );
        Assign( info->m_ids, c.ids );
        SetElements( *info, 1, c.connections );
        EXPECT_EQ( connect_osrt( info.get() ), 255 ) << c.record;
        // The whole list must be as it was, although in the first case connection 1 (id 20) could
        // have been resolved. A partly converted list would mix positions with ids, and nothing
        // could tell them apart afterwards.
        EXPECT_EQ( Entries( info->m_connections ), c.connections );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << c.record;
    }
    // Fewer ids than nodes.
    info = NewInfo();
    // Four nodes but three ids: the call is refused although the one connection names an id that
    // exists.
    info->m_nnodes = 4;
    Assign( info->m_ids, std::vector<int32_t>{ 1, 2, 3 } );
    SetElements( *info, 1, { 1 } );
    EXPECT_EQ( connect_osrt( info.get() ), 255 );
    EXPECT_EQ( connect_osrt( nullptr ), 255 );
}

TEST_F( SubvolumeCountingTest, AHexahedronCellListsItsEightCorners )
{
    info->param->n_division = 1;
    SetGrid( *info, 2, 2, 2 );
    FilterDivision division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 1, 1, 1 } ), 0 );
    // count_in_subvolume writes element indices into this array, so a direct call needs room for
    // the one cell first. The cases that go through count_subvolumes do without this step.
    ASSERT_TRUE( info->m_subvolume_elems.allocate( 1 ) );
    SubvolumeCount count;
    // The subvolume number counts from 1. The 0 after count is the entry of the shared node list
    // at which this subvolume's nodes start.
    ASSERT_EQ( count_in_subvolume( 1, count, 0, 0, false, info.get() ), 0 );
    EXPECT_EQ( count.elements, 1 );
    EXPECT_EQ( count.nodes, 8 );
    EXPECT_EQ( count.connections, 8 );
    EXPECT_EQ( Entries( info->m_subvolume_nodes ), ( std::vector<uint32_t>{ 0, 1, 2, 3, 4, 5, 6, 7 } ) );
    EXPECT_EQ( Entries( info->m_subvolume_trans ), ( std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7, 8 } ) );
    EXPECT_EQ( info->m_subvolume_nodes_size, 8 );
    EXPECT_EQ( Entries( info->m_subvolume_elems ), std::vector<uint32_t>{ 0 } );
    // The flags are back at 0 after the count, so that a subvolume counted next can list the nodes
    // it shares with this one.
    EXPECT_EQ( Entries( info->m_nodeflag ), std::vector<int8_t>( 8, 0 ) );
}

// One division of the five tetrahedra with the arrays count_subvolumes must produce. The lists
// follow subvolume order, so an empty octant still takes a place in nodes, elems and conns, as {}
// or 0, but none in elem_list.
struct CountingCase
{
    const char* what;
    int64_t unused_tail;    // nodes appended that no element uses: small subvolumes are then sorted
    int32_t division_type;  // 1 plain, 8 octree
    int32_t subvolumes;     // n_division, or the 8 leaves of depth 1
    // Node indices from 0. Node 0 belongs to no tetrahedron and therefore appears in no list.
    std::vector<std::vector<uint32_t>> nodes;
    std::vector<uint32_t> elems;
    // Four per tetrahedron, with shared nodes counted again: the first octant has 2 tetrahedra, so
    // 8 connections but 5 distinct nodes.
    std::vector<uint32_t> conns;
    // Element indices from 0, joined in subvolume order. For the octants that is 0, 1 | 2 | 4 | 3,
    // because element 4 lies in the third octant and element 3 in the fifth.
    std::vector<uint32_t> elem_list;
};

// Worked by hand from the five tetrahedra of TetrahedraModel.
const CountingCase CountingCases[] = {
    { "one subvolume", 0, 1, 1, { { 1, 2, 3, 4, 5, 6, 7 } }, { 5 }, { 20 }, { 0, 1, 2, 3, 4 } },
    { "two runs", 0, 1, 2, { { 1, 2, 3, 4, 5 }, { 1, 2, 3, 4, 5, 6, 7 } }, { 2, 3 }, { 8, 12 }, { 0, 1, 2, 3, 4 } },
    { "two runs, sparse nodes", 40, 1, 2, { { 1, 2, 3, 4, 5 }, { 1, 2, 3, 4, 5, 6, 7 } }, { 2, 3 }, { 8, 12 },
      { 0, 1, 2, 3, 4 } },
    { "octants", 0, 8, 8, { { 1, 2, 3, 4, 5 }, { 1, 4, 5, 6 }, { 4, 5, 6, 7 }, {}, { 2, 3, 4, 7 }, {}, {}, {} },
      { 2, 1, 1, 0, 1, 0, 0, 0 }, { 8, 4, 4, 0, 4, 0, 0, 0 }, { 0, 1, 2, 4, 3 } },
    { "octants, sparse nodes", 40, 8, 8,
      { { 1, 2, 3, 4, 5 }, { 1, 4, 5, 6 }, { 4, 5, 6, 7 }, {}, { 2, 3, 4, 7 }, {}, {}, {} },
      { 2, 1, 1, 0, 1, 0, 0, 0 }, { 8, 4, 4, 0, 4, 0, 0, 0 }, { 0, 1, 2, 4, 3 } },
};

TEST_F( SubvolumeCountingTest, EverySubvolumeListsItsDistinctNodesInAscendingOrder )
{
    for ( const CountingCase& c : CountingCases )
    {
        info = NewInfo();
        // A tail of 40 raises the model from 8 nodes to 48 and changes no expected list, so the
        // result must not depend on how the nodes are put in order.
        TetrahedraModel( *info, c.unused_tail );
        info->param->n_division = c.subvolumes;
        info->param->n_layer = 1;
        info->param->n_layer_given = 1;
        auto division = glim::filter::create_division( c.division_type, info.get() );
        ASSERT_EQ( Divide( *division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 ) << c.what;
        ASSERT_EQ( count_subvolumes( false, info.get() ), 0 ) << c.what;
        EXPECT_EQ( this->subvolumeNodes(), c.nodes ) << c.what;
        EXPECT_EQ( Entries( info->m_elems_per_subvolume ), c.elems ) << c.what;
        EXPECT_EQ( Entries( info->m_conns_per_subvolume ), c.conns ) << c.what;
        EXPECT_EQ( Entries( info->m_subvolume_elems ), c.elem_list ) << c.what;
        // Local numbers restart at 1 in each subvolume.
        std::vector<uint32_t> local;
        // For the octants this gives 1 .. 5 and then 1 .. 4 three times. Those 17 entries are also
        // the expected m_subvolume_nodes_size, more than the 8 nodes of the model because shared
        // nodes are listed once per subvolume.
        for ( const auto& nodes : c.nodes )
            for ( size_t j = 0; j < nodes.size(); ++j ) local.push_back( static_cast<uint32_t>( j + 1 ) );
        EXPECT_EQ( Entries( info->m_subvolume_trans ), local ) << c.what;
        EXPECT_EQ( info->m_subvolume_nodes_size, static_cast<int64_t>( local.size() ) ) << c.what;
        // The division's lists and flags are gone.
        EXPECT_TRUE( info->m_subvolume_elem_lists.empty() );
        EXPECT_TRUE( info->m_subvolume_num.empty() );
        EXPECT_TRUE( info->m_nodeflag.empty() );
    }
}

TEST_F( SubvolumeCountingTest, GridSubvolumesSharingAFaceEachListTheSharedNodes )
{
    info->param->n_division = 2;
    // Four cells, two to a subvolume. The lists hold 12 nodes each, 24 together for the 18 nodes
    // of the grid, since the six on the common face are listed twice.
    SetGrid( *info, 3, 3, 2 );
    FilterDivision division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 2, 2, 1 } ), 0 );
    ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
    // Cells 0, 1 (corners 1, 2) and 2, 3 (corners 4, 5) of the 3 x 3 x 2 grid; nodes 3, 4, 5, 12, 13, 14 are shared.
    EXPECT_EQ( this->subvolumeNodes(), ( std::vector<std::vector<uint32_t>>{ { 0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14 },
                                                                           { 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17 } } ) );
    EXPECT_EQ( Entries( info->m_conns_per_subvolume ), ( std::vector<uint32_t>{ 16, 16 } ) );

    // A 2-D grid of 3 x 2 nodes: two quadrilaterals in one subvolume.
    info = NewInfo();
    info->param->n_division = 1;
    SetGrid( *info, 3, 2, 1 );
    FilterDivision flat( info.get() );
    ASSERT_EQ( Divide( flat, { 0, 0, 0 }, { 2, 1, 0 } ), 0 );
    ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
    EXPECT_EQ( this->subvolumeNodes(), ( std::vector<std::vector<uint32_t>>{ { 0, 1, 2, 3, 4, 5 } } ) );
    // With a single layer in z a cell has 4 corners instead of 8, so two cells make 8 connections.
    EXPECT_EQ( Entries( info->m_conns_per_subvolume ), std::vector<uint32_t>{ 8 } );
}

TEST_F( SubvolumeCountingTest, ElementsOfSeveralTypesAreCountedByTypeOrBySubvolume )
{
    // Triangle (1,2,3), quadrilateral (2,3,4,5), triangle (5,6,7) over seven nodes.
    SetNodes( *info, std::vector<Point>( 7, Point{ 0, 0, 0 } ) );
    // With 0 nodes per element the sizes come from the types, so the element count, the types and
    // the table of nodes per type are set by hand below. The table gives type 2 three nodes and
    // type 3 four.
    SetElements( *info, 0, { 1, 2, 3, 2, 3, 4, 5, 5, 6, 7 } );
    info->m_nelements = 3;
    Assign( info->m_elem_types, std::vector<int8_t>{ 2, 3, 2 } );
    info->m_nodes_per_type = glim::filter::UcdNodesPerType;

    SubvolumeCount count;
    // The first argument is an element type. Type 2 selects (1,2,3) and (5,6,7), which have six
    // distinct nodes; node 4 is used by the quadrilateral alone and stays out.
    ASSERT_EQ( count_in_elements( 2, count, 0, info.get() ), 0 );
    EXPECT_EQ( count.elements, 2 );
    EXPECT_EQ( count.nodes, 6 );
    EXPECT_EQ( count.connections, 6 );
    // Starting at entry 6 puts the quadrilateral's nodes right behind the six of the triangles.
    // Nodes 2, 3 and 5 are listed again and the local numbers restart at 1, because the two counts
    // are independent.
    ASSERT_EQ( count_in_elements( 3, count, 6, info.get() ), 0 );
    EXPECT_EQ( count.nodes, 4 );
    EXPECT_EQ( Entries( info->m_subvolume_nodes ), ( std::vector<uint32_t>{ 0, 1, 2, 4, 5, 6, 1, 2, 3, 4 } ) );
    EXPECT_EQ( Entries( info->m_subvolume_trans ), ( std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 1, 2, 3, 4 } ) );
    const std::string log = this->infoLog();
    EXPECT_NE( log.find( " ||<> elem_id      .:     3\n ||<> node_num     .:     4\n"
                         " ||<> nodes    / all nodes    :         4 /         7\n"
                         " ||<> elements / all elements :         1 /         3\n"
                         " ||<> subconnnum              :         4      \n" ),
               std::string::npos )
        << log;

    // By subvolume: the elements whose m_subvolume_num is the record; their indices are not listed.
    Assign( info->m_subvolume_num, std::vector<uint32_t>{ 2, 1, 2 } );
    // With the flag set, membership is read from m_subvolume_num. Number 2 marks elements 0 and 2,
    // the two triangles, hence the same counts as by type. No room for element indices is needed,
    // as none are written.
    ASSERT_EQ( count_in_subvolume( 2, count, 0, 0, true, info.get() ), 0 );
    EXPECT_EQ( count.elements, 2 );
    EXPECT_EQ( count.nodes, 6 );
    EXPECT_EQ( count.connections, 6 );
    EXPECT_TRUE( info->m_subvolume_elems.empty() );
}

TEST_F( SubvolumeCountingTest, AnElementNamingANodeOutsideTheModelFailsAndLeavesNoFlag )
{
    TetrahedraModel( *info );
    info->param->n_division = 1;
    FilterDivision division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    // Entry 13 is the second node of element 3 (3 * 4 + 1). It is changed after the division, so
    // that counting is the step that meets the bad number; 12 lies beyond the model's 8 nodes.
    info->m_connections[13] = 12;
    EXPECT_EQ( count_subvolumes( false, info.get() ), 255 );
    EXPECT_NE( this->errorLog().find( "Element 3 names node 12, outside 1 .. 8.\n count_in_subvolume error.\n" ),
               std::string::npos );
    // On failure the flag array is kept, with its flags back at 0, whereas a successful call
    // releases it.
    EXPECT_EQ( Entries( info->m_nodeflag ), std::vector<int8_t>( 8, 0 ) );
}

TEST_F( SubvolumeCountingTest, ShortNodeArraysGrowAndKeepWhatTheyHold )
{
    TetrahedraModel( *info );
    info->param->n_division = 1;
    FilterDivision division( info.get() );
    ASSERT_EQ( Divide( division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    // Three entries are too few on purpose: one entry to keep and seven nodes need 8, so the
    // arrays have to grow during the count.
    ASSERT_EQ( realloc_work( 3, info.get() ), 0 );
    // A marker in front of the start offset 1 used below. Growing must carry it over and counting
    // must not overwrite it.
    info->m_subvolume_nodes[0] = 99;
    ASSERT_TRUE( info->m_subvolume_elems.allocate( 5 ) );
    SubvolumeCount count;
    ASSERT_EQ( count_in_subvolume( 1, count, 1, 0, false, info.get() ), 0 );
    EXPECT_EQ( info->m_subvolume_nodes_size, 8 );
    EXPECT_EQ( Entries( info->m_subvolume_nodes ), ( std::vector<uint32_t>{ 99, 1, 2, 3, 4, 5, 6, 7 } ) );
    EXPECT_EQ( Entries( info->m_subvolume_trans ), ( std::vector<uint32_t>{ 0, 1, 2, 3, 4, 5, 6, 7 } ) );

    // Builds the opposite map, from node index to local number, out of the 7 list entries that
    // start at offset 1. The 0 for node 0 means that the subvolume does not use it.
    ASSERT_EQ( set_node_in_subvolume( 7, 1, info.get() ), 0 );
    EXPECT_EQ( Entries( info->m_nodes_trans ), ( std::vector<int32_t>{ 0, 1, 2, 3, 4, 5, 6, 7 } ) );
    // Eight nodes from offset 1 would end at entry 9, past the 8 the list holds.
    EXPECT_EQ( set_node_in_subvolume( 8, 1, info.get() ), 255 );
}

TEST_F( SubvolumeCountingTest, EachNodeListsTheElementsThatUseIt )
{
    SetNodes( *info, std::vector<Point>( 4, Point{ 0, 0, 0 } ) );
    SetElements( *info, 3, { 1, 2, 3, 2, 3, 4 } );
    // The three arrays belong together: the elements of a node are m_node_nelems entries of
    // m_node_elems from its m_node_elem_start. The third node has 2 entries from entry 3, elements
    // 1 and 2. The starts are running sums of the counts: 0, 1, 3, 5.
    ASSERT_EQ( set_element_in_node( info.get() ), 0 );
    EXPECT_EQ( Entries( info->m_node_nelems ), ( std::vector<int32_t>{ 1, 2, 2, 1 } ) );
    EXPECT_EQ( Entries( info->m_node_elem_start ), ( std::vector<int32_t>{ 0, 1, 3, 5 } ) );
    EXPECT_EQ( Entries( info->m_node_elems ), ( std::vector<int32_t>{ 1, 1, 2, 1, 2, 2 } ) );
    EXPECT_EQ( info->m_node_elems_size, 6 );

    // By type: a triangle and a quadrilateral.
    SetElements( *info, 0, { 4, 1, 2, 1, 2, 3, 4 } );
    info->m_nelements = 2;
    Assign( info->m_elem_types, std::vector<int8_t>{ 2, 3 } );
    info->m_nodes_per_type = glim::filter::UcdNodesPerType;
    // A second call on the same info replaces the earlier result: the first node now has 2
    // elements, not the 3 that adding to its old count would give.
    ASSERT_EQ( set_element_in_node( info.get() ), 0 );
    EXPECT_EQ( Entries( info->m_node_nelems ), ( std::vector<int32_t>{ 2, 2, 1, 2 } ) );
    EXPECT_EQ( Entries( info->m_node_elems ), ( std::vector<int32_t>{ 1, 2, 1, 2, 2, 1, 2 } ) );
}

TEST_F( SubvolumeCountingTest, UniformGridsGetEvenlySpacedCoordinates )
{
    struct Case
    {
        int64_t ndim, d1, d2, d3;
        std::array<float, 3> min_ext, max_ext;
        // The extents are written back. Where minimum and maximum are both zero, the maximum
        // becomes the dimension less 1, so 3 x 2 x 2 nodes give 2, 1, 1 and a spacing of 1.
        std::array<float, 3> max_after;
        // Three values per node, x running fastest and z slowest. In the third case x steps by (1
        // - -1) / (3 - 1) = 1 and z by 0.5 / (2 - 1) = 0.5, while y has one node, so no spacing,
        // and stays at its minimum 5.
        std::vector<float> coords;
    } cases[] = {
        { 3, 3, 2, 2, { 0, 0, 0 }, { 0, 0, 0 }, { 2, 1, 1 },
          { 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 0, 0, 1, 1, 0, 1, 2, 0, 1, 0, 1, 1, 1, 1, 1, 2, 1, 1 } },
        { 3, 4, 1, 1, { 0, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 }, { 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0 } },
        { 3, 3, 1, 2, { -1, 5, 0 }, { 1, 7, 0.5f }, { 1, 7, 0.5f }, { -1, 5, 0, 0, 5, 0, 1, 5, 0, -1, 5, 0.5f, 0, 5, 0.5f, 1, 5, 0.5f } },
        // 2-D: z is 0 whatever the extents say.
        { 2, 2, 2, 1, { 0, 0, 3 }, { 4, 2, 3 }, { 4, 2, 3 }, { 0, 0, 0, 4, 0, 0, 0, 2, 0, 4, 2, 0 } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        auto& p = *info->param;
        p.field = "uniform";
        p.ndim = c.ndim;
        p.dim1 = c.d1;
        p.dim2 = c.d2;
        p.dim3 = c.d3;
        p.min_ext = c.min_ext;
        p.max_ext = c.max_ext;
        info->m_nnodes = c.d1 * c.d2 * c.d3;
        // The coordinate array has to be large enough beforehand; read_struct_grid fails on a
        // short one instead of enlarging it.
        ASSERT_TRUE( info->m_coords.allocate( 3 * info->m_nnodes ) );
        bool read = false;
        // The callback stands for the geometry reader and notes that it ran. Uniform coordinates
        // are computed, so it must not be called.
        ASSERT_EQ( read_struct_grid( 0, info.get(), [&] { return read = true, 0; } ), 0 );
        EXPECT_FALSE( read );
        EXPECT_EQ( Entries( info->m_coords ), c.coords ) << c.d1 << "x" << c.d2 << "x" << c.d3;
        EXPECT_EQ( p.max_ext, c.max_after );
    }

    // A grid larger than the coordinate array fails.
    info->param->dim1 = 5;
    // The array still has the 12 floats of the last case, 2 x 2 x 1, but 5 x 2 x 1 nodes need 30.
    // The reader can be null because the field is still uniform.
    EXPECT_EQ( read_struct_grid( 0, info.get(), nullptr ), 255 );
}

TEST_F( SubvolumeCountingTest, OtherGridsAreReadByTheGeometryReaderOnRankZeroOnly )
{
    info->param->field = "rectilinear";
    int reads = 0;
    EXPECT_EQ( read_struct_grid( 1, info.get(), [&] { return ++reads, 0; } ), 0 );
    EXPECT_EQ( reads, 0 );
    EXPECT_EQ( read_struct_grid( 0, info.get(), [&] { return ++reads, 0; } ), 0 );
    EXPECT_EQ( reads, 1 );
    // The reader's own code is passed on as it is, not turned into 255.
    EXPECT_EQ( read_struct_grid( 0, info.get(), [&] { return 7; } ), 7 );
    // Two pairs of lines for three calls: rank 1 logs nothing, and the end line is written even
    // when the reader fails.
    EXPECT_EQ( this->infoLog(), " |||| read geom data start.\n |||| read geom data end.\n"
                                " |||| read geom data start.\n |||| read geom data end.\n" );
    EXPECT_EQ( this->errorLog(), " filter_binary error.\n" );
}

TEST_F( SubvolumeCountingTest, StructuredComponentsGetTheirTablesAndElementsBecomeHexahedra )
{
    info->m_nelements = 3;
    info->m_ncomponents = 2;
    info->param->veclen = 3;
    info->param->avsucd = 1;
    ASSERT_TRUE( info->m_elem_types.allocate( 3 ) );
    ASSERT_TRUE( info->m_materials.allocate( 3 ) );
    Assign( info->m_veclens, std::vector<int32_t>{ 9, 9 } );
    // One entry more than the two components. The last 5 must survive here and in m_nulldata,
    // which shows that writing stops at m_ncomponents.
    Assign( info->m_nullflag, std::vector<int32_t>{ 5, 5, 5 } );
    Assign( info->m_nulldata, std::vector<float>{ 5, 5, 5 } );
    ASSERT_TRUE( info->m_comp_names.allocate( 2 ) );
    ASSERT_TRUE( info->m_comp_units.allocate( 2 ) );
    ASSERT_EQ( set_etc( info.get() ), 0 );
    EXPECT_EQ( Entries( info->m_elem_types ), ( std::vector<int8_t>{ 7, 7, 7 } ) );
    EXPECT_EQ( Entries( info->m_materials ), ( std::vector<int32_t>{ 1, 1, 1 } ) );
    EXPECT_EQ( Entries( info->m_veclens ), ( std::vector<int32_t>{ 3, 3 } ) );
    EXPECT_EQ( Entries( info->m_nullflag ), ( std::vector<int32_t>{ 0, 0, 5 } ) );
    EXPECT_EQ( Entries( info->m_nulldata ), ( std::vector<float>{ 0, 0, 5 } ) );
    for ( int c = 0; c < 2; ++c )
    {
        // Names and units fill 16 characters, nine letters and seven blanks, with no terminating
        // zero among them.
        EXPECT_EQ( std::string( info->m_comp_names[c].data(), 16 ), "VARIABLES       " );
        EXPECT_EQ( std::string( info->m_comp_units[c].data(), 16 ), "variables       " );
    }
    info->m_ncomponents = 3;
    // The vector lengths, names and units have two entries, one short of three components, so the
    // call must refuse.
    EXPECT_EQ( set_etc( info.get() ), 255 );
    EXPECT_EQ( set_etc( nullptr ), 255 );
}

} // end of namespace
