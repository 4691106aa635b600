/*
 * Tests the reading of UCD text data through a list file, whose head gives the step count and a
 * cycle word and whose step blocks hold geometry and values. Lists come from the fixture directory
 * or are written into the test directory. Tests of values keep a fixed order: read the geometry,
 * prepare the steps, then load each step into the same model. The model carries the state between
 * these calls, including the open list, whose position decides which blocks can still be found.
 * Failures show as the result 255 and as text in the error log.
 */
#include "filter/avs/FilterIoAvs.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/avs/UcdTestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace glim::filter;

namespace
{

const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_ucd";

// Gives each test a model and a reader bound to it. The list must be set through SetUpModel or
// List before the reader is used, because the reader takes its directory, list name and step range
// from the model's parameters.
class UcdAsciiInputTest : public FilterLogFixture
{
protected:
    // A model whose list is `name` in `dir`, converting steps first to last.
    void SetUpModel( const std::string& dir, const std::string& name, int first = 1, int last = 1 )
    {
        info.param->in_dir = dir;
        info.param->ucd_inp = name;
        info.param->start_step = first;
        info.param->end_step = last;
    }

    // A list written into the test directory.
    void List( const std::string& text, int first = 1, int last = 1 )
    {
        // The list name is the same on each call, so a second list in one test would replace the
        // first.
        this->write( "list.inp", text );
        this->SetUpModel( m_dir, "list.inp", first, last );
    }

    std::string errors() const { return ReadFile( this->path( "error.0000" ) ); }
    std::string infos() const { return ReadFile( this->path( "info.0000" ) ); }

    // Declared before avs, so that the model is constructed before the reader that gets its
    // address and is destroyed after it.
    GlimFilterInfo info;
    FilterIoAvs avs{ &info };
};

// The mesh the fixture script cut into tetrahedra: points, then each cell's 0-based nodes.
struct ScriptMesh
{
    std::vector<std::vector<double>> points;
    // Node numbers are held as doubles because ReadRows gives rows of doubles. They are cast back
    // where they are compared.
    std::vector<std::vector<double>> cells;
};

ScriptMesh ReadScriptMesh()
{
    const std::vector<std::vector<double>> rows = ReadRows( DataDir + "/mesh.txt" );
    ScriptMesh mesh;
    // The first row holds the node count nn. Rows 1 to nn are the points and the rest are cells,
    // so the cell count follows from the file's length.
    const size_t nn = static_cast<size_t>( rows.at( 0 ).at( 0 ) );
    mesh.points.assign( rows.begin() + 1, rows.begin() + 1 + nn );
    mesh.cells.assign( rows.begin() + 1 + nn, rows.end() );
    return mesh;
}

TEST_F( UcdAsciiInputTest, MeshioStepsInEveryCycleGiveTheirMeshValuesAndRanges )
{
    const ScriptMesh mesh = ReadScriptMesh();
    const std::vector<std::vector<double>> expected = ReadRows( DataDir + "/expected.txt" );
    const size_t nn = mesh.points.size();
    // The three lists hold the same mesh in different cycles. The first two are also run with the
    // list closed after preparation, which makes each step load open it for itself.
    const struct
    {
        const char* list;
        int steps;
        int cycle;
        bool keep_open; // the conversion keeps the list open; a step load opens it for one read
    } cases[] = { { "cycle1.inp", 3, 1, true }, { "cycle2.inp", 3, 2, true }, { "cycle3.inp", 2, 3, true },
                  { "cycle1.inp", 3, 1, false }, { "cycle2.inp", 3, 2, false } };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( std::string( c.list ) + ( c.keep_open ? " open" : " per step" ) );
        GlimFilterInfo model;
        model.param->in_dir = DataDir;
        model.param->ucd_inp = c.list;
        model.param->start_step = 1;
        model.param->end_step = c.steps;
        FilterIoAvs reader( &model );
        ASSERT_EQ( reader.read_ucd_inp_file(), 0 );
        EXPECT_EQ( model.param->nstep, c.steps );
        EXPECT_EQ( model.m_ucd_cycle, c.cycle );
        EXPECT_EQ( model.m_ucdbin, 0 );
        ASSERT_EQ( ReadUcdGeometry( model ), 0 ) << this->errors();
        EXPECT_TRUE( model.m_values.empty() ) << "the geometry pass reads no values";
        ASSERT_EQ( model.m_nnodes, static_cast<int64_t>( nn ) );
        ASSERT_EQ( model.m_nelements, static_cast<int64_t>( mesh.cells.size() ) );
        // Each cell is a tetrahedron, so the connection list has exactly four entries per element.
        EXPECT_EQ( model.m_connectsize, 4 * model.m_nelements );
        EXPECT_EQ( model.m_types[TetrahedronElement], model.m_nelements );
        EXPECT_EQ( model.m_element_type, TetrahedronElement );
        EXPECT_EQ( model.m_elemcoms, 4 );
        EXPECT_EQ( model.param->mult_element_type, 0 );
        EXPECT_EQ( model.param->nodesearch, 0 );
        for ( size_t j = 0; j < nn; ++j )
            for ( int a = 0; a < 3; ++a ) EXPECT_FLOAT_EQ( model.m_coords[3 * j + a], mesh.points[j][a] );
        for ( int a = 0; a < 3; ++a ) EXPECT_FLOAT_EQ( model.m_max[a], a == 0 ? 1.0f : a == 1 ? 1.5f : 1.25f );
        // meshio may reorder a cell's nodes; the cell must keep its node set.
        for ( size_t e = 0; e < mesh.cells.size(); ++e )
        {
            std::set<uint32_t> want, got;
            // The script counts nodes from 0 and the model from 1, so script node 0 is expected as
            // 1.
            for ( double v : mesh.cells[e] ) want.insert( static_cast<uint32_t>( v ) + 1 );
            for ( int k = 0; k < 4; ++k ) got.insert( model.m_connections[4 * e + k] );
            EXPECT_EQ( got, want ) << "cell " << e;
        }
        EXPECT_EQ( model.m_nnodecomponents, 2 );
        EXPECT_EQ( model.m_nelemcomponents, 2 );
        // A kind is one scalar: the vector lengths 1, 3, 1 and 2 add up to 7. The first two
        // components belong to the nodes and give 1 + 3 = 4 node kinds.
        EXPECT_EQ( model.m_nkinds, 7 );
        EXPECT_EQ( model.m_nnodekinds, 4 );
        const char* names[] = { "pressure        ", "velocity        ", "density         ", "flux            " };
        const int veclens[] = { 1, 3, 1, 2 };
        for ( int i = 0; i < 4; ++i )
        {
            // Labels keep their padding with spaces, and units also keep the space that follows
            // the comma in the list.
            EXPECT_EQ( Label( model.m_comp_names[i] ), names[i] );
            EXPECT_EQ( Label( model.m_comp_units[i] ), " real           " );
            EXPECT_EQ( model.m_veclens[i], veclens[i] );
        }

        PrepareSteps( model );
        // This must come after the geometry pass, which needs the open list.
        if ( !c.keep_open ) reader.close_ucd_inp_file();
        for ( int s = 1; s <= c.steps; ++s )
        {
            ASSERT_EQ( ReadUcdStep( model, s ), 0 ) << "step " << s;
            // A list the step read opened is closed again.
            EXPECT_EQ( static_cast<bool>( model.m_ucd_inp_file ), c.keep_open );
            // The expected rows of all steps stand one after another, nn per step, so step 2 takes
            // rows nn to 2 * nn - 1.
            const std::vector<std::vector<double>> rows( expected.begin() + ( s - 1 ) * nn, expected.begin() + s * nn );
            ExpectStep( model, rows, s );
        }
    }
}

TEST_F( UcdAsciiInputTest, ListHeadsAreReadByTheirFirstTwoLines )
{
    // Comment lines and blank lines do not count as head lines. The cycle word gives 1 for
    // data_geom, 2 for data, 3 for geom and 0 for any other word tried here. A head that starts
    // with the word instead of a step count is taken as binary: it is refused with 255, yet the
    // step count 1 and the cycle are still set.
    const struct
    {
        const char* text;
        int32_t result;
        int64_t nstep;
        int cycle;
        int ucdbin;
    } cases[] = { { "data\n", 255, 1, 2, 1 },
                  { "# a comment\n\ndata_geom\n", 255, 1, 1, 1 },
                  { "2\ndata\nstep1\n", 0, 2, 2, 0 },
                  { "5\ndata_geom\n", 0, 5, 1, 0 },
                  { "# steps\n4\n\n# cycle\ngeom\n", 0, 4, 3, 0 },
                  { "7\nnothing\n", 0, 7, 0, 0 } };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.text );
        GlimFilterInfo model;
        this->write( "head.inp", c.text );
        model.param->in_dir = m_dir;
        model.param->ucd_inp = "head.inp";
        FilterIoAvs reader( &model );
        EXPECT_EQ( reader.read_ucd_inp_file(), c.result );
        EXPECT_EQ( model.param->nstep, c.nstep );
        EXPECT_EQ( model.m_ucd_cycle, c.cycle );
        EXPECT_EQ( model.m_ucdbin, c.ucdbin );
    }
    EXPECT_NE( this->errors().find( "Not support ucd-binary by avsinp-file : " + m_dir + "/head.inp\n" ),
               std::string::npos );
    info.param->in_dir = m_dir;
    info.param->ucd_inp = "missing.inp";
    EXPECT_EQ( avs.read_ucd_inp_file(), 255 );
    EXPECT_NE( this->errors().find( "Can't open file : " + m_dir + "/missing.inp\n" ), std::string::npos );
    // After the failed open the reader has no list, and each later call must return 255 instead of
    // reading from a null file.
    EXPECT_EQ( avs.find_ucd_step( 1 ), 255 ) << "no list is open";
    EXPECT_EQ( avs.read_ucd_ascii_geom(), 255 );
    EXPECT_EQ( avs.skip_ucd_ascii_geom(), 255 );
}

TEST_F( UcdAsciiInputTest, KindWordsGiveTheirCodesAndNodeCounts )
{
    std::string text = "1\ndata\nstep1\n25 5 0 0 0\n";
    // Node n lies at x = n, y = 0, z = 0.5, with a tab before the last number to show that tabs
    // separate as well as spaces.
    for ( int n = 1; n <= 25; ++n ) text += std::to_string( n ) + " " + std::to_string( n ) + " 0\t0.5\n";
    // Writes consecutive node numbers with a decimal part, such as 2.0, which the reader must
    // still take as whole node ids.
    auto nodes = []( int from, int count ) {
        std::string s;
        for ( int k = 0; k < count; ++k ) s += " " + std::to_string( from + k ) + ".0";
        return s;
    };
    // One element of each of five kinds with 20, 8, 4, 8 and 1 nodes. The closing 0 0 declares
    // that the step has no node or element values.
    text += "1 3 hex2" + nodes( 1, 20 ) + "\n2 1 hex" + nodes( 2, 8 ) + "\n3 1 tet" + nodes( 3, 4 ) + "\n4 2 quad2" +
            nodes( 18, 8 ) + "\n5 9 pt 25\n0 0\n";
    this->List( text );
    ASSERT_EQ( avs.read_ucd_inp_file(), 0 );
    ASSERT_EQ( avs.find_ucd_step( 1 ), 0 );
    ASSERT_EQ( avs.read_ucd_ascii_geom(), 0 );
    const int8_t codes[] = { 14, 7, 4, 10, 0 };
    for ( int e = 0; e < 5; ++e ) EXPECT_EQ( info.m_elem_types[e], codes[e] );
    EXPECT_EQ( info.m_connectsize, 20 + 8 + 4 + 8 + 1 );
    // Connections are packed without gaps. The hex starts after the 20 nodes of hex2, and the pt
    // entry is at 20 + 8 + 4 + 8 = 40.
    EXPECT_EQ( info.m_connections[20], 2u );
    EXPECT_EQ( info.m_connections[40], 25u );
    EXPECT_EQ( info.m_materials[4], 9 );
    // The five codes differ, so together with the codes checked above the sum shows that each
    // element was counted once.
    EXPECT_EQ( info.m_types[14] + info.m_types[7] + info.m_types[4] + info.m_types[10] + info.m_types[0], 5 );
    // With mixed kinds, the single type and its node count follow the last element read here,
    // while the binary reader keeps the first.
    EXPECT_EQ( info.m_element_type, 0 ) << "the last element's kind";
    EXPECT_EQ( info.m_elemcoms, 1 );
    EXPECT_EQ( info.param->mult_element_type, 1 );
    EXPECT_FLOAT_EQ( info.m_coords[3 * 24], 25.0f );
    EXPECT_FLOAT_EQ( info.m_max[2], 0.5f );
    EXPECT_NE( this->infos().find( "|||| Hexa2   (type14)  :          1\n" ), std::string::npos );
}

TEST_F( UcdAsciiInputTest, NodeIdsOtherThanTheirPositionsSetNodesearch )
{
    // The ids 10, 20 and 30 differ from the positions 1, 2 and 3, and the triangle names them out
    // of order, so an id taken for a position could not pass unseen.
    this->List( "1\ndata\nstep1\n3 1\n10 0 0 0\n20 1 0 0\n30 0 1 0\n1 1 tri 30 10 20\n1 0\n1 1\nt, K\n"
                "10 1.5\n20 2.5\n30 3.5\n" );
    ASSERT_EQ( ReadUcdGeometry( info ), 0 );
    EXPECT_EQ( info.param->nodesearch, 1 );
    EXPECT_NE( this->infos().find( "     mids[         0]        : 10\n" ), std::string::npos );
    EXPECT_EQ( info.m_connections[0], 30u ) << "connections keep the ids until they are renumbered";
    PrepareSteps( info );
    // Id 30 belongs to the third node, so preparing the steps turns it into position 3.
    EXPECT_EQ( info.m_connections[0], 3u );
    ASSERT_EQ( ReadUcdStep( info, 1 ), 0 );
    EXPECT_FLOAT_EQ( info.m_values[2], 3.5f );
    EXPECT_FLOAT_EQ( info.m_value_max[0], 3.5f );
    EXPECT_FLOAT_EQ( info.m_value_min[0], 1.5f );
}

TEST_F( UcdAsciiInputTest, ElementValuesOfANodeInNoElementAreZero )
{
    // Two node values and one element value; node 4 is in no element.
    this->List( "1\ndata\nstep1\n4 2\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 5 5 5\n1 1 line 1 2\n2 1 line 2 3\n"
                "2 1\n2 1 1\na, x\nb, y\n1 1 10\n2 2 20\n3 3 30\n4 4 40\n1 1\nc, z\n1 6\n2 9\n" );
    ASSERT_EQ( ReadUcdGeometry( info ), 0 );
    PrepareSteps( info );
    ASSERT_EQ( ReadUcdStep( info, 1 ), 0 );
    // The third column is an element value averaged over the elements that use the node. Node 2 is
    // in both lines and gets (6 + 9) / 2 = 7.5, nodes 1 and 3 take the value of their one element,
    // and node 4 gets 0 because it has none to average.
    const float want[4][3] = { { 1, 10, 6 }, { 2, 20, 7.5f }, { 3, 30, 9 }, { 4, 40, 0 } };
    for ( int j = 0; j < 4; ++j )
        for ( int k = 0; k < 3; ++k ) EXPECT_FLOAT_EQ( info.m_values[3 * j + k], want[j][k] ) << j << " " << k;
}

TEST_F( UcdAsciiInputTest, CycleTwoSkipsTheGeometryOfStepOneOnlyWhateverTheFirstStep )
{
    // Only the block of step 1 carries this geometry. The model converts steps 2 and 3, so the
    // geometry must come from a step that is itself not converted.
    const std::string geometry = "3 1\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 tri 1 2 3\n";
    auto data = []( int s ) {
        return "1 0\n1 1\nq, u\n1 " + std::to_string( s ) + "\n2 " + std::to_string( 2 * s ) + "\n3 0.5\n";
    };
    this->List( "3\ndata\nstep1\n" + geometry + data( 1 ) + "step2\n" + data( 2 ) + "step3\n" + data( 3 ), 2, 3 );
    ASSERT_EQ( ReadUcdGeometry( info ), 0 );
    PrepareSteps( info );
    for ( int s = 2; s <= 3; ++s )
    {
        ASSERT_EQ( ReadUcdStep( info, s ), 0 ) << s;
        EXPECT_FLOAT_EQ( info.m_values[1], 2.0f * s );
        // Ranges are indexed from the first converted step, not from step 1. Step 2 has the values
        // 2, 4 and 0.5 and puts its maximum 4 at index 0; step 3 puts 6 at index 1.
        EXPECT_FLOAT_EQ( info.m_value_max[s - 2], 2.0f * s );
        EXPECT_FLOAT_EQ( info.m_value_min[s - 2], 0.5f );
    }
}

TEST_F( UcdAsciiInputTest, StepOneIsFoundBeforeStepTen )
{
    std::string text = "10\ndata\n";
    // The word step1 is also the beginning of step10, so each block has its own line of text to
    // show which one was found.
    for ( int s = 1; s <= 10; ++s ) text += "step" + std::to_string( s ) + "\nline of step " + std::to_string( s ) + "\n";
    this->List( text );
    ASSERT_EQ( avs.read_ucd_inp_file(), 0 );
    ASSERT_EQ( avs.find_ucd_step( 1 ), 0 );
    char line[64] = {};
    // A found step leaves the list just behind its step line, so the next read gives the first
    // line of the block.
    ASSERT_NE( std::fgets( line, sizeof( line ), info.m_ucd_inp_file.get() ), nullptr );
    EXPECT_STREQ( line, "line of step 1\n" );
    ASSERT_EQ( avs.find_ucd_step( 10 ), 0 );
    ASSERT_NE( std::fgets( line, sizeof( line ), info.m_ucd_inp_file.get() ), nullptr );
    EXPECT_STREQ( line, "line of step 10\n" );
    EXPECT_EQ( avs.find_ucd_step( 2 ), 255 ) << "blocks are searched forward";
}

TEST_F( UcdAsciiInputTest, BadListsFailWithAnErrorRecord )
{
    // With data_geom each step block repeats the geometry before its values, so a case can break
    // either part of either step.
    const std::string head = "2\ndata_geom\nstep1\n";
    const std::string geometry = "3 1\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 tri 1 2 3\n";
    const std::string data = "1 0\n1 1\nq, u\n1 1\n2 2\n3 3\n";
    const struct
    {
        const char* what;
        std::string text;
        // Tells which pass must notice the fault. The geometry pass also checks the value counts
        // and the number of value lines of its block, but a value line that is too short is found
        // only when the step is loaded.
        bool geometry_fails;
        const char* error;
    } cases[] = {
        { "short node lines", head + "3 1\n1 0 0 0\n2 1 0 0\n", true, "ends after 2 of its 3 node lines" },
        { "counts beyond the file", head + "300 100\n1 0 0 0\n", true, "cannot hold the 300 nodes and 100 elements" },
        { "a node line ends early", head + "3 1\n1 0 0 0\n2 1 0\n3 0 1 0\n1 1 tri 1 2 3\n" + data, true,
          "does not hold an id and three coordinates" },
        { "node outside the model", head + "3 1\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 tri 1 2 4\n" + data, true,
          "names node 4, which is not in the model" },
        { "node id 0", head + "3 1\n0 0 0 0\n1 1 0 0\n2 0 1 0\n1 1 tri 0 1 2\n" + data, true, "not a positive id" },
        { "unknown node id", head + "3 1\n10 0 0 0\n20 1 0 0\n30 0 1 0\n1 1 tri 10 20 25\n" + data, true,
          "names node 25, which is not in the model" },
        { "element line ends early", head + "3 1\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 tri 1 2\n" + data, true,
          "does not hold an id, a material, a kind and its nodes" },
        { "too few elements", head + "3 2\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 tri 1 2 3\n", true, "element lines" },
        { "negative count", head + "-3 1\n", true, "counts of 0 or more" },
        { "vector lengths that do not add up", head + geometry + "2 0\n1 1\nq, u\n1 1 1\n2 2 2\n3 3 3\n", true,
          "add up to 2" },
        { "short value lines", head + geometry + "1 0\n1 1\nq, u\n1 1\n2 2\n", true, "value lines" },
        { "value line without its values", head + geometry + "1 0\n1 1\nq, u\n1\n2 2\n3 3\n", false,
          "does not hold an id and 1 values" },
        { "missing step block", head + geometry + data, false, "The block of step 2 is missing" },
        { "step with other counts", head + geometry + data + "step2\n" + geometry + "2 0\n1 2\nq, u\n1 1 1\n2 2 2\n3 3 3\n",
          false, "has 2 node and 0 element values, the model 1 and 0" },
        { "step with another geometry", head + geometry + data + "step2\n3 2\n", false,
          "has 3 nodes and 2 elements, the model 3 and 1" },
        { "step ends inside its geometry", head + geometry + data + "step2\n3 1\n1 0 0 0\n", false,
          "ends inside a geometry" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.what );
        GlimFilterInfo model;
        this->write( "bad.inp", c.text );
        model.param->in_dir = m_dir;
        model.param->ucd_inp = "bad.inp";
        model.param->start_step = 1;
        model.param->end_step = 2;
        // The log is removed before each case, so that a message found below cannot stem from an
        // earlier one.
        std::filesystem::remove( this->path( "error.0000" ) );
        const int32_t geometry_result = ReadUcdGeometry( model );
        if ( c.geometry_fails )
            EXPECT_EQ( geometry_result, 255 );
        else
        {
            ASSERT_EQ( geometry_result, 0 );
            PrepareSteps( model );
            const int32_t first = ReadUcdStep( model, 1 );
            // The error may lie in either step. If step 1 has already failed, step 2 is not read.
            EXPECT_TRUE( first == 255 || ReadUcdStep( model, 2 ) == 255 );
        }
        EXPECT_NE( this->errors().find( c.error ), std::string::npos ) << this->errors();
    }
}

} // end of namespace
