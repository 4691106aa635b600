/*
 * Checks the STL reader with small text and binary surfaces built in memory, and with coordinates
 * that an independent reader found in stored files. Most tests write their bytes as in.stl into
 * the fixture's directory, set the input format and call ReadStlGeometry on the shared info, which
 * then holds a triangle model or, after a refusal, no coordinates. expectTriangles checks what
 * follows from the facet count alone, and the tests compare the coordinates themselves. Step
 * values need the geometry first, since there is one value per node.
 */
#include "filter/stl/FilterIoStl.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using glim::filter::FilterIoStl;
using glim::filter::FilterParam;
using glim::filter::GlimFilterInfo;

namespace
{

// Gives the bit pattern of f for exact comparison: == on floats takes 0 and -0 as equal and a NaN
// as unequal to itself. Copying with memcpy avoids the undefined behaviour of reading a float
// through a uint32_t pointer.
uint32_t Bits( float f )
{
    uint32_t b;
    std::memcpy( &b, &f, 4 );
    return b;
}

// A binary STL file: header, count and one 50-byte record per facet of 9 coordinates.
std::string BinaryStl( const std::string& header, uint32_t count, const std::vector<std::vector<float>>& facets )
{
    // The zero fill terminates a shorter header; one of 80 characters or more leaves no
    // terminator.
    std::string bytes( 80, '\0' );
    std::memcpy( &bytes[0], header.data(), std::min<size_t>( header.size(), 80 ) );
    // count is written as given and not compared with facets.size(), so a test can let the two
    // disagree.
    bytes.append( reinterpret_cast<const char*>( &count ), 4 );
    for ( const auto& f : facets )
    {
        // 12 bytes of normal, 36 of coordinates and 2 of attribute make up the 50-byte record, so
        // n facets give 84 + 50 * n bytes: 134 for one, 184 for two.
        const float normal[3] = { 0.0f, 0.0f, 1.0f };
        bytes.append( reinterpret_cast<const char*>( normal ), 12 );
        // Takes 36 bytes whatever the vector's size, so a facet must hold at least nine floats.
        bytes.append( reinterpret_cast<const char*>( f.data() ), 36 );
        // The length is passed because the second byte is zero; taken as a C string the literal
        // would add one byte and shift the next record.
        bytes.append( "\x07\x00", 2 );
    }
    return bytes;
}

// One facet with its keywords in column one. Its numbers are exact in binary, so the coordinates
// can be compared with ==. Its box runs from 1, -5, -9.25 to 7, 8, 6.
const char* const OneFacet = "solid x\n"
                             "facet normal 0 0 1\n"
                             "outer loop\n"
                             "vertex 1 2 3\n"
                             "vertex 4.5 -5 6\n"
                             "vertex 7 8 -9.25\n"
                             "endloop\n"
                             "endfacet\n"
                             "endsolid x\n";

} // namespace

class FilterIoStlTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        // m_dir comes from the base fixture, so its set-up runs before the directory is used here.
        FilterLogFixture::SetUp();
        info.param->in_dir = m_dir;
        info.param->geom_file = "in.stl";
        info.param->start_step = 1;
        info.param->end_step = 1;
    }

    // Writes over in.stl and reads into the same info as the call before, so a test with several
    // cases also checks that a read replaces the previous model. Returns the reader's status: 0
    // for success, 255 for a refusal.
    int32_t readText( const std::string& text )
    {
        this->write( "in.stl", text );
        info.param->input_format = FilterParam::StlAsciiInput;
        return glim::filter::ReadStlGeometry( info );
    }

    int32_t readBinary( const std::string& bytes )
    {
        this->write( "in.stl", bytes );
        info.param->input_format = FilterParam::StlBinaryInput;
        return glim::filter::ReadStlGeometry( info );
    }

    // Copies the coordinates so that they compare as one vector, length included.
    std::vector<float> coords() const
    {
        return std::vector<float>( info.m_coords.get(), info.m_coords.get() + info.m_coords.size() );
    }

    // The triangle model of n facets: own nodes per facet, ids 1..3n, one kind.
    void expectTriangles( int64_t n ) const
    {
        // A failed ASSERT leaves this helper but not the calling test. The counts come before the
        // loops, which index the arrays by them.
        ASSERT_EQ( info.m_nelements, n );
        ASSERT_EQ( info.m_nnodes, 3 * n );
        ASSERT_EQ( info.m_coords.size(), static_cast<size_t>( 9 * n ) );
        EXPECT_EQ( info.m_connectsize, 3 * n );
        EXPECT_EQ( info.m_elemcoms, 3 );
        EXPECT_EQ( info.m_element_type, 2 );
        EXPECT_EQ( info.m_nkinds, 1 );
        // m_types is indexed by element type, so the number of triangles stands in slot 2.
        EXPECT_EQ( info.m_types[2], n );
        EXPECT_EQ( info.m_nullflag.size(), 1u );
        EXPECT_EQ( info.m_nulldata.size(), 1u );
        EXPECT_EQ( info.m_materials.size(), static_cast<size_t>( n ) );
        EXPECT_EQ( info.param->mult_element_type, 0 );
        EXPECT_EQ( info.param->nodesearch, 0 );
        // Node ids and connections both count from 1, and facets share no node: facet f, counted
        // from 0, uses 3f + 1 to 3f + 3, so facet 1 has 4, 5 and 6.
        for ( int64_t i = 0; i < 3 * n; ++i )
        {
            ASSERT_EQ( info.m_ids[i], i + 1 );
            ASSERT_EQ( info.m_connections[i], static_cast<uint32_t>( i + 1 ) );
        }
        for ( int64_t f = 0; f < n; ++f )
        {
            // Element ids count from 0, unlike the node ids.
            ASSERT_EQ( info.m_elem_ids[f], f );
            ASSERT_EQ( info.m_elem_types[f], 2 );
        }
        for ( int axis = 0; axis < 3; ++axis )
        {
            // The box is worked out again from the stored coordinates, starting at the first node,
            // so n has to be at least 1.
            float lo = info.m_coords[axis], hi = lo;
            for ( int64_t i = 0; i < 3 * n; ++i )
            {
                lo = std::min( lo, info.m_coords[3 * i + axis] );
                hi = std::max( hi, info.m_coords[3 * i + axis] );
            }
            EXPECT_EQ( info.m_min[axis], lo );
            EXPECT_EQ( info.m_max[axis], hi );
        }
    }

    GlimFilterInfo info;
};

TEST_F( FilterIoStlTest, OneFacetInColumnOneGivesOneTriangle )
{
    ASSERT_EQ( this->readText( OneFacet ), 0 ) << this->errorLog();
    this->expectTriangles( 1 );
    EXPECT_EQ( this->coords(), ( std::vector<float>{ 1, 2, 3, 4.5f, -5, 6, 7, 8, -9.25f } ) );
    EXPECT_EQ( info.m_min, ( std::array<float, 3>{ { 1, -5, -9.25f } } ) );
    EXPECT_EQ( info.m_max, ( std::array<float, 3>{ { 7, 8, 6 } } ) );
    const std::string log = this->infoLog();
    // The strings include blanks, column widths and line ends, so a change in the log's format
    // fails here too. The maxima are those of OneFacet, to two decimals.
    for ( const char* line : { " INPUT IS STL ASCII.\n", " Preliminary facet Count :1   .\n", " Extracted 1 facets 1 .\n",
                               " INPUT IS STL.\n", " Try to allocate 3 (m_ids).\n", " NUMBER OF FACETS: 1\n",
                               " |||| max ->     7.00,     8.00,     6.00\n", " |||| Trai    (type 2)  :          1\n",
                               " |||| Hexa2   (type14)  :          0\n" } )
        EXPECT_NE( log.find( line ), std::string::npos ) << line;
    EXPECT_EQ( this->errorLog(), "" );
}

// Files as common writers lay them out, and what the reader keeps of them.
TEST_F( FilterIoStlTest, TextLayoutsThatAreRead )
{
    // coords gives both the expected values and, at nine per facet, the expected count. An unknown
    // word such as color is passed over inside a facet, and text after the first endsolid is not
    // looked at. +1e1, -2.5E-1 and .5 read as 10, -0.25 and 0.5.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<float> coords;
    } cases[] = {
        { "indented with blanks, tabs and CR LF",
          "solid s\r\n  facet normal 0 0 1\r\n\touter loop\r\n\t\tvertex 1 2 3\r\n      vertex  4 5 6 \r\n"
          "\t vertex\t7\t8\t9\r\n    endloop\r\n  endfacet\r\nendsolid s\r\n",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "blank lines and comments between facets, other lines inside a facet skipped",
          "solid\n\n# a comment\nfacet normal 0 0 1\n outer loop\n vertex 1 2 3\n color 9 9 9\n vertex 4 5 6\n"
          " vertex 7 8 9\n endloop\nendfacet\n   \n#\nfacet normal 1 0 0\nouter loop\nvertex +1e1 -2.5E-1 .5\n"
          "vertex 0 0 0\nvertex 1 1 1 extra words\nendloop\nendfacet\nendsolid\n",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -0.25f, 0.5f, 0, 0, 0, 1, 1, 1 } },
        { "no endsolid: the file's end ends the solid",
          "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\nendfacet\n",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "facets after endsolid are not data",
          "solid a\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\nendfacet\n"
          "endsolid a\nsolid b\nfacet normal 0 0 1\nouter loop\nvertex 9 9 9\nvertex 9 9 9\nvertex 9 9 9\nendloop\n"
          "endfacet\nnot a keyword\nendsolid b\n",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "two facets sharing a corner keep a node each",
          "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
          "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n",
          { 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 } },
        { "no trailing line feed", std::string( OneFacet, std::strlen( OneFacet ) - 1 ), { 1, 2, 3, 4.5f, -5, 6, 7, 8, -9.25f } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        ASSERT_EQ( this->readText( c.text ), 0 ) << this->errorLog();
        // Two facets have 18 coordinates, so 18 / 9 = 2 facets and 6 nodes are expected.
        this->expectTriangles( static_cast<int64_t>( c.coords.size() / 9 ) );
        EXPECT_EQ( this->coords(), c.coords );
    }
}

// Text that is not a surface of whole triangles fails, says why, and leaves no coordinates.
TEST_F( FilterIoStlTest, TextThatIsRefused )
{
    // Head and tail enclose the vertex lines under test, so the cases built from both differ in
    // those lines alone.
    const std::string facet_head = "solid\nfacet normal 0 0 1\nouter loop\n";
    const std::string facet_tail = "endloop\nendfacet\nendsolid\n";
    const struct
    {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        { "empty file", "", "holds no facet" },
        { "a solid without facets", "solid x\nendsolid x\n", "holds no facet" },
        { "an unknown command", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\n"
                                "endfacet\nbogus\nendsolid\n",
          "did not execute correctly:9   ." },
        { "two vertices", facet_head + "vertex 1 2 3\nvertex 4 5 6\n" + facet_tail, "has 2 vertices, not three" },
        { "four vertices", facet_head + "vertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nvertex 1 1 1\n" + facet_tail,
          "more than three vertices" },
        { "endsolid inside a facet", facet_head + "vertex 1 2 3\nendsolid\n", "Unexpected 'endsolid'" },
        { "end of file inside a facet", facet_head + "vertex 1 2 3\nvertex 4 5 6\n", "Unexpected end of file" },
        { "a vertex of two numbers", facet_head + "vertex 1 2\nvertex 4 5 6\nvertex 7 8 9\n" + facet_tail, "Bad vertex" },
        { "a number with a tail", facet_head + "vertex 1 2x 3\nvertex 4 5 6\nvertex 7 8 9\n" + facet_tail, "Bad vertex" },
        { "not a number", facet_head + "vertex nan 2 3\nvertex 4 5 6\nvertex 7 8 9\n" + facet_tail, "Bad vertex" },
        { "infinite", facet_head + "vertex 1 inf 3\nvertex 4 5 6\nvertex 7 8 9\n" + facet_tail, "Bad vertex" },
        { "out of float range", facet_head + "vertex 1 2 1e999\nvertex 4 5 6\nvertex 7 8 9\n" + facet_tail, "Bad vertex" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        // Without this removal, a message from an earlier case could satisfy the searches below.
        std::filesystem::remove( this->path( "error.0000" ) );
        EXPECT_EQ( this->readText( c.text ), 255 );
        EXPECT_NE( this->errorLog().find( c.error ), std::string::npos ) << this->errorLog();
        EXPECT_NE( this->errorLog().find( "stl_ascii_read function did not execute correctly" ), std::string::npos );
        // A refused file must not leave a half-read surface for later steps to use.
        EXPECT_TRUE( info.m_coords.empty() );
    }
    // The info log is not cleared in the loop, so the record of the bogus case is still there
    // after the later ones.
    EXPECT_NE( this->infoLog().find( " Bad STL command in facet  bogus.\n" ), std::string::npos );
}

TEST_F( FilterIoStlTest, BinaryFacetsAreReadFromTheirRecords )
{
    // The second facet mixes signs, fractions and sizes, so a record read at a wrong offset gives
    // other values.
    const std::vector<std::vector<float>> facets = { { 1, 2, 3, 4, 5, 6, 7, 8, 9 },
                                                      { -1.5f, 0.25f, 1e-3f, 3, 2, 1, 100, -200, 300 } };
    // The header has a zero inside: 12 characters, the zero and 10 more make the 23 passed as its
    // length. The log is expected to show the part before the zero.
    ASSERT_EQ( this->readBinary( BinaryStl( std::string( "made by hand\0solid tail", 23 ), 2, facets ) ), 0 )
        << this->errorLog();
    this->expectTriangles( 2 );
    std::vector<float> all = facets[0];
    all.insert( all.end(), facets[1].begin(), facets[1].end() );
    EXPECT_EQ( this->coords(), all );
    const std::string log = this->infoLog();
    EXPECT_NE( log.find( " INPUT IS STL BINARY.\n" ), std::string::npos );
    EXPECT_NE( log.find( " Header : made by hand\n" ), std::string::npos ) << log;
    EXPECT_NE( log.find( " Number of facets : 2 \n" ), std::string::npos );

    // Bytes after the last record are not part of the surface.
    ASSERT_EQ( this->readBinary( BinaryStl( "x", 1, facets ) ), 0 );
    // The count decides and not the file's size: of the 184 bytes, which hold two records, the
    // first 134 are used.
    this->expectTriangles( 1 );

    // A header of 80 characters without a terminator is logged whole, not read past.
    ASSERT_EQ( this->readBinary( BinaryStl( std::string( 80, 'h' ), 1, { facets[0] } ) ), 0 );
    EXPECT_NE( this->infoLog().find( " Header : " + std::string( 80, 'h' ) + "\n" ), std::string::npos );
}

// Turns a file in host byte order into the opposite order by swapping the words that matter to the
// result. m_big_endian has to be set before the read, which swaps them back.
TEST_F( FilterIoStlTest, BigEndianFlagSwapsCountAndCoordinates )
{
    std::string bytes = BinaryStl( "", 0, { { 1, 2, 3, 4, 5, 6, 7, 8, 9 } } );
    // 1 becomes 0x01000000, a count far too large for this file unless the reader swaps it.
    const uint32_t count = __builtin_bswap32( 1u );
    std::memcpy( &bytes[80], &count, 4 );
    for ( int i = 0; i < 9; ++i )
    {
        // The coordinates follow the 84-byte header and count and the 12-byte normal, so word i is
        // at 96 + 4 * i. The normal is left unswapped, as the expected coordinates do not depend
        // on it. Swapped words stay integers because their bits need not make a sensible float.
        uint32_t w;
        std::memcpy( &w, &bytes[84 + 12 + 4 * i], 4 );
        w = __builtin_bswap32( w );
        std::memcpy( &bytes[84 + 12 + 4 * i], &w, 4 );
    }
    info.m_big_endian = 1;
    ASSERT_EQ( this->readBinary( bytes ), 0 ) << this->errorLog();
    EXPECT_EQ( this->coords(), ( std::vector<float>{ 1, 2, 3, 4, 5, 6, 7, 8, 9 } ) );
}

TEST_F( FilterIoStlTest, BinaryThatIsRefused )
{
    const std::vector<float> facet = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::vector<float> nan_facet = facet;
    // Entry 4 is the y of the second vertex, so the bad value lies in the middle of the record.
    nan_facet[4] = std::nanf( "" );
    const std::string two = BinaryStl( "", 2, { facet, facet } );
    // A file needs 84 bytes, a count above zero and 84 + 50 * count bytes. Count 3 needs 234 where
    // 184 are present. With count 0xffffffff a 32-bit sum would wrap to 84 - 50 = 34, less than
    // the file's 134 bytes, and the count would pass. Cutting one byte leaves 183 of 184.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        { "empty file", "", "shorter than its 84-byte header" },
        { "only a header", std::string( 80, ' ' ), "shorter than its 84-byte header" },
        { "no facet", BinaryStl( "", 0, {} ), "does not fit" },
        { "a count larger than the file", BinaryStl( "", 3, { facet, facet } ), "does not fit" },
        { "a count that would overflow", BinaryStl( "", 0xffffffffu, { facet } ), "does not fit" },
        { "the last record one byte short", two.substr( 0, two.size() - 1 ), "does not fit" },
        { "a coordinate that is not a number", BinaryStl( "", 1, { nan_facet } ), "not a finite number" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        EXPECT_EQ( this->readBinary( c.bytes ), 255 );
        EXPECT_NE( this->errorLog().find( c.error ), std::string::npos ) << this->errorLog();
        EXPECT_TRUE( info.m_coords.empty() );
    }
}

TEST_F( FilterIoStlTest, MissingFilesAndModelsFail )
{
    info.param->geom_file = "absent.stl";
    // stl works on info through the pointer, so the coordinates placed below reach setup_stl_geom.
    FilterIoStl stl( &info );
    EXPECT_EQ( stl.stl_ascii_read_geom(), 255 );
    EXPECT_EQ( stl.stl_bin_read_geom(), 255 );
    EXPECT_NE( this->errorLog().find( "ERROR: Can't open the STL ASCII input file: " + m_dir + "/absent.stl\n" ), std::string::npos );
    EXPECT_NE( this->errorLog().find( "Can't STL Binary input: " + m_dir + "/absent.stl\n" ), std::string::npos );
    // Nothing read: nothing to build triangles from.
    EXPECT_EQ( stl.setup_stl_geom(), 255 );

    // Facets placed by the caller rather than read: the box is taken from the coordinates.
    const float facet[9] = { 3, -1, 2, -4, 5, 0.5f, 1, 1, 9 };
    // Coordinates and facet_count are both set by hand, as no read has succeeded. The vertices 3,
    // -1, 2 and -4, 5, 0.5 and 1, 1, 9 give a box from -4, -1, 0.5 to 3, 5, 9.
    ASSERT_TRUE( info.m_coords.allocate( 9 ) );
    std::memcpy( info.m_coords.get(), facet, sizeof facet );
    stl.facet_count = 1;
    ASSERT_EQ( stl.setup_stl_geom(), 0 );
    EXPECT_EQ( info.m_min, ( std::array<float, 3>{ { -4, -1, 0.5f } } ) );
    EXPECT_EQ( info.m_max, ( std::array<float, 3>{ { 3, 5, 9 } } ) );

    // Without a model the three methods have to return 255 instead of following the null pointer.
    FilterIoStl none( nullptr );
    EXPECT_EQ( none.stl_ascii_read_geom(), 255 );
    EXPECT_EQ( none.stl_bin_read_geom(), 255 );
    EXPECT_EQ( none.setup_stl_geom(), 255 );
}

TEST_F( FilterIoStlTest, EveryNodeHasTheSmallestNormalFloatInEveryStep )
{
    // The geometry comes first: its three nodes set the number of values in a step.
    ASSERT_EQ( this->readText( OneFacet ), 0 );
    info.param->end_step = 2;
    info.m_nsteps = 2;
    // The ranges have one entry per step, at index step - 1, and the caller allocates them before
    // the first step is read.
    ASSERT_TRUE( info.m_value_min.allocate( 2 ) && info.m_value_max.allocate( 2 ) );
    for ( int32_t step : { 1, 2 } )
    {
        ASSERT_EQ( glim::filter::ReadStlStep( info, step ), 0 );
        ASSERT_EQ( info.m_values.size(), 3u );
        // 0x00800000 has exponent field 1 and a zero fraction, which is 2^-126 or about
        // 1.17549435e-38. Comparing bits also catches a value that is off by the last digit.
        for ( size_t i = 0; i < 3; ++i ) EXPECT_EQ( Bits( info.m_values[i] ), 0x00800000u );
        EXPECT_EQ( Bits( info.m_value_min[step - 1] ), 0x00800000u );
        EXPECT_EQ( Bits( info.m_value_max[step - 1] ), 0x00800000u );
    }
    EXPECT_EQ( glim::filter::StlNodeValue(), 1.17549435e-38f );
    EXPECT_NE( this->infoLog().find( " ENTER STL BRANCH.\n" ), std::string::npos );
}

// Files of two independent writers, text and binary, against what VTK's reader (merging off)
// makes of the same files (tests/data/filter_stl/make_fixtures.py).
TEST_F( FilterIoStlTest, WrittenFilesAgreeWithAnIndependentReader )
{
    std::ifstream expected( std::string( GLIM_TEST_DATA_DIR ) + "/filter_stl/expected.txt" );
    ASSERT_TRUE( expected );
    std::string line;
    int files = 0;
    // One line is read ahead, because the inner loop stops on the next "file" line and the outer
    // loop then starts from it. At the end of the list the failed read ends both loops.
    std::getline( expected, line );
    while ( expected && line.rfind( "file ", 0 ) == 0 )
    {
        // Cutting the five characters of "file " leaves the name and the facet count.
        std::istringstream head( line.substr( 5 ) );
        std::string name;
        int64_t n = 0;
        head >> name >> n;
        std::vector<uint32_t> bits;
        while ( std::getline( expected, line ) && line.rfind( "file ", 0 ) != 0 )
        {
            // The words are float bit patterns in hexadecimal, so no decimal rounding enters the
            // comparison.
            std::istringstream words( line );
            std::string w;
            while ( words >> w ) bits.push_back( static_cast<uint32_t>( std::stoul( w, nullptr, 16 ) ) );
        }
        SCOPED_TRACE( name );
        ASSERT_EQ( bits.size(), static_cast<size_t>( 9 * n ) );
        info.param->in_dir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_stl";
        info.param->geom_file = name;
        // The name decides the format, so a binary fixture must have "binary" in its file name.
        info.param->input_format =
            name.find( "binary" ) != std::string::npos ? FilterParam::StlBinaryInput : FilterParam::StlAsciiInput;
        ASSERT_EQ( glim::filter::ReadStlGeometry( info ), 0 ) << this->errorLog();
        this->expectTriangles( n );
        for ( size_t i = 0; i < bits.size(); ++i ) ASSERT_EQ( Bits( info.m_coords[i] ), bits[i] ) << "coordinate " << i;
        ++files;
    }
    // If the list were empty or began with another line, the loop would not run; this count makes
    // that a failure.
    EXPECT_EQ( files, 4 );
}
