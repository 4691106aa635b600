/*
 * Checks what the writer gathers for each subvolume and what it puts into files. A model is
 * divided, count_subvolumes prepares the node lists, write_geom turns global node numbers into
 * local ones, and the step and value calls then gather results through the same lists. Connections
 * build up over the subvolumes, while coordinates and values are replaced by those of the latest
 * subvolume with nodes. For grids of several blocks, one writer is carried across the blocks and
 * joins them into common files when the last block is finished. The state shared by all these
 * calls lies in GlimFilterInfo.
 */
#include "filter/division/FilterWrite.h"

#include "tests/filter/division/DivisionModels.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

using glim::filter::count_subvolumes;
using glim::filter::create_division;
using glim::filter::FilterDivision;
using glim::filter::FilterWrite;
using glim::filter::GlimFilterInfo;

// Adds the division to the model of the base fixture. As a member of the derived class it is
// destroyed before the model it points to.
class FilterWriteTest : public DivisionFixture
{
protected:

    // Divides, counts and gathers the geometry as a conversion does.
    void gatherGeometry( const Point& min, const Point& max )
    {
        // The type is read from the parameters, so a test must set division_type, n_division and
        // the depth before it calls this helper.
        division = create_division( info->param->division_type, info.get() );
        // A failed ASSERT leaves only this helper; the calling test goes on to its own
        // comparisons.
        ASSERT_EQ( Divide( *division, min, max ), 0 );
        // Must come after the distribution, whose element lists it works from, and before
        // write_geom, which needs the node list of each subvolume for the local numbers.
        ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
        FilterWrite write( info.get(), division.get() );
        ASSERT_EQ( write.write_geom(), 0 );
    }

    // Takes 0-based global nodes and copies x, y and z of each in the given order: node 2 gives
    // entries 6, 7 and 8. This is the layout expected in m_gathered_coords.
    std::vector<float> coordsOf( const std::vector<uint32_t>& nodes ) const
    {
        std::vector<float> out;
        for ( uint32_t n : nodes )
            for ( int a = 0; a < 3; ++a ) out.push_back( info->m_coords[3 * n + a] );
        return out;
    }

    // Points to the model it was created for, so after info is replaced it has to be created again
    // before any use.
    std::unique_ptr<FilterDivision> division;
};

// One division of the tetrahedra model with its expected geometry. The connections cover all
// subvolumes, but the coordinates can be compared for one only, since each subvolume with nodes
// overwrites those of the one before.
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

// A local number is the rank of the global node within its subvolume. In the octants case element
// 2 has the 0-based nodes 5, 6, 4, 1; sorted they are 1, 4, 5, 6, so its connections are 2, 3, 1,
// 0. Octants without elements still get an id and a count of 0.
TEST_F( FilterWriteTest, ConnectionsAreLocalAndZeroBasedAndCoordinatesFollowTheLocalOrder )
{
    for ( const GeometryCase& c : TetrahedraCases )
    {
        info = NewInfo();
        TetrahedraModel( *info );
        info->param->division_type = c.division_type;
        info->param->n_division = c.n_division;
        // The depth matters only to the octants case, and n_division only to the cases of type 1.
        info->param->n_layer = 1;
        info->param->n_layer_given = 1;
        gatherGeometry( { 0, 0, 0 }, { 2, 2, 2 } );
        EXPECT_EQ( info->m_subvolume_connect, c.connect ) << c.what;
        EXPECT_EQ( info->m_subvolume_nconnect, c.nconnect ) << c.what;
        std::vector<uint32_t> ids;
        for ( uint32_t i = 0; i < c.nconnect.size(); ++i ) ids.push_back( i );
        EXPECT_EQ( info->m_subvolume_ids, ids ) << c.what;
        EXPECT_EQ( Entries( info->m_gathered_coords ), coordsOf( c.last_nodes ) ) << c.what;
        // The count is in floats, three per node: seven nodes give 21.
        EXPECT_EQ( info->m_gathered_ncoords, static_cast<int64_t>( 3 * c.last_nodes.size() ) ) << c.what;
    }
}

// A cell lists its lower face in a loop and then the upper face in the same loop, not in grid
// order: the single cell of 2 x 2 x 2 nodes gives 0, 1, 3, 2 and then 4, 5, 7, 6. In the 3 x 3 x 2
// grid the first subvolume holds global nodes 0 to 5 and 9 to 14, so global node 9 becomes local
// node 6.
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
    // Marks left by an earlier subvolume; the call below must not clear or extend them.
    info->m_subvolume_connect = { 7, 7 };
    ASSERT_TRUE( info->m_gathered_coords.allocate( 3 ) );
    info->m_gathered_coords[0] = 5.0f;
    info->m_gathered_ncoords = 3;
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    // The four zeros describe a subvolume without content. It must still add its 0 to
    // m_subvolume_nconnect, or the later counts would no longer line up with the subvolumes.
    ASSERT_EQ( write.write_geom_per_vol( 1, 1, 1, 0, 0, 0, 0 ), 0 );
    EXPECT_EQ( info->m_subvolume_nconnect, std::vector<uint32_t>{ 0 } );
    EXPECT_EQ( info->m_subvolume_connect, ( std::vector<uint32_t>{ 7, 7 } ) );
    // Only the first entry was set; the zeros come from the allocation.
    EXPECT_EQ( Entries( info->m_gathered_coords ), ( std::vector<float>{ 5, 0, 0 } ) );
    EXPECT_EQ( info->m_gathered_ncoords, 3 );
}

// The connection is changed after count_subvolumes, so the node list of subvolume 1 still
// describes the old element. Elements 0 and 1 use the 0-based nodes 1 to 5 there, and node 8
// (1-based) has no local number among them.
TEST_F( FilterWriteTest, AnElementWithANodeOutsideItsSubvolumeFailsWithoutAddingConnections )
{
    TetrahedraModel( *info );
    info->param->n_division = 2;
    division = create_division( 1, info.get() );
    ASSERT_EQ( Divide( *division, { 0, 0, 0 }, { 2, 2, 2 } ), 0 );
    ASSERT_EQ( count_subvolumes( false, info.get() ), 0 );
    // Element 1 now names node 8 (1-based), which subvolume 1 does not hold.
    info->m_connections[5] = 8;
    // A mark that must survive: element 0 can be resolved before element 1 fails, yet none of its
    // connections may be left behind.
    info->m_subvolume_connect = { 9 };
    FilterWrite write( info.get(), division.get() );
    EXPECT_EQ( write.write_geom(), 255 );
    EXPECT_EQ( info->m_subvolume_connect, std::vector<uint32_t>{ 9 } );
    EXPECT_NE( this->errorLog().find( "Element 1 of subvolume 1 uses a node outside the subvolume.\n write_geom error.\n" ),
               std::string::npos );
}

// Two grid blocks of one conversion: a grid of 3 x 2 x 2 nodes (two hexahedra), then the same moved
// by 10 along x, with one value per node (x + step) over the steps 1 and 2.
class BlockFilesTest : public FilterWriteTest
{
protected:
    void SetUp() override
    {
        FilterWriteTest::SetUp();
        info->param->write_files = 1;
        info->param->out_dir = m_dir;
        info->param->out_prefix = "grid";
        info->param->input_format = glim::filter::FilterParam::Plot3dInput;
        info->param->n_division = 1;
        info->param->start_step = 1;
        info->param->end_step = 2;
        // With two blocks the writer keeps its output back after block 0 and completes the files
        // after block 1.
        info->m_nblocks = 2;
    }

    // One block as the chain converts it; the result of the last writer.
    int32_t block( FilterWrite& write, int32_t b )
    {
        info->m_block = b;
        // Resets the coordinates to the integer points, so it has to come before the shift along x
        // below.
        SetGrid( *info, 3, 2, 2 );
        info->param->input_format = glim::filter::FilterParam::Plot3dInput;
        info->m_element_type = glim::filter::HexahedronElement;
        for ( size_t n = 0; n < 12; ++n ) info->m_coords[3 * n] += 10.0f * float( b );
        info->m_nsteps = 2;
        info->m_nkinds = 1;
        info->m_ncomponents = 1;
        Assign( info->m_veclens, std::vector<int32_t>{ 1 } );
        // write_geom appends to these vectors, so each block has to start with empty ones.
        // Swapping with a temporary also gives back their memory.
        std::vector<uint32_t>().swap( info->m_subvolume_connect );
        std::vector<uint32_t>().swap( info->m_subvolume_nconnect );
        division = create_division( 1, info.get() );
        // The writer outlives the division of each block. The line above has just destroyed the
        // previous one, so the writer must be given the new one before it is used again.
        write.division = division.get();
        const float lo[3] = { 10.0f * float( b ), 0, 0 }, hi[3] = { 10.0f * float( b ) + 2, 1, 1 };
        // Geometry comes first, because write_gvi_multi below reports on the subvolumes counted
        // and gathered here.
        if ( Divide( *division, { lo[0], 0, 0 }, { hi[0], 1, 1 } ) != 0 || count_subvolumes( false, info.get() ) != 0 ||
             write.write_geom() != 0 )
            return 255;
        // The leaves are the last m_nvolumes entries of the tree, here index 2 - 1 = 1. The plain
        // division gives them no box, so the box of the block is filled in by hand for the
        // subvolume record of the .gvi file.
        glim::filter::TreeNode& leaf = info->m_tree[size_t( info->m_tree_size - info->m_nvolumes )];
        for ( int a = 0; a < 3; ++a )
        {
            leaf.min[a] = lo[a];
            leaf.max[a] = hi[a];
        }
        if ( write.write_gvi_multi( lo, hi ) != 0 ) return 255;
        Assign( info->mt_nullflag, std::vector<int32_t>{ 0, 0 } );
        Assign( info->mt_nulldata, std::vector<float>{ 0, 0 } );
        // One entry per step. The maxima lie above the real values, which reach only 10 b + 4, so
        // the ranges found in the .gvi file can only come from these arrays.
        Assign( info->m_value_min, std::vector<float>{ 10.0f * b + 1, 10.0f * b + 2 } );
        Assign( info->m_value_max, std::vector<float>{ 10.0f * b + 21, 10.0f * b + 22 } );
        for ( int32_t step = 1; step <= 2; ++step )
        {
            std::vector<float> values;
            // A value is x + step, so node, block and step can all be recognised in the files: the
            // first node of block 1 has 10 + 2 = 12 at step 2.
            for ( size_t n = 0; n < 12; ++n ) values.push_back( info->m_coords[3 * n] + float( step ) );
            Assign( info->m_values, values );
            if ( write.write_qivml_step( step ) != 0 ) return 255;
        }
        // Closes the block. After the last block this is the call by which the joined files have
        // to be complete.
        return write.write_gvi_value_multi();
    }

    std::string file( const std::string& name ) const { return ReadFile( this->path( name ) ); }

    // Reads the bytes as 4-byte words in the byte order of the machine, so T must be a 4-byte
    // type. Bytes after the last full word are dropped. The copy is skipped for an empty result,
    // whose data pointer may be null.
    template <typename T>
    static std::vector<T> Words( const std::string& bytes )
    {
        std::vector<T> out( bytes.size() / 4 );
        if ( !out.empty() ) std::memcpy( out.data(), bytes.data(), 4 * out.size() );
        return out;
    }
};

TEST_F( BlockFilesTest, TheBlocksOfAGridAreJoinedIntoEachSubvolumesFiles )
{
    {
        // A conversion that stops after its first block leaves neither files nor merged counts.
        FilterWrite stopped( info.get(), nullptr );
        // This writer is destroyed with block 1 still to come. Had its counts survived, the totals
        // below would be 36 nodes and 6 cells instead of 24 and 4.
        ASSERT_EQ( this->block( stopped, 0 ), 0 ) << this->errorLog();
    }
    FilterWrite write( info.get(), nullptr );
    ASSERT_EQ( this->block( write, 0 ), 0 ) << this->errorLog();
    // Nothing has its name before the last block.
    EXPECT_TRUE( this->file( "grid.gvi" ).empty() );
    // The merged ranges are logged only when every block is known.
    EXPECT_EQ( this->infoLog().find( "all min-max" ), std::string::npos );
    ASSERT_EQ( this->block( write, 1 ), 0 ) << this->errorLog();

    // Header of the merged totals (twice 12 nodes and 2 cells), the union of the boxes, the ranges.
    const std::vector<int32_t> head = Words<int32_t>( this->file( "grid.gvi" ) );
    // Fifteen header words, eight for the one subvolume (two counts and a box of six) and a
    // minimum and maximum for each of the two steps.
    ASSERT_EQ( head.size(), size_t( 15 + 8 + 2 * 2 ) );
    EXPECT_EQ( std::vector<int32_t>( head.begin(), head.begin() + 9 ), ( std::vector<int32_t>{ 24, 4, 7, 0, 0, 1, 1, 2, 1 } ) );
    const std::vector<float> reals = Words<float>( this->file( "grid.gvi" ) );
    // Block 0 covers x from 0 to 2 and block 1 from 10 to 12, so the union runs from 0 to 12; y
    // and z are the same in both.
    EXPECT_EQ( std::vector<float>( reals.begin() + 9, reals.begin() + 15 ), ( std::vector<float>{ 0, 0, 0, 12, 1, 1 } ) );
    EXPECT_EQ( std::vector<int32_t>( head.begin() + 15, head.begin() + 17 ), ( std::vector<int32_t>{ 24, 4 } ) );
    EXPECT_EQ( std::vector<float>( reals.begin() + 17, reals.begin() + 23 ), ( std::vector<float>{ 0, 0, 0, 12, 1, 1 } ) );
    // Step 1 joins 1 .. 21 with 11 .. 31 to 1 .. 31, and step 2 joins 2 .. 22 with 12 .. 32 to 2
    // .. 32.
    EXPECT_EQ( std::vector<float>( reals.begin() + 23, reals.end() ), ( std::vector<float>{ 1, 31, 2, 32 } ) );

    // Coordinates and values block after block; the second block's connections follow its nodes.
    std::vector<float> coords = Words<float>( this->file( "grid_0000001_0000001_coord.dat" ) );
    // 24 nodes of three floats. Entry 36 is x of node 12, the first node of the second block.
    ASSERT_EQ( coords.size(), 72u );
    EXPECT_EQ( coords[3], 1.0f );
    EXPECT_EQ( coords[36], 10.0f );
    const std::vector<uint32_t> connect = Words<uint32_t>( this->file( "grid_0000001_0000001_connect.dat" ) );
    const std::vector<uint32_t> cell = { 0, 1, 4, 3, 6, 7, 10, 9 };
    ASSERT_EQ( connect.size(), 32u );
    EXPECT_EQ( std::vector<uint32_t>( connect.begin(), connect.begin() + 8 ), cell );
    std::vector<uint32_t> moved;
    // The second block is numbered from 0 when it is gathered and is moved up by the 12 nodes of
    // the first when the blocks are joined.
    for ( uint32_t c : cell ) moved.push_back( c + 12 );
    EXPECT_EQ( std::vector<uint32_t>( connect.begin() + 16, connect.begin() + 24 ), moved );
    const std::vector<float> values = Words<float>( this->file( "grid_00002_0000001_0000001_value.dat" ) );
    ASSERT_EQ( values.size(), 24u );
    EXPECT_EQ( values[0], 2.0f );
    EXPECT_EQ( values[12], 12.0f );
    const std::string description = this->file( "grid_00001_0000001_0000001.qivml" );
    EXPECT_NE( description.find( "<Node nnodes=\"24\">" ), std::string::npos ) << description;
    EXPECT_NE( description.find( "<Cell ncells=\"4\">" ), std::string::npos ) << description;

    // The merged log once, and no scratch file left.
    const std::string log = this->infoLog();
    // Equal first and last positions mean that the record is not repeated for the second block.
    EXPECT_EQ( log.find( "all min-max" ), log.rfind( "all min-max" ) );
    const std::string errors = this->errorLog();
    for ( const char* record : { "write_gvi_multi ONE TIME FREE\n", "write_qivml_xmls_multi ONE TIME FREE\n",
                                 "write_gvi_value_multi ONE TIME FREE\n" } )
        EXPECT_NE( errors.find( record ), std::string::npos ) << record;
    std::vector<std::string> names;
    for ( const auto& e : std::filesystem::directory_iterator( m_dir ) ) names.push_back( e.path().filename().string() );
    // The order of a directory iterator is unspecified, so the names are sorted before they are
    // compared. The exact list shows that coordinates and connections are stored once, while
    // values and descriptions exist per step.
    std::sort( names.begin(), names.end() );
    EXPECT_EQ( names, ( std::vector<std::string>{ "error.0000", "grid.gvi", "grid_0000001_0000001_connect.dat",
                                                  "grid_0000001_0000001_coord.dat", "grid_00001_0000001_0000001.qivml",
                                                  "grid_00001_0000001_0000001_value.dat", "grid_00002_0000001_0000001.qivml",
                                                  "grid_00002_0000001_0000001_value.dat", "info.0000" } ) );
}

TEST_F( BlockFilesTest, AggregateFilesOfBlocksAreRefusedRatherThanWrittenPerBlock )
{
    TetrahedraModel( *info );
    info->param->file_type = 1;
    FilterDivision division( info.get() );
    FilterWrite write( info.get(), &division );
    const float box[3] = { 0, 0, 0 };
    // Without subvolumes there would be nothing to write, so the failure comes from the
    // combination of file type 1 with two blocks.
    info->m_nvolumes = 0;
    EXPECT_EQ( write.write_gvi( box, box ), 255 );
    EXPECT_NE( this->errorLog().find( "Subvolume files of type 1 are not written for input with 2 blocks.\n" ), std::string::npos );
}

// Ownership is decided through the model of the division: without a division, or with one that has
// no model, the answer is no. With one process every index is owned, even 7 on a model whose
// subvolumes have not been counted. A writer without a model of its own fails even when its
// division has one.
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
    // The model has three nodes, and the subvolume under test uses two of them. The slots of a
    // node lie together in m_values, so node 2, slot 1 is entry 2 * 4 + 1 = 9 with the value 21.
    // m_nkinds is the sum of the component lengths, 1 + 3.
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

// Gathering turns the order round: the model stores all slots of a node together, the result holds
// one slot for all nodes of the subvolume before the next. Component 1 starts after the single
// slot of component 0 and so covers slots 1 to 3.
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
        // The old entry shows whether a gathering replaces the vector or appends to it; it has to
        // be replaced.
        info->m_gathered_values = { 99 };
        // The last two arguments are the number of nodes and their start in m_subvolume_nodes. Two
        // nodes from entry 1 are global nodes 2 and 0.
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
    // The start of a subvolume in the node list is the sum of the counts before it: 0 for the
    // first, 1 for the second. The second therefore reads nodes 2 and 0, whose slot 0 holds 20 and
    // 0.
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

// No slots is a valid model and not an error. Both the request for every slot and the request for
// component 0, which does not exist here, must empty the vector, or values of an earlier gathering
// would be taken for current ones.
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
    // Three nodes from entry 1 would need four entries, and the list has three.
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 3, 1 ), 255 );
    // With everything put back the same call succeeds, so the failures above came from the single
    // change made before each.
    EXPECT_EQ( write.gather_values( nullptr, 4, -1, 2, 1 ), 0 );
}

} // end of namespace
