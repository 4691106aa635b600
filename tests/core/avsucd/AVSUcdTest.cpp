/*
 * Feeds the AVS UCD reader files with known contents and compares the arrays it fills with numbers
 * worked out by hand. The texts are written to a directory that belongs to the running test, or
 * come from the data directory. AVSUcd reads in its constructor, so each test looks at succeeded()
 * first and then at counts, coordinates, connections and values. Failures are judged by the text
 * captured from stderr around the constructor or write(). Written volumes are read again by a
 * second AVSUcd and compared with the first.
 */
#include "core/avsucd/AVSUcd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using qiv::AVSUcd;

class AVSUcdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name together keep test processes that run side by side out
        // of each other's files.
        m_dir = fs::temp_directory_path() / ( "glim_avsucd_" + std::to_string( ::getpid() ) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name() );
        // A run that was killed before TearDown may have left a directory of the same name behind.
        // Removing a path that does not exist is no error.
        fs::remove_all( m_dir );
        fs::create_directories( m_dir );
    }
    // GoogleTest calls this even after a failed ASSERT has left the test body early, so the files
    // go in that case too.
    void TearDown() override { fs::remove_all( m_dir ); }

    // Binary mode keeps the line ends as given, which the carriage return test depends on. The
    // stream closes when the function returns, so the file is complete before the caller opens it.
    // A second call with the same name replaces the earlier file.
    std::string put( const std::string& bytes, const std::string& name = "volume.inp" ) const
    {
        const std::string path = ( m_dir / name ).string();
        std::ofstream out( path, std::ios::binary );
        out << bytes;
        return path;
    }

    // A file that cannot be opened gives an empty string, so the caller's search for expected text
    // fails instead of throwing.
    std::string get( const std::string& path ) const
    {
        std::ifstream in( path, std::ios::binary );
        return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
    }

    fs::path m_dir;
};

// GLIM_TEST_DATA_DIR has to be defined as a string when the test is compiled.
std::string Fixture( const std::string& name )
{
    return std::string( GLIM_TEST_DATA_DIR ) + "/avsucd/" + name;
}

// Copies the array into a vector so that EXPECT_EQ can compare it with a literal list and print
// both sides when they differ.
template <typename T>
std::vector<T> Vec( const qiv::ValueArray<T>& a )
{
    return std::vector<T>( a.data(), a.data() + a.size() );
}

// Four nodes, one tetrahedron, one scalar component.
const std::string OneTet = "4 1 1 0 0\n"
                           "1 0 0 0\n"
                           "2 1 0 0\n"
                           "3 0 1 0\n"
                           "4 0 0 1\n"
                           "1 0 tet 1 2 3 4\n"
                           "1 1\n"
                           "density, g/cc\n"
                           "1 0.5\n"
                           "2 1.5\n"
                           "3 2.5\n"
                           "4 3.5\n";

// The same volume as the step of a multi-step file.
std::string OneTetStep()
{
    // Unlike OneTet, the first line gives just the node and element counts, and the number of
    // values per node has a line of its own after the elements. To be read, it needs a step count,
    // a cycle word and a step label in front of it.
    return "4 1\n"
           "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n"
           "1 0 tet 1 2 3 4\n"
           "1\n"
           "1 1\n"
           "density, g/cc\n"
           "1 0.5\n2 1.5\n3 2.5\n4 3.5\n";
}

TEST_F( AVSUcdTest, ReadsMeshioHexahedraWithVectorComponentMajor )
{
    AVSUcd ucd( Fixture( "meshio_hex.inp" ) );
    ASSERT_TRUE( ucd.succeeded() );
    EXPECT_STREQ( "qiv::AVSUcd", ucd.className() );
    EXPECT_EQ( 1u, ucd.nsteps() );
    EXPECT_EQ( AVSUcd::DataGeometry, ucd.cycleType() );
    EXPECT_EQ( AVSUcd::Hexahedra, ucd.elementType() );
    EXPECT_EQ( 12u, ucd.nnodes() );
    EXPECT_EQ( 2u, ucd.nelements() );
    // This counts the values of both components in the file, 3 + 1. The values() array holds the
    // first component alone, hence 12 x 3 = 36 entries further down and not 48.
    EXPECT_EQ( 4u, ucd.nvaluesPerNode() );
    EXPECT_EQ( 2u, ucd.ncomponents() );
    EXPECT_EQ( ( std::vector<uint64_t>{ 3, 1 } ), ucd.veclens() );
    EXPECT_EQ( ( std::vector<std::string>{ "velocity", "temperature" } ), ucd.componentNames() );
    // The unit follows a comma and a blank, and keeps the blank.
    EXPECT_EQ( ( std::vector<std::string>{ " real", " real" } ), ucd.componentUnits() );

    // The points given to the writer: x over 0, 1, 2.25, then y over 0, 1, then z over 0, 1.5.
    std::vector<float> coords;
    // x runs fastest and z slowest, giving 3 x 2 x 2 = 12 nodes. Node 5 is (2.25, 1, 0) and node 6
    // starts the upper layer at (0, 0, 1.5).
    for ( float z : { 0.0f, 1.5f } )
        for ( float y : { 0.0f, 1.0f } )
            for ( float x : { 0.0f, 1.0f, 2.25f } ) coords.insert( coords.end(), { x, y, z } );
    EXPECT_EQ( coords, Vec( ucd.coords() ) );

    // meshio lists a hexahedron's top face first; the reader keeps the file's order.
    EXPECT_EQ( ( std::vector<unsigned int>{ 6, 7, 10, 9, 0, 1, 4, 3, 7, 8, 11, 10, 1, 2, 5, 4 } ),
               Vec( ucd.connections() ) );

    // velocity of node i was (i + 0.5, -2i, 100 + i): component k of node n at k x 12 + n.
    ASSERT_EQ( 36u, ucd.values().size() );
    // For node 2 this expects 2.5 at index 2, -4 at index 14 and 102 at index 26.
    for ( unsigned int n = 0; n < 12; ++n )
    {
        EXPECT_FLOAT_EQ( n + 0.5f, ucd.values()[n] );
        EXPECT_FLOAT_EQ( -2.0f * n, ucd.values()[12 + n] );
        EXPECT_FLOAT_EQ( 100.0f + n, ucd.values()[24 + n] );
    }
}

TEST_F( AVSUcdTest, ReadsMeshioTetrahedraWithScalar )
{
    AVSUcd ucd( Fixture( "meshio_tet.inp" ) );
    ASSERT_TRUE( ucd.succeeded() );
    EXPECT_EQ( AVSUcd::Tetrahedra, ucd.elementType() );
    EXPECT_EQ( 6u, ucd.nnodes() );
    EXPECT_EQ( 3u, ucd.nelements() );
    EXPECT_EQ( ( std::vector<float>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, -1, 0.5f, 0.25f } ), Vec( ucd.coords() ) );
    // meshio writes a tetrahedron's last two nodes swapped.
    EXPECT_EQ( ( std::vector<unsigned int>{ 0, 1, 3, 2, 1, 2, 4, 3, 0, 2, 5, 3 } ), Vec( ucd.connections() ) );
    // A scalar component gives one value per node, six here. Each of these numbers is exact in
    // binary floating point, so they can be compared without a tolerance.
    EXPECT_EQ( ( std::vector<float>{ 0.125f, 1.0f, 2.5f, -4.0f, 1000.0f, 7.75f } ), Vec( ucd.values() ) );
    EXPECT_EQ( "pressure", ucd.componentNames().at( 0 ) );
}

// Runs the same volume with both kinds of line end and expects identical results, with comment
// lines skipped before the header.
TEST_F( AVSUcdTest, SingleStepWithCommentsAndCarriageReturns )
{
    std::string text = "# a comment\n#another\n" + OneTet;
    std::string crlf;
    for ( char c : text )
    {
        // Every line feed gets a carriage return in front of it, the last one included.
        if ( c == '\n' ) crlf += '\r';
        crlf += c;
    }
    for ( const std::string& bytes : { text, crlf } )
    {
        AVSUcd ucd( put( bytes ) );
        ASSERT_TRUE( ucd.succeeded() );
        EXPECT_EQ( 1u, ucd.nsteps() );
        // This layout has no label line, so there is no text a step comment could come from.
        EXPECT_EQ( "", ucd.stepComment() );
        EXPECT_EQ( ( std::vector<unsigned int>{ 0, 1, 2, 3 } ), Vec( ucd.connections() ) );
        EXPECT_EQ( ( std::vector<float>{ 0.5f, 1.5f, 2.5f, 3.5f } ), Vec( ucd.values() ) );
        EXPECT_EQ( "density", ucd.componentNames().at( 0 ) );
        // The unit ends its line, so a carriage return left in place by the reader would show up
        // here as an extra character.
        EXPECT_EQ( " g/cc", ucd.componentUnits().at( 0 ) );
    }
}

// A first line that holds a single number is a step count and selects the layout with a cycle word
// and step labels. These tests fix that the first step is the one read, whatever the count says.
TEST_F( AVSUcdTest, MultiStepLayouts )
{
    struct Case
    {
        const char* name;
        std::string head;
        bool ok;
        AVSUcd::CycleType cycle;
    };
    // With a single step an unknown cycle word is accepted and reported as UnknownCycleType; the
    // same kind of word with two steps is an error in BadFilesFailWithMessage. In the last row the
    // search must pass over "step10 x": matching the bare prefix "step1" would stop there and take
    // the wrong comment.
    const Case cases[] = {
        { "one step, data", "1\ndata\nstep1 first\n", true, AVSUcd::Data },
        { "one step, unknown word", "1\nsomething\nstep1 first\n", true, AVSUcd::UnknownCycleType },
        { "one step, geom", "# c\n1\ngeom\nstep1 first\n", true, AVSUcd::Geometry },
        { "three steps, data_geom, lines before the label", "3\ndata_geom\nstep10 x\njunk line\nstep1 first\n", true,
          AVSUcd::DataGeometry },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The text after the first step would not survive reading, since node id 9 is out of range
        // for 4 nodes. Success therefore shows that the reader stops after step1.
        AVSUcd ucd( put( c.head + OneTetStep() + "step2 second\n4 1\n9 9 9 9\n" ) );
        ASSERT_EQ( c.ok, ucd.succeeded() );
        EXPECT_EQ( c.cycle, ucd.cycleType() );
        // The comment is what follows the label and its blank: "step1 first" gives "first".
        EXPECT_EQ( "first", ucd.stepComment() );
        EXPECT_EQ( 4u, ucd.nnodes() );
        EXPECT_EQ( 1u, ucd.nelements() );
        EXPECT_EQ( 1u, ucd.nvaluesPerNode() );
        EXPECT_EQ( ( std::vector<float>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 } ), Vec( ucd.coords() ) );
        EXPECT_EQ( ( std::vector<float>{ 0.5f, 1.5f, 2.5f, 3.5f } ), Vec( ucd.values() ) );
    }

    // A label line without a comment leaves the comment empty.
    AVSUcd bare( put( "1\ndata_geom\nstep1\n" + OneTetStep() ) );
    ASSERT_TRUE( bare.succeeded() );
    EXPECT_EQ( "", bare.stepComment() );
    EXPECT_EQ( 1u, bare.nsteps() );
}

// Node and value lines are placed by their id, while elements keep the order of their lines and
// their own ids are ignored.
TEST_F( AVSUcdTest, NodesInAnyOrderAndElementsInFileOrder )
{
    AVSUcd ucd( put( "5 3 1 0 0\n"
                     "5 4 4 4\n4 3 3 3\n3 2 2 2\n2 1 1 1\n1 0 0 0\n"
                     "7 1 tet 1 2 3 4\n"
                     "3 1 tet 2 3 4 5\n"
                     "9 2 tet 5 4 3 1\n"
                     "1 1\n"
                     "v\n"
                     "5 50\n4 40\n3 30\n2 20\n1 10\n" ) );
    ASSERT_TRUE( ucd.succeeded() );
    // The line "5 4 4 4" comes first in the file but fills entries 12 to 14, the place of node 5.
    EXPECT_EQ( ( std::vector<float>{ 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4 } ), Vec( ucd.coords() ) );
    // Ids drop by one on the way in: "2 3 4 5" of the second element becomes 1, 2, 3, 4. Sorting
    // by the element ids 7, 3, 9 would have put that element first.
    EXPECT_EQ( ( std::vector<unsigned int>{ 0, 1, 2, 3, 1, 2, 3, 4, 4, 3, 2, 0 } ), Vec( ucd.connections() ) );
    EXPECT_EQ( ( std::vector<float>{ 10, 20, 30, 40, 50 } ), Vec( ucd.values() ) );
    // No comma: the whole line is the name, the unit is empty.
    EXPECT_EQ( "v", ucd.componentNames().at( 0 ) );
    EXPECT_EQ( "", ucd.componentUnits().at( 0 ) );
}

// The file declares a scalar and a three-value vector, 1 + 3 = 4 values per node. The vector's
// columns are filled with 9 so that a value taken from the wrong column stands out.
TEST_F( AVSUcdTest, FirstOfSeveralComponentsIsRead )
{
    AVSUcd ucd( put( "4 1 4 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n1 0 tet 1 2 3 4\n"
                     "2 1 3\n"
                     "scalar name,unit a\n"
                     "vec,m/s\n"
                     "1 1 9 9 9\n2 2 9 9 9\n3 3 9 9 9\n4 4 9 9 9\n" ) );
    ASSERT_TRUE( ucd.succeeded() );
    // The lengths of both components are reported, although values() holds the first one's data
    // alone.
    EXPECT_EQ( ( std::vector<uint64_t>{ 1, 3 } ), ucd.veclens() );
    EXPECT_EQ( ( std::vector<float>{ 1, 2, 3, 4 } ), Vec( ucd.values() ) );
    EXPECT_EQ( "scalar name", ucd.componentNames().at( 0 ) );
    EXPECT_EQ( "unit a", ucd.componentUnits().at( 0 ) );
}

TEST_F( AVSUcdTest, QuadraticElements )
{
    std::string nodes;
    for ( int i = 1; i <= 20; ++i ) nodes += std::to_string( i ) + " " + std::to_string( i ) + " 0 0\n";
    std::string values;
    for ( int i = 1; i <= 20; ++i ) values += std::to_string( i ) + " " + std::to_string( i * 2 ) + "\n";
    std::string hex2 = "1 0 hex2";
    // The node ids run from 20 down to 1, so a reader that sorted or regrouped the 20 nodes of the
    // element would give another list.
    for ( int i = 20; i >= 1; --i ) hex2 += " " + std::to_string( i );
    AVSUcd ucd( put( "20 1 1 0 0\n" + nodes + hex2 + "\n1 1\nv,u\n" + values ) );
    ASSERT_TRUE( ucd.succeeded() );
    EXPECT_EQ( AVSUcd::Hexahedra2, ucd.elementType() );
    std::vector<unsigned int> reversed;
    // The loop ends when i reaches 0, before the unsigned counter could wrap. The list runs from
    // 19 down to 0.
    for ( unsigned int i = 20; i >= 1; --i ) reversed.push_back( i - 1 );
    EXPECT_EQ( reversed, Vec( ucd.connections() ) );
}

// Each case breaks a file at one stage of reading and expects the message of that stage, so the
// table also fixes which check comes first. A reworded message in the reader needs its row changed
// here.
TEST_F( AVSUcdTest, BadFilesFailWithMessage )
{
    const std::string nodes = "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n";
    // Completes a file after its element lines, so that a case with an earlier defect is not
    // reported as ending too soon.
    const std::string tail = "1 1\nv,u\n1 1\n2 2\n3 3\n4 4\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        { "empty file", "", "Unexpected EOF in skipping header comments." },
        { "comments only", "# a\n# b\n", "Unexpected EOF in skipping header comments." },
        { "two steps, data", "2\ndata\n" + OneTetStep(), "Cycle type \"data\" is not supported." },
        { "two steps, geom", "2\ngeom\n" + OneTetStep(), "Cycle type \"geom\" is not supported." },
        { "two steps, other word", "2\ndata_geometry\n" + OneTetStep(), "Unknown cycle type." },
        { "ends after the step count", "1\n", "Unexpected EOF in reading cycle type." },
        { "no step label", "1\ndata\nstep2\n" + OneTetStep(), "Unexpected EOF in seeking target step." },
        { "ends after the label", "1\ndata\nstep1 c\n", "Unexpected EOF in reading nnodes and nelements." },
        { "ends before nvalues", "1\ndata\nstep1\n4 1\n" + nodes + "1 0 tet 1 2 3 4\n",
          "Unexpected EOF in reading nvalues per node." },
        { "no element line", "4 1 1 0 0\n" + nodes, "Unexpected EOF in reading first line of connections." },
        { "ends inside the elements", "4 2 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n", "Unexpected EOF in reading connections." },
        { "capital element word", "4 1 1 0 0\n" + nodes + "1 0 TET 1 2 3 4\n" + tail, "Unknown element type." },
        { "prism", "6 1 1 0 0\n" + nodes + "5 0 0 2\n6 0 0 3\n1 0 prism 1 2 3 4 5 6\n", "Unknown element type." },
        { "element line without word", "4 1 1 0 0\n" + nodes + "1 0\n" + tail, "Unknown element type." },
        { "hex then hex2", "8 2 1 0 0\n1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n5 0 0 0\n6 0 0 0\n7 0 0 0\n8 0 0 0\n"
                           "1 0 hex 1 2 3 4 5 6 7 8\n2 0 hex2 1 2 3 4 5 6 7 8\n",
          "Multi-element type is not supported." },
        { "no component count line", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n",
          "Unexpected EOF in reading ncomponents per node" },
        { "missing component name line", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n2 1 1\nv,u\n",
          "Unexpected EOF in reading component name and unit" },
        { "header without counts", "4 1\n", "does not give the numbers of nodes, elements" },
        { "negative node count", "-4 1 1 0 0\n" + nodes, "Negative number of nodes" },
        { "node count beyond the file", "2000000000 1 1 0 0\n" + nodes, "The file is too short for 2000000000 nodes." },
        { "node lines end with the file", "5 1 1 0 0\n1 0 0 0\n", "Unexpected EOF in reading node coordinates." },
        { "node id 0", "4 1 1 0 0\n0 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n", "Node id 0 in a node line is out of range" },
        { "node id above the count", "4 1 1 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n5 0 0 1\n", "Node id 5 in a node line" },
        { "node line lacks a coordinate", "4 1 1 0 0\n1 0 0 0\n2 1 0\n3 0 1 0\n4 0 0 1\n",
          "Line 3 does not hold a node id and three coordinates." },
        { "blank line among nodes", "4 1 1 0 0\n1 0 0 0\n\n3 0 1 0\n4 0 0 1\n", "does not hold a node id" },
        { "tab is no separator", "4 1 1 0 0\n1\t0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n", "does not hold a node id" },
        { "element node id out of range", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 99\n" + tail,
          "Node id 99 in an element line is out of range 1 to 4." },
        { "element node id 0", "4 1 1 0 0\n" + nodes + "1 0 tet 0 1 2 3\n" + tail, "Node id 0 in an element line" },
        { "element lacks node ids", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3\n" + tail, "node ids of a \"tet\" element" },
        { "no elements", "4 0 1 0 0\n" + nodes + tail, "The file has no elements." },
        { "no components", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n0\n", "The file has no node data component." },
        { "vector lengths missing", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n2 1\nv,u\nw,u\n",
          "The component line gives 1 of 2 vector lengths." },
        { "vector length 0", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n1 0\nv,u\n", "Vector length 0 of component 1" },
        { "vector length beyond the file", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n1 2000000000\nv,u\n1 1\n",
          "The file is too short for 4 node values." },
        { "element count beyond the file", "4 2000000000 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n" + tail,
          "The file is too short for 2000000000 elements." },
        { "value lines end with the file", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n1 1\nv,u\n1 1\n2 2\n",
          "Unexpected EOF in reading node values." },
        { "value node id out of range", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n1 1\nv,u\n1 1\n2 2\n3 3\n7 4\n",
          "Node id 7 in a value line" },
        { "value line lacks values", "4 1 1 0 0\n" + nodes + "1 0 tet 1 2 3 4\n1 3\nv,u\n1 1 1 1\n2 2 2\n3 3 3 3\n4 4 4 4\n",
          "does not hold a node id and 3 values." },
        { "line longer than the buffer", "4 1 1 0 0\n1 0 0 0" + std::string( 600, ' ' ) + "\n2 1 0 0\n",
          "Line 2 is longer than 511 characters." },
        { "long line in the comments", "#" + std::string( 700, 'x' ) + "\n" + OneTet, "Line 1 is longer than 511 characters." },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        const std::string path = put( c.bytes );
        ::testing::internal::CaptureStderr();
        // The constructor itself reports the error, so the capture has to be running before this
        // line.
        AVSUcd ucd( path );
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE( ucd.succeeded() );
        // The name is kept after a failed read as well.
        EXPECT_EQ( path, ucd.fileName() );
        // Position 0 means that nothing else was printed ahead of the message. The rest is
        // searched for the expected part alone, as the rows hold fragments of the full text.
        EXPECT_EQ( 0u, err.find( "QIV ERROR: " + path + ": " ) ) << err;
        EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
    }
}

// The limit of 511 counts the characters before the line end: 7 characters and 504 blanks are
// accepted, while the 607-character line in the table of bad files is refused. The last value line
// has no line end and must still be read.
TEST_F( AVSUcdTest, LineOfExactlyTheBufferLengthIsRead )
{
    const std::string first = "1 0 0 0";
    const std::string padded = first + std::string( 511 - first.size(), ' ' );
    AVSUcd ucd( put( "4 1 1 0 0\n" + padded + "\n2 1 0 0\n3 0 1 0\n4 0 0 1\n1 0 tet 1 2 3 4\n1 1\nv,u\n1 1\n2 2\n3 3\n4 4" ) );
    EXPECT_TRUE( ucd.succeeded() );
    EXPECT_EQ( ( std::vector<float>{ 1, 2, 3, 4 } ), Vec( ucd.values() ) );
}

TEST_F( AVSUcdTest, MissingFileIsReported )
{
    // The directory exists and the file does not, so opening is the step that fails.
    const std::string path = ( m_dir / "absent.inp" ).string();
    ::testing::internal::CaptureStderr();
    AVSUcd ucd( path );
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE( ucd.succeeded() );
    EXPECT_EQ( path, ucd.fileName() );
    EXPECT_NE( std::string::npos, err.find( "Cannot open " + path + "." ) ) << err;
}

// The check looks at the name alone, so none of these files needs to exist. It takes the part
// after the last dot, in all lower or all upper case: "x.tar.inp" passes, "a.ucd.gz" and "a.Inp"
// do not.
TEST( AVSUcdExtension, CheckFileExtension )
{
    const std::pair<const char*, bool> cases[] = {
        { "a.inp", true },       { "a.INP", true },  { "dir/a.ucd", true }, { "b.UCD", true },
        { "a.Inp", false },      { "a.Ucd", false }, { "a.ucd.gz", false }, { "noextension", false },
        { "x.tar.inp", true },   { "a.vtk", false },
    };
    for ( const auto& c : cases )
    {
        EXPECT_EQ( c.second, AVSUcd::CheckFileExtension( c.first ) ) << c.first;
    }
}

// The round trip can ask for exact equality because the writer prints six decimals and fractions
// such as .25 and .5 survive that without loss.
TEST_F( AVSUcdTest, WritesQuadraticTetrahedraAndReadsThemBack )
{
    std::string nodes;
    for ( int i = 1; i <= 11; ++i ) nodes += std::to_string( i ) + " " + std::to_string( i ) + ".25 -1 0.5\n";
    std::string values;
    // Value lines are given from node 11 down to 1, whereas the written file is expected to list
    // them from 1 up.
    for ( int i = 11; i >= 1; --i ) values += std::to_string( i ) + " " + std::to_string( i ) + ".5\n";
    AVSUcd source( put( "11 2 1 0 0\n" + nodes + "1 0 tet2 1 2 3 4 5 6 7 8 9 10\n2 0 tet2 11 10 9 8 7 6 5 4 3 2\n"
                        "1 1\nrho, kg\n" + values ) );
    ASSERT_TRUE( source.succeeded() );

    const std::string out = ( m_dir / "written.inp" ).string();
    ASSERT_TRUE( source.write( out ) );
    // write() makes its target the object's file name, replacing the name of the file that was
    // read.
    EXPECT_EQ( out, source.fileName() );
    const std::string text = get( out );
    EXPECT_EQ( 0u, text.find( "11 2 1 0 0\n1 1.250000 -1.000000 0.500000\n" ) ) << text;
    EXPECT_NE( std::string::npos, text.find( "\n1 0 tet2 1 2 3 4 5 6 7 8 9 10\n2 0 tet2 11 10 9 8 7 6 5 4 3 2\n" ) ) << text;
    // The unit was kept with its leading blank, so a name, a comma and the unit give back the
    // original "rho, kg".
    EXPECT_NE( std::string::npos, text.find( "\n1 1\nrho, kg\n1 1.500000\n2 2.500000\n" ) ) << text;

    AVSUcd back( out );
    ASSERT_TRUE( back.succeeded() );
    EXPECT_EQ( AVSUcd::Tetrahedra2, back.elementType() );
    EXPECT_EQ( Vec( source.connections() ), Vec( back.connections() ) );
    EXPECT_EQ( Vec( source.coords() ), Vec( back.coords() ) );
    EXPECT_EQ( Vec( source.values() ), Vec( back.values() ) );
    EXPECT_EQ( source.componentNames(), back.componentNames() );
    EXPECT_EQ( source.componentUnits(), back.componentUnits() );
}

// The source file has two components but the object holds just velocity, so the copy declares a
// single component of length 3. That is why nvaluesPerNode() is 3 here and 4 for the source.
TEST_F( AVSUcdTest, WrittenVectorComponentReadsBack )
{
    AVSUcd source( Fixture( "meshio_hex.inp" ) );
    ASSERT_TRUE( source.succeeded() );
    const std::string out = ( m_dir / "hex.ucd" ).string();
    ASSERT_TRUE( source.write( out ) );
    AVSUcd back( out );
    ASSERT_TRUE( back.succeeded() );
    EXPECT_EQ( AVSUcd::Hexahedra, back.elementType() );
    EXPECT_EQ( ( std::vector<uint64_t>{ 3 } ), back.veclens() );
    EXPECT_EQ( 3u, back.nvaluesPerNode() );
    EXPECT_EQ( Vec( source.connections() ), Vec( back.connections() ) );
    EXPECT_EQ( Vec( source.coords() ), Vec( back.coords() ) );
    EXPECT_EQ( Vec( source.values() ), Vec( back.values() ) );
}

TEST_F( AVSUcdTest, WriteFailures )
{
    // A failed read holds no element type: nothing to write.
    ::testing::internal::CaptureStderr();
    // The capture started above takes in the read error as well as the write error, so the check
    // below searches for its message anywhere in the text.
    AVSUcd empty( put( "" ) );
    const std::string out = ( m_dir / "out.inp" ).string();
    EXPECT_FALSE( empty.write( out ) );
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( out + ": Unknown element type." ) ) << err;

    // This overwrites the empty volume.inp, which is no longer needed by now.
    AVSUcd good( put( OneTet ) );
    ASSERT_TRUE( good.succeeded() );
    // The parent directories are missing, so opening fails whatever rights the user running the
    // test has.
    const std::string unwritable = ( m_dir / "no" / "such" / "dir.inp" ).string();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE( good.write( unwritable ) );
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "Cannot open " + unwritable + "." ) ) << err;
    // The file name changes even when the target could not be opened.
    EXPECT_EQ( unwritable, good.fileName() );
}

} // end of namespace
