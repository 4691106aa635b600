/*
 * Tests the reading of binary UCD files, one file per step, and the cutting down of a model to one
 * element type. Complete fixtures in several layouts are compared with a mesh rebuilt here by the
 * fixture script's rule and with stored values. Shortened or patched copies in the test directory
 * must fail with 255 and a fitting error record. As with text input, the geometry must be read and
 * the steps prepared before a step file is loaded, and the model holds what later step files are
 * checked against.
 */
#include "filter/avs/FilterIoAvs.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/avs/UcdTestModel.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace glim::filter;

namespace
{

const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_ucd";

// The tetrahedra of the fixture script (0-based nodes), six per cube of a 2 x 2 x 1 grid.
std::vector<std::array<uint32_t, 4>> ScriptTetrahedra()
{
    // The grid has 3 x 3 nodes per layer, and i runs fastest: node (1, 1, 1) is 1 + 3 * (1 + 3) =
    // 13.
    auto node = []( int i, int j, int k ) { return uint32_t( i + 3 * ( j + 3 * k ) ); };
    // Corners are numbered a + 2b + 4d. The six corners other than 0 and 7 form a ring of cube
    // edges, 1-3-2-6-4-5-1, and each ring edge makes one tetrahedron together with the diagonal
    // from 0 to 7.
    const int pairs[6][2] = { { 1, 3 }, { 3, 2 }, { 2, 6 }, { 6, 4 }, { 4, 5 }, { 5, 1 } };
    std::vector<std::array<uint32_t, 4>> tets;
    for ( int j = 0; j < 2; ++j )
        for ( int i = 0; i < 2; ++i )
        {
            uint32_t c[8];
            int n = 0;
            for ( int d = 0; d < 2; ++d )
                for ( int b = 0; b < 2; ++b )
                    for ( int a = 0; a < 2; ++a ) c[n++] = node( i + a, j + b, d );
            // The first cube has the corners 0, 1, 3, 4, 9, 10, 12 and 13, so the pair { 1, 3 }
            // gives the tetrahedron 0, 1, 4, 13.
            for ( const auto& p : pairs ) tets.push_back( { c[0], c[p[0]], c[p[1]], c[7] } );
        }
    return tets;
}

// Gives the four bytes in the byte order of the host, so a patch made with it fits only files
// written in that order.
std::string Word( int32_t v ) { return std::string( reinterpret_cast<const char*>( &v ), 4 ); }

// Bytes put over a fixture at an offset, and the error record that the file must then give.
struct Patch
{
    const char* what;
    // Byte offset from the start of the file, record markers included.
    size_t at;
    std::string bytes;
    const char* error;
};

// Lengths short of a whole file: every one through the headers and the last records, every seventh
// between (each is a file written anew, and the disk is the cost).
std::vector<size_t> ShortLengths( size_t size )
{
    std::vector<size_t> lengths;
    // For a size of 1000 this takes 0 to 199, then the multiples of 7 from 203, then 936 to 999.
    // The full size is left out because that file would be whole.
    for ( size_t n = 0; n < size; ++n )
        if ( n < 200 || n + 64 >= size || n % 7 == 0 ) lengths.push_back( n );
    return lengths;
}

class UcdBinaryInputTest : public FilterLogFixture
{
protected:
    // Sets what the reader needs to build its file names: prefix, five-digit step and suffix give
    // ucd00001.bin for step 1. It also sets the table of nodes per element type.
    static void Bind( GlimFilterInfo& model, const std::string& dir, int first = 1, int last = 2 )
    {
        model.param->in_dir = dir;
        model.param->in_prefix = "ucd";
        model.param->in_suffix = ".bin";
        model.param->format = "%05d";
        model.param->start_step = first;
        model.param->end_step = last;
        model.m_nodes_per_type = UcdNodesPerType;
    }

    std::string errors() const { return ReadFile( this->path( "error.0000" ) ); }

    // The model of a fixture's geometry file (copied in as step 1), readied for its steps.
    void LoadModel( GlimFilterInfo& model, const std::string& geometry_file )
    {
        // The copy overwrites any step 1 file left by an earlier read, so the model comes from the
        // given fixture.
        this->copy( geometry_file, 1 );
        Bind( model, m_dir );
        ASSERT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 0 );
        PrepareSteps( model );
    }

    // A copy of a fixture file in the test directory, as "ucd<step>.bin".
    std::string copy( const std::string& from, int step, size_t length = std::string::npos, size_t patch_at = 0,
                      const std::string& patch = "" ) const
    {
        std::string bytes = ReadFile( from ).substr( 0, length );
        // Overwrites as many bytes as the patch has, so the file keeps its length and later
        // records stay at their offsets. The empty default patch changes nothing. The offset must
        // not lie beyond the shortened length, or replace throws.
        bytes.replace( patch_at, patch.size(), patch );
        char name[32];
        // The pattern must agree with the prefix, format and suffix set in Bind, or the reader
        // would not find the copy.
        std::snprintf( name, sizeof( name ), "ucd%05d.bin", step );
        return this->write( name, bytes );
    }
};

TEST_F( UcdBinaryInputTest, EveryLayoutGivesTheScriptsModelAndValues )
{
    // Each fixture is written in its own mix of record markers, node layout, value layout and byte
    // order. Only the byte order is given to the reader; it has to find the others from the file.
    const struct
    {
        const char* dir;
        bool markers;
        int node_layout;
        int value_layout;
        bool big_endian;
    } cases[] = { { "marked_nodes1_values1", true, 1, 1, false }, { "bare_nodes4_values2", false, 4, 2, false },
                  { "marked_nodes4_values3", true, 4, 3, false }, { "bare_nodes1_values4", false, 1, 4, false },
                  { "big_nodes1_values1", true, 1, 1, true } };
    const auto tets = ScriptTetrahedra();
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.dir );
        const std::string dir = DataDir + "/" + c.dir;
        GlimFilterInfo model;
        Bind( model, dir );
        model.m_big_endian = c.big_endian;
        FilterIoAvs avs( &model );
        ASSERT_EQ( avs.read_ucdbin_geom(), 0 ) << this->errors();
        EXPECT_EQ( model.m_headfoot, c.markers ? 1 : 0 );
        EXPECT_EQ( model.m_desctype, c.node_layout );
        EXPECT_EQ( model.m_datatype, c.value_layout );
        EXPECT_EQ( model.m_filesize, static_cast<int64_t>( std::filesystem::file_size( dir + "/ucd00001.bin" ) ) );
        EXPECT_EQ( model.m_title.substr( 0, 25 ), "step 1 of the tetrahedra " );
        EXPECT_EQ( model.m_step_no, 1 );
        EXPECT_FLOAT_EQ( model.m_step_time, 0.5f );
        ASSERT_EQ( model.m_nnodes, 18 );
        ASSERT_EQ( model.m_nelements, 24 );
        for ( int j = 0; j < 18; ++j )
        {
            EXPECT_EQ( model.m_ids[j], 10 * ( j + 1 ) );
            // Undoes the node numbering: j = 13 gives the grid steps 1, 1 and 1, and so the point
            // (0.5, 0.75, 1.25).
            EXPECT_FLOAT_EQ( model.m_coords[3 * j], 0.5f * ( j % 3 ) );
            EXPECT_FLOAT_EQ( model.m_coords[3 * j + 1], 0.75f * ( j / 3 % 3 ) );
            EXPECT_FLOAT_EQ( model.m_coords[3 * j + 2], 1.25f * ( j / 9 ) );
        }
        EXPECT_FLOAT_EQ( model.m_max[0], 1.0f );
        EXPECT_FLOAT_EQ( model.m_max[1], 1.5f );
        EXPECT_FLOAT_EQ( model.m_max[2], 1.25f );
        // Ids 10, 20, 30 ... set nodesearch, and the connections become node positions.
        EXPECT_EQ( model.param->nodesearch, 0 );
        // The text reader leaves nodesearch at 1 and the ids in the connections until the steps
        // are prepared. This reader has already renumbered, so the log line is what shows here
        // that the first id was 10.
        EXPECT_NE( ReadFile( this->path( "info.0000" ) ).find( "     mids[         0]        : 10\n" ), std::string::npos );
        ASSERT_EQ( model.m_connectsize, 96 );
        for ( int e = 0; e < 24; ++e )
        {
            EXPECT_EQ( model.m_elem_ids[e], 2 * e + 5 );
            EXPECT_EQ( model.m_materials[e], e % 3 );
            // Positions count from 1, so script node 13 is expected as 14, not as its id 140.
            for ( int k = 0; k < 4; ++k ) EXPECT_EQ( model.m_connections[4 * e + k], tets[e][k] + 1 );
        }
        EXPECT_EQ( model.m_types[TetrahedronElement], 24 );
        EXPECT_EQ( model.m_element_type, TetrahedronElement );
        EXPECT_EQ( model.m_elemcoms, 4 );
        EXPECT_EQ( model.param->mult_element_type, 0 );
        EXPECT_EQ( model.m_ncomponents, 4 );
        // The 7 kinds are the scalars of all 4 components: 4 on nodes and 3 on elements.
        EXPECT_EQ( model.m_nkinds, 7 );
        EXPECT_EQ( model.m_nnodekinds, 4 );
        EXPECT_EQ( model.m_nelemkinds, 3 );
        EXPECT_EQ( Label( model.m_comp_names[1] ), "velocity        " );
        EXPECT_EQ( Label( model.m_comp_units[2] ), "kg/m3           " );
        EXPECT_EQ( model.m_veclens[3], 2 );
        // Value layouts 3 and 4 bring another null value, -1.0e8 instead of -999, and also set the
        // flag of kind 5. The flags are per kind, since index 5 is beyond the 4 components.
        const bool sparse = c.value_layout >= 3;
        EXPECT_EQ( model.m_nullflag[0], 1 );
        EXPECT_FLOAT_EQ( model.m_nulldata[0], sparse ? -1.0e8f : -999.0f );
        EXPECT_EQ( model.m_nullflag[5], sparse ? 1 : 0 );

        PrepareSteps( model );
        for ( int s = 1; s <= 2; ++s )
        {
            // Each step is read from its own file into the same model, which replaces the values
            // of the step before.
            ASSERT_EQ( avs.read_ucdbin_data( s ), 0 ) << this->errors();
            EXPECT_EQ( model.m_step_no, s );
            ExpectStep( model, ReadRows( dir + "/expected" + std::to_string( s ) + ".txt" ), s );
        }
    }
}

TEST_F( UcdBinaryInputTest, ChunkSizesReadTheSameArraysAndZeroIsRefused )
{
    // Read with the block size that the parameters start with, as the standard for the sizes
    // below.
    GlimFilterInfo reference;
    Bind( reference, DataDir + "/marked_nodes1_values1" );
    ASSERT_EQ( FilterIoAvs( &reference ).read_ucdbin_geom(), 0 );
    // The fixture has 24 elements and 96 connections. The sizes cover single items, a size that
    // divides neither count, both exact counts and one larger than either, so full, partial and
    // last chunks all occur.
    for ( const int64_t blocksize : { int64_t( 1 ), int64_t( 7 ), int64_t( 24 ), int64_t( 96 ), int64_t( 1024000 ) } )
    {
        GlimFilterInfo model;
        Bind( model, DataDir + "/marked_nodes1_values1" );
        model.param->blocksize = blocksize;
        ASSERT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 0 ) << blocksize;
        // 24 tetrahedra of 4 nodes with 4 bytes each; the arrays must agree byte for byte.
        EXPECT_EQ( 0, std::memcmp( model.m_connections.get(), reference.m_connections.get(), 96 * 4 ) );
        EXPECT_EQ( 0, std::memcmp( model.m_elem_ids.get(), reference.m_elem_ids.get(), 24 * 4 ) );
        EXPECT_EQ( 0, std::memcmp( model.m_materials.get(), reference.m_materials.get(), 24 * 4 ) );
    }
    // A chunk size of 0 or less could never move the read forward, so it has to be refused before
    // reading.
    for ( const int64_t blocksize : { int64_t( 0 ), int64_t( -5 ) } )
    {
        GlimFilterInfo model;
        Bind( model, DataDir + "/marked_nodes1_values1" );
        model.param->blocksize = blocksize;
        EXPECT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 255 );
    }
    EXPECT_NE( this->errors().find( "The blocksize -5 is not positive.\n" ), std::string::npos );
}

TEST_F( UcdBinaryInputTest, TwoElementTypesAreCountedByCode )
{
    GlimFilterInfo model;
    Bind( model, DataDir + "/mixed", 1, 1 );
    ASSERT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 0 );
    EXPECT_EQ( model.m_types[HexahedronElement], 5 );
    EXPECT_EQ( model.m_types[TetrahedronElement], 10 );
    // 5 hexahedra with 8 nodes and 10 tetrahedra with 4 give 40 + 40 = 80.
    EXPECT_EQ( model.m_connectsize, 80 );
    EXPECT_EQ( model.param->mult_element_type, 1 );
    EXPECT_EQ( model.m_element_type, HexahedronElement ) << "the first element's type";
    EXPECT_EQ( model.m_elemcoms, 8 );
    // This fixture carries geometry without values, which is a valid model.
    EXPECT_EQ( model.m_ncomponents, 0 );
    EXPECT_EQ( model.param->nodesearch, 0 );
}

TEST_F( UcdBinaryInputTest, EveryShortGeometryOrStepFileFails )
{
    // Thousands of reads: only their errors are logged.
    setenv( "FILTER_LOGFILE", this->path( "none/info" ).c_str(), 1 );
    const std::string dir = DataDir + "/marked_nodes4_values3";
    const std::string geometry = ReadFile( dir + "/ucd00001.bin" );
    // Each length has a fresh model, so nothing read from an earlier copy can make a short file
    // pass.
    for ( const size_t length : ShortLengths( geometry.size() ) )
    {
        this->copy( dir + "/ucd00001.bin", 1, length );
        GlimFilterInfo model;
        Bind( model, m_dir );
        ASSERT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 255 ) << length;
    }
    const std::string step = ReadFile( DataDir + "/bare_nodes1_values4/ucd00002.bin" );
    GlimFilterInfo model;
    // Step 1 is whole here, so the failures below can come only from the step file.
    LoadModel( model, DataDir + "/bare_nodes1_values4/ucd00001.bin" );
    // One reader and one model serve all the short files, so a failed step read must leave both
    // fit for the next read.
    FilterIoAvs avs( &model );
    for ( const size_t length : ShortLengths( step.size() ) )
    {
        this->copy( DataDir + "/bare_nodes1_values4/ucd00002.bin", 2, length );
        ASSERT_EQ( avs.read_ucdbin_data( 2 ), 255 ) << length;
    }
    EXPECT_NE( this->errors().find( "ends before its" ), std::string::npos );
}

TEST_F( UcdBinaryInputTest, BadRecordsFailWithAnErrorRecord )
{
    const std::string from = DataDir + "/marked_nodes1_values1/ucd00001.bin";
    const std::string bytes = ReadFile( from );
    // With markers: keyword 15, version 12, title 78, step 12, time 12 bytes; then the node count.
    const size_t node_count = 129 + 4;
    // The 24 tetrahedra have one type byte each with the value 4, so their record is found as a
    // run of 24 such bytes.
    const size_t types = bytes.find( std::string( 24, '\4' ) );
    ASSERT_NE( types, std::string::npos );
    // Behind the 24 type bytes come the marker that ends their record and the one that opens the
    // next, 4 bytes each.
    const size_t first_connection = types + 24 + 8;
    // Each patch makes one field wrong and leaves the file's length alone. Node ids are multiples
    // of 10, so 15 belongs to no node, and 1 << 28 is the 268435456 of the last message.
    const Patch cases[] = {
        { "quadratic pyramid", types + 3, "\x0c", "Unkown element type : 12\n" },
        { "quadratic line", types, "\x08", "Unkown element type : 8\n" },
        { "a node id no node has", first_connection, Word( 15 ), "names node 15, which is not in the model" },
        { "node id 0", node_count + 8 + 4, Word( 0 ), "has the id 0, not a positive id" },
        { "no nodes", node_count, Word( 0 ), "cannot hold the 0 nodes" },
        { "more nodes than the file holds", node_count, Word( 1 << 28 ), "cannot hold the 268435456 nodes" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.what );
        // Each copy starts again from the untouched fixture, so patches do not add up.
        this->copy( from, 1, std::string::npos, c.at, c.bytes );
        GlimFilterInfo model;
        Bind( model, m_dir );
        EXPECT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 255 );
        EXPECT_NE( this->errors().find( c.error ), std::string::npos ) << this->errors();
    }
    GlimFilterInfo model;
    Bind( model, m_dir + "/none" );
    EXPECT_EQ( FilterIoAvs( &model ).read_ucdbin_geom(), 255 );
    EXPECT_NE( this->errors().find( "can not open " + m_dir + "/none/ucd00001.bin .\n" ), std::string::npos );
}

TEST_F( UcdBinaryInputTest, StepFilesThatDisagreeWithTheModelFail )
{
    const std::string dir = DataDir + "/marked_nodes4_values3";
    // Offset 133 is the node count, as worked out for the marked file above. The model is loaded
    // from the whole step 1 file and only the step 2 file is patched, so the error arises from
    // comparing the two.
    const Patch cases[] = {
        { "fewer nodes", 133, Word( 17 ), "has 17 nodes in node layout 4, the model 18" },
        { "the other node layout", 145, Word( 1 ), "has 18 nodes in node layout 1, the model 18 in node layout 4" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.what );
        GlimFilterInfo model;
        LoadModel( model, dir + "/ucd00001.bin" );
        FilterIoAvs avs( &model );
        this->copy( dir + "/ucd00002.bin", 2, std::string::npos, c.at, c.bytes );
        EXPECT_EQ( avs.read_ucdbin_data( 2 ), 255 );
        EXPECT_NE( this->errors().find( c.error ), std::string::npos ) << this->errors();
    }
    // Step files of another series: other components.
    GlimFilterInfo model;
    LoadModel( model, dir + "/ucd00001.bin" );
    this->copy( DataDir + "/mixed/ucd00001.bin", 2 );
    FilterIoAvs avs( &model );
    EXPECT_EQ( avs.read_ucdbin_data( 2 ), 255 );
    // Bind gave the model steps 1 to 2, so step 3 must be refused for its number.
    EXPECT_EQ( avs.read_ucdbin_data( 3 ), 255 ) << "a step outside the model's steps";
    EXPECT_NE( this->errors().find( "do not hold step 3" ), std::string::npos );
}

TEST_F( UcdBinaryInputTest, ShrinkingToOneTypeKeepsItsElementsAndNodes )
{
    // Two tetrahedra on nodes 1-5 and a hexahedron on nodes 6-13.
    GlimFilterInfo model;
    model.m_nodes_per_type = UcdNodesPerType;
    model.m_nnodes = 13;
    model.m_nelements = 3;
    model.m_connectsize = 16;
    // Sizes follow the counts: 3 coordinates for each of 13 nodes, and 4 + 4 + 8 connections.
    ASSERT_TRUE( model.m_coords.allocate( 39 ) && model.m_ids.allocate( 13 ) && model.m_elem_ids.allocate( 3 ) &&
                 model.m_materials.allocate( 3 ) && model.m_elem_types.allocate( 3 ) && model.m_connections.allocate( 16 ) &&
                 model.m_subvolume_nodes.allocate( 13 ) && model.m_nodes_trans.allocate( 13 ) );
    for ( int j = 0; j < 13; ++j )
    {
        model.m_ids[j] = j + 1;
        // Each coordinate tells its node and axis, so a wrongly moved one shows: node index 12 has
        // z = 122.
        for ( int a = 0; a < 3; ++a ) model.m_coords[3 * j + a] = float( 10 * j + a );
    }
    const uint32_t connections[16] = { 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    std::memcpy( model.m_connections.get(), connections, sizeof( connections ) );
    const int8_t types[3] = { 4, 4, 7 };
    for ( int e = 0; e < 3; ++e )
    {
        model.m_elem_types[e] = types[e];
        model.m_materials[e] = 5 + e;
        model.m_elem_ids[e] = 100 + e;
    }
    // Only the hexahedron's nodes are entered. m_subvolume_nodes leads from the new index to the
    // old one, both from 0, while m_nodes_trans leads from the old index to the new number, which
    // starts at 1. Old index 5 becomes number 1.
    for ( int i = 0; i < 8; ++i )
    {
        model.m_subvolume_nodes[i] = 5 + i;
        model.m_nodes_trans[5 + i] = i + 1;
    }
    model.m_ncomponents = 2;
    FilterIoAvs avs( &model );
    // Shrinks the model in place to the 1 hexahedron and its 8 nodes, so the checks below read the
    // same arrays as were filled above.
    ASSERT_EQ( avs.write_ucdbin( HexahedronElement, 1, 8 ), 0 );
    EXPECT_EQ( model.m_nnodes, 8 );
    EXPECT_EQ( model.m_nelements, 1 );
    EXPECT_EQ( model.m_step_no, -1 );
    EXPECT_EQ( model.m_element_type, HexahedronElement );
    EXPECT_EQ( model.m_elemcoms, 8 );
    EXPECT_EQ( model.m_connectsize, 8 );
    // The material moves with its element, 5 + 2 = 7, but the element id is numbered anew and 102
    // becomes 1.
    EXPECT_EQ( model.m_materials[0], 7 );
    EXPECT_EQ( model.m_elem_ids[0], 1 );
    EXPECT_EQ( model.m_nnodecomponents, 2 );
    for ( int i = 0; i < 8; ++i )
    {
        // The old connections 6 to 13 become 1 to 8 through m_nodes_trans.
        EXPECT_EQ( model.m_connections[i], uint32_t( i + 1 ) );
        EXPECT_EQ( model.m_ids[i], i + 1 );
        EXPECT_FLOAT_EQ( model.m_coords[3 * i], float( 10 * ( 5 + i ) ) );
    }
    // The box is taken from the kept nodes alone: the smallest x is that of old index 5, and the
    // largest z that of old index 12.
    EXPECT_FLOAT_EQ( model.m_min[0], 50.0f );
    EXPECT_FLOAT_EQ( model.m_max[2], 122.0f );
    // This type is refused with 255 and the same message as in a file.
    EXPECT_EQ( avs.write_ucdbin( QuadraticPyramidElement, 0, 1 ), 255 );
    EXPECT_NE( this->errors().find( "Unkown element type : 12\n" ), std::string::npos );
}

} // end of namespace
