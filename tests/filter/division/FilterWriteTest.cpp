#include "filter/division/FilterWrite.h"

#include "tests/filter/division/DivisionModels.h"

#include <string>

namespace
{

using glim::filter::count_subvolumes;
using glim::filter::create_division;
using glim::filter::FilterDivision;
using glim::filter::FilterWrite;
using glim::filter::GlimFilterInfo;

class FilterWriteTest : public DivisionFixture
{
protected:

    // Divides, counts and gathers the geometry as a conversion does.
    void gatherGeometry( const Point& min, const Point& max )
    {
        division = create_division( info->param->division_type, info.get() );
        ASSERT_EQ( Divide( *division, min, max ), 0 );
        ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
        FilterWrite write( info.get(), division.get() );
        ASSERT_EQ( write.write_geom(), 0 );
    }

    std::vector<float> coordsOf( const std::vector<uint32_t>& nodes ) const
    {
        std::vector<float> out;
        for ( uint32_t n : nodes )
            for ( int a = 0; a < 3; ++a ) out.push_back( info->m_coords[3 * n + a] );
        return out;
    }

    std::unique_ptr<FilterDivision> division;
};

struct GeometryCase
{
    const char* what;
    int32_t division_type;
    int32_t n_division;
    std::vector<uint32_t> connect;  // 0-based local numbers, subvolume after subvolume
    std::vector<uint32_t> nconnect; // entries per gathered subvolume
    std::vector<uint32_t> last_nodes; // global nodes of the last subvolume with nodes, in local order
};

// Worked by hand from the five tetrahedra (1-based) 2 3 4 5, 2 6 3 5, 6 7 5 2, 8 5 3 4, 7 8 5 6.
const GeometryCase TetrahedraCases[] = {
    // Global node 0 is used by no element: local node 0 is global node 1.
    { "one subvolume", 1, 1, { 0, 1, 2, 3, 0, 4, 1, 3, 4, 5, 3, 0, 6, 3, 1, 2, 5, 6, 3, 4 }, { 20 },
      { 1, 2, 3, 4, 5, 6, 7 } },
    { "two subvolumes", 1, 2, { 0, 1, 2, 3, 0, 4, 1, 3, 4, 5, 3, 0, 6, 3, 1, 2, 5, 6, 3, 4 }, { 8, 12 },
      { 1, 2, 3, 4, 5, 6, 7 } },
    { "three subvolumes", 1, 3, { 0, 1, 2, 3, 0, 3, 1, 2, 4, 5, 3, 0, 6, 3, 1, 2, 5, 6, 3, 4 }, { 4, 4, 12 },
      { 1, 2, 3, 4, 5, 6, 7 } },
    { "octants", 8, 0, { 0, 1, 2, 3, 0, 4, 1, 3, 2, 3, 1, 0, 2, 3, 0, 1, 3, 2, 0, 1 }, { 8, 4, 4, 0, 4, 0, 0, 0 },
      { 2, 3, 4, 7 } },
};

TEST_F( FilterWriteTest, ConnectionsAreLocalAndZeroBasedAndCoordinatesFollowTheLocalOrder )
{
    for ( const GeometryCase& c : TetrahedraCases )
    {
        info = NewInfo();
        TetrahedraModel( *info );
        info->param->division_type = c.division_type;
        info->param->n_division = c.n_division;
        info->param->n_layer = 1;
        info->param->n_layer_given = 1;
        gatherGeometry( { 0, 0, 0 }, { 2, 2, 2 } );
        EXPECT_EQ( info->m_subvolume_connect, c.connect ) << c.what;
        EXPECT_EQ( info->m_subvolume_nconnect, c.nconnect ) << c.what;
        std::vector<uint32_t> ids;
        for ( uint32_t i = 0; i < c.nconnect.size(); ++i ) ids.push_back( i );
        EXPECT_EQ( info->m_subvolume_ids, ids ) << c.what;
        EXPECT_EQ( Entries( info->m_gathered_coords ), coordsOf( c.last_nodes ) ) << c.what;
        EXPECT_EQ( info->m_gathered_ncoords, static_cast<int64_t>( 3 * c.last_nodes.size() ) ) << c.what;
    }
}

TEST_F( FilterWriteTest, GridCellsGiveTheCornerOrderOfQuadrilateralsAndHexahedra )
{
    struct Case
    {
        int64_t d1, d2, d3;
        int32_t n_division;
        std::vector<uint32_t> connect;
        std::vector<uint32_t> nconnect;
    } cases[] = {
        { 2, 2, 2, 1, { 0, 1, 3, 2, 4, 5, 7, 6 }, { 8 } },
        { 3, 2, 1, 1, { 0, 1, 4, 3, 1, 2, 5, 4 }, { 8 } },
        // Two subvolumes of two cells; each numbers its twelve nodes from 0.
        { 3, 3, 2, 2, { 0, 1, 4, 3, 6, 7, 10, 9, 1, 2, 5, 4, 7, 8, 11, 10, 0, 1, 4, 3, 6, 7, 10, 9, 1, 2, 5, 4, 7, 8, 11, 10 },
          { 16, 16 } },
    };
    for ( const Case& c : cases )
    {
        info = NewInfo();
        info->param->n_division = c.n_division;
        SetGrid( *info, c.d1, c.d2, c.d3 );
        gatherGeometry( { 0, 0, 0 }, { 2, 2, 1 } );
        EXPECT_EQ( info->m_subvolume_connect, c.connect ) << c.d1 << "x" << c.d2 << "x" << c.d3;
        EXPECT_EQ( info->m_subvolume_nconnect, c.nconnect ) << c.d1 << "x" << c.d2 << "x" << c.d3;
    }
    // The last subvolume of the 3 x 3 x 2 grid: nodes 3..8 and 12..17 in that order.
    EXPECT_EQ( Entries( info->m_gathered_coords ), coordsOf( { 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17 } ) );
}

TEST_F( FilterWriteTest, ASubvolumeWithoutNodesAddsACountOfZeroAndKeepsTheRest )
{
    TetrahedraModel( *info );
    info->m_subvolume_connect = { 7, 7 };
    ASSERT_TRUE( info->m_gathered_coords.allocate( 3 ) );
    info->m_gathered_coords[0] = 5.0f;
    info->m_gathered_ncoords = 3;
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    ASSERT_EQ( write.write_geom_per_vol( 1, 1, 1, 0, 0, 0, 0 ), 0 );
    EXPECT_EQ( info->m_subvolume_nconnect, std::vector<uint32_t>{ 0 } );
    EXPECT_EQ( info->m_subvolume_connect, ( std::vector<uint32_t>{ 7, 7 } ) );
    EXPECT_EQ( Entries( info->m_gathered_coords ), ( std::vector<float>{ 5, 0, 0 } ) );
    EXPECT_EQ( info->m_gathered_ncoords, 3 );
}

TEST_F( FilterWriteTest, AnElementWithANodeOutsideItsSubvolumeFailsWithoutAddingConnections )
{
    TetrahedraModel( *info );
    info->param->n_division = 2;
    division = create_division( 1, info.get() );
    ASSERT_EQ( Divide( *division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
    // Element 1 now names node 8 (1-based), which subvolume 1 does not hold.
    info->m_connections[5] = 8;
    info->m_subvolume_connect = { 9 };
    FilterWrite write( info.get(), division.get() );
    EXPECT_EQ( write.write_geom(), 255 );
    EXPECT_EQ( info->m_subvolume_connect, std::vector<uint32_t>{ 9 } );
    EXPECT_NE( this->errorLog().find( "Element 1 of subvolume 1 uses a node outside the subvolume.\n write_geom error.\n" ),
               std::string::npos );
}

TEST_F( FilterWriteTest, TheFilesOfMultiBlockInputAreRefusedRatherThanWrittenPerBlock )
{
    TetrahedraModel( *info );
    info->param->write_files = 1;
    info->param->out_dir = m_dir;
    info->m_nblocks = 2;
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    EXPECT_EQ( write.write_qivml_xmls( 1, 1, 1, 5, 8 ), 255 );
    EXPECT_NE( this->errorLog().find( "Subvolume files of input with 2 blocks are not written.\n" ), std::string::npos );
    // Memory only: the same model gathers.
    EXPECT_EQ( FilterWrite( info.get(), &division, false ).write_qivml_xmls( 1, 1, 1, 5, 8 ), 0 );
}

TEST_F( FilterWriteTest, WithoutADivisionBoundToAModelNothingIsOwned )
{
    TetrahedraModel( *info );
    FilterDivision unbound( nullptr );
    EXPECT_FALSE( FilterWrite( info.get(), &unbound ).ownsSubvolume( 0 ) );
    EXPECT_FALSE( FilterWrite( info.get(), nullptr ).ownsSubvolume( 0 ) );
    FilterDivision bound( info.get() );
    EXPECT_TRUE( FilterWrite( info.get(), &bound ).ownsSubvolume( 7 ) );
    EXPECT_EQ( FilterWrite( nullptr, &bound ).write_geom(), 255 );
    EXPECT_EQ( FilterWrite( nullptr, &bound ).write_qivml_step( 0 ), 255 );
}

// Two nodes with two components of 1 and 3 slots; value of node n, slot s is 10 n + s.
class GatherValuesTest : public FilterWriteTest
{
protected:
    void SetUp() override
    {
        FilterWriteTest::SetUp();
        info->m_nnodes = 3;
        info->m_ncomponents = 2;
        info->m_nkinds = 4;
        Assign( info->m_veclens, std::vector<int32_t>{ 1, 3 } );
        std::vector<float> values;
        for ( int n = 0; n < 3; ++n )
            for ( int s = 0; s < 4; ++s ) values.push_back( 10.0f * n + s );
        Assign( info->m_values, values );
        // The subvolume holds global nodes 2 and 0, in that local order.
        Assign( info->m_subvolume_nodes, std::vector<uint32_t>{ 1, 2, 0 } );
    }
};

TEST_F( GatherValuesTest, ValuesAreGatheredSlotAfterSlot )
{
    struct Case
    {
        int64_t component;
        std::vector<float> gathered;
    } cases[] = {
        { -1, { 20, 0, 21, 1, 22, 2, 23, 3 } },
        { 0, { 20, 0 } },
        // A vector component gives its own slots, component-major like every volume's values.
        { 1, { 21, 1, 22, 2, 23, 3 } },
        // No such component: every slot.
        { 5, { 20, 0, 21, 1, 22, 2, 23, 3 } },
    };
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    for ( const Case& c : cases )
    {
        info->param->component = c.component;
        info->m_gathered_values = { 99 };
        ASSERT_EQ( write.write_qivml_value( 0, 1, 1, 2, 1 ), 0 ) << c.component;
        EXPECT_EQ( info->m_gathered_values, c.gathered ) << c.component;
    }
    // Multi-block grids gather every slot whatever the component.
    info->param->input_format = glim::filter::FilterParam::Plot3dInput;
    info->m_nblocks = 2;
    info->param->component = 1;
    ASSERT_EQ( write.write_qivml_value( 0, 1, 1, 2, 1 ), 0 );
    EXPECT_EQ( info->m_gathered_values, ( std::vector<float>{ 20, 0, 21, 1, 22, 2, 23, 3 } ) );
}

TEST_F( GatherValuesTest, AStepPassLeavesTheValuesOfTheLastSubvolumeAndLogsEach )
{
    // Two subvolumes: node 1 alone, then nodes 2 and 0.
    info->m_nvolumes = 2;
    info->m_tree_size = 3;
    Assign( info->m_elems_per_subvolume, std::vector<uint32_t>{ 1, 1 } );
    Assign( info->m_nodes_per_subvolume, std::vector<uint32_t>{ 1, 2 } );
    Assign( info->m_conns_per_subvolume, std::vector<uint32_t>{ 1, 2 } );
    info->param->component = 0;
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    ASSERT_EQ( write.write_qivml_step( 4 ), 0 );
    EXPECT_EQ( info->m_gathered_values, ( std::vector<float>{ 20, 0 } ) );
    // Each record starts with the log's own blank before the text's.
    EXPECT_EQ( this->infoLog(), "  ||| volm_loop    : 0\n  ||| subvolume_id : 1\n  |||  subvolume_elems : 1\n"
                                "  |||  subvolume_nodes : 1\n  |||  subvolume_conns : 1\n"
                                "  ||| volm_loop    : 1\n  ||| subvolume_id : 2\n  |||  subvolume_elems : 1\n"
                                "  |||  subvolume_nodes : 2\n  |||  subvolume_conns : 2\n" );
}

TEST_F( GatherValuesTest, AModelWithoutSlotsGathersNothingAndSucceeds )
{
    info->m_ncomponents = 0;
    info->m_nkinds = 0;
    info->m_veclens = {};
    info->m_values = {};
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    for ( int64_t component : { -1, 0 } )
    {
        info->param->component = component;
        info->m_gathered_values = { 99 };
        EXPECT_EQ( write.write_qivml_value( 0, 1, 1, 2, 1 ), 0 ) << component << this->errorLog();
        EXPECT_TRUE( info->m_gathered_values.empty() ) << component;
    }
}

TEST_F( GatherValuesTest, ValuesShorterThanTheModelOrNodesOutsideItFailTheGathering )
{
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    // A node outside the model.
    info->m_subvolume_nodes[2] = 3;
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 2, 1 ), 255 );
    info->m_subvolume_nodes[2] = 0;
    // Values of one subvolume only, as left by an earlier gathering.
    ASSERT_TRUE( info->m_values.resize( 8 ) );
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 2, 1 ), 255 );
    // More listed nodes than the list holds.
    ASSERT_TRUE( info->m_values.resize( 12 ) );
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 3, 1 ), 255 );
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 2, 1 ), 0 );
}

} // end of namespace
