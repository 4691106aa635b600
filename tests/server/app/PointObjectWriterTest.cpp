/*
 * Checks the file set that PointObjectWriter produces from a particle object: one text header and
 * three raw arrays for coordinates, colours and normals. The constructor does all the writing, so
 * a test builds an object, constructs the writer with a path prefix, and then looks at failed(),
 * the console output and the files. The expected header is rebuilt as text, and the arrays are
 * compared byte by byte.
 */
#include "server/app/PointObjectWriter.h"

#include "server/object/PointObject.h"

#include "tests/core/qivml/QivmlTestDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

template <typename T>
std::string Bytes( const std::vector<T>& v )
{
    return std::string( reinterpret_cast<const char*>( v.data() ), v.size() * sizeof( T ) );
}

// base is the prefix without its directory, so the header names the array files relative to
// itself.
std::string ExpectedHeader( const std::string& count, const std::string& base, const std::string& size )
{
    return "<QIVML>\n<Object type=\"PointObject\">\n<PointObject>\n<Vertex nvertices=\"" + count +
           "\">\n<Coord>\n<DataArray type=\"float\" format=\"binary\" file=\"" + base +
           "_coords.dat\"/>\n</Coord>\n<Color>\n<DataArray type=\"uchar\" format=\"binary\" file=\"" + base +
           "_colors.dat\"/>\n</Color>\n<Normal>\n<DataArray type=\"float\" format=\"binary\" file=\"" + base +
           "_normals.dat\"/>\n</Normal>\n<Size>\n<DataValue>\n" + size +
           "\n</DataValue>\n</Size>\n</Vertex>\n</PointObject>\n</Object>\n</QIVML>\n";
}

struct WriterCase
{
    const char* name;
    std::vector<float> coords;
    std::vector<unsigned char> colors;
    std::vector<float> normals;
    float size;
    // What the three array files must hold.
    std::vector<float> wantCoords;
    std::vector<unsigned char> wantColors;
    std::vector<float> wantNormals;
    // Given as text because the header is compared as text: the count is in particles, and the
    // size has six decimals, so 2 becomes 2.000000.
    const char* header_count;
    const char* header_size;
};

class PointObjectWriterTest : public QivmlTestDirectory
{
protected:
    std::vector<std::string> filesIn( const std::filesystem::path& dir ) const
    {
        std::vector<std::string> names;
        for ( const auto& e : std::filesystem::directory_iterator( dir ) ) names.push_back( e.path().filename().string() );
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort( names.begin(), names.end() );
        return names;
    }
};

} // end of namespace

// The four files hold whole particles only; every particle has a colour and a normal.
TEST_F( PointObjectWriterTest, WritesTheHeaderAndThreeArrayFiles )
{
    // The last case treats partial colours and partial normals differently. Colours 5, 6, 7, 8 for
    // two particles give 5, 6, 7 and then black: the lone 8 is dropped. Normals 1, 0 keep both
    // values and are filled up with zeros. Nor are the four colour bytes taken as one colour for
    // all, as the three bytes of the case before are.
    const std::vector<WriterCase> cases = {
        { "two particles", { 1, 2, 3, -4, 5.5f, 6 }, { 10, 20, 30, 40, 50, 60 }, { 0, 0, 1, 1, 0, 0 }, 2,
          { 1, 2, 3, -4, 5.5f, 6 }, { 10, 20, 30, 40, 50, 60 }, { 0, 0, 1, 1, 0, 0 }, "2", "2.000000" },
        { "no particle", {}, {}, {}, 3, {}, {}, {}, "0", "3.000000" },
        // The last two coordinate values make no particle and are not written.
        { "partial triple", { 1, 2, 3, 7, 8 }, { 1, 2, 3 }, { 0, 1, 0 }, 1, { 1, 2, 3 }, { 1, 2, 3 }, { 0, 1, 0 }, "1",
          "1.000000" },
        { "one colour for all", { 0, 0, 0, 1, 1, 1, 2, 2, 2 }, { 9, 8, 7 }, { 0, 0, 1, 0, 0, 1, 0, 0, 1 }, 12,
          { 0, 0, 0, 1, 1, 1, 2, 2, 2 }, { 9, 8, 7, 9, 8, 7, 9, 8, 7 }, { 0, 0, 1, 0, 0, 1, 0, 0, 1 }, "3",
          "12.000000" },
        // Arrays shorter than the particles end in black and zero normals, never in stray memory.
        { "short colours and normals", { 0, 0, 0, 1, 1, 1 }, { 5, 6, 7, 8 }, { 1, 0 }, 1, { 0, 0, 0, 1, 1, 1 },
          { 5, 6, 7, 0, 0, 0 }, { 1, 0, 0, 0, 0, 0 }, "2", "1.000000" },
    };
    for ( const WriterCase& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The directory is emptied for each case, so that the listing below shows the files of
        // this case alone.
        const std::filesystem::path dir = m_dir / "out";
        std::filesystem::remove_all( dir );
        std::filesystem::create_directories( dir );
        glim::PointObject object;
        object.setCoords( qiv::ValueArray<float>( c.coords ) );
        object.setColors( qiv::ValueArray<unsigned char>( c.colors ) );
        object.setNormals( qiv::ValueArray<float>( c.normals ) );
        object.setSize( c.size );
        const std::string prefix = ( dir / "run_00003_0000001_0000001" ).string();

        ::testing::internal::CaptureStdout();
        PointObjectWriter writer( &object, prefix );
        const std::string out = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE( writer.failed() ) << writer.failure();
        // The printed numbers count values, not particles: two particles give 6 in all three
        // lines. They follow what is written, so the partial triple with five values prints 3.
        const size_t n = c.wantCoords.size();
        EXPECT_EQ( out, std::to_string( n ) + "write coord\n" + std::to_string( n ) + "write color\n" +
                            std::to_string( n ) + "write normal\n" );
        EXPECT_EQ( filesIn( dir ), ( std::vector<std::string>{ "run_00003_0000001_0000001.qivml",
                                                              "run_00003_0000001_0000001_colors.dat",
                                                              "run_00003_0000001_0000001_coords.dat",
                                                              "run_00003_0000001_0000001_normals.dat" } ) );
        EXPECT_EQ( get( "out/run_00003_0000001_0000001.qivml" ),
                   ExpectedHeader( c.header_count, "run_00003_0000001_0000001", c.header_size ) );
        EXPECT_EQ( get( "out/run_00003_0000001_0000001_coords.dat" ), Bytes( c.wantCoords ) );
        EXPECT_EQ( get( "out/run_00003_0000001_0000001_colors.dat" ), Bytes( c.wantColors ) );
        EXPECT_EQ( get( "out/run_00003_0000001_0000001_normals.dat" ), Bytes( c.wantNormals ) );
        // The object is left as it was.
        EXPECT_EQ( object.coords().size(), c.coords.size() );
    }
}

// The last separator decides, so a dot in a directory name has no effect and a prefix that ends in
// a separator gives an empty base.
TEST_F( PointObjectWriterTest, BaseIsThePartAfterTheLastSeparator )
{
    EXPECT_EQ( PointObjectWriter::BaseOf( "out/run_00003_0000001_0000001" ), "run_00003_0000001_0000001" );
    EXPECT_EQ( PointObjectWriter::BaseOf( "a/b.c/_00000_0000001_0000001" ), "_00000_0000001_0000001" );
    EXPECT_EQ( PointObjectWriter::BaseOf( "plain" ), "plain" );
    EXPECT_EQ( PointObjectWriter::BaseOf( "dir/" ), "" );
}

// A set that cannot be completed is reported and removed: no header without its arrays.
TEST_F( PointObjectWriterTest, FailedSetIsReportedAndRemoved )
{
    // One complete particle, so that the failures below come from the file system alone.
    glim::PointObject object;
    object.setCoords( qiv::ValueArray<float>( std::vector<float>{ 1, 2, 3 } ) );
    object.setColors( qiv::ValueArray<unsigned char>( std::vector<unsigned char>{ 1, 2, 3 } ) );
    object.setNormals( qiv::ValueArray<float>( std::vector<float>{ 0, 0, 1 } ) );

    {
        // No such directory: the header cannot be created.
        ::testing::internal::CaptureStdout();
        PointObjectWriter writer( &object, path( "missing/run" ) );
        EXPECT_EQ( ::testing::internal::GetCapturedStdout(), "" );
        EXPECT_TRUE( writer.failed() );
        EXPECT_NE( writer.failure().find( "cannot create " + path( "missing/run" ) + ".qivml: " ), std::string::npos )
            << writer.failure();
    }
    {
        // A full device under the colour file's name: header and coordinates were written, then removed.
        std::filesystem::create_directories( m_dir / "full" );
        // Opening /dev/full succeeds and writing to it fails with no space left, so the message is
        // "cannot write" and not "cannot create". The device exists on Linux.
        ASSERT_EQ( ::symlink( "/dev/full", path( "full/run_colors.dat" ).c_str() ), 0 );
        ::testing::internal::CaptureStdout();
        PointObjectWriter writer( &object, path( "full/run" ) );
        // Coordinates go first: their line is printed, and the failing colours print none.
        EXPECT_EQ( ::testing::internal::GetCapturedStdout(), "3write coord\n" );
        EXPECT_TRUE( writer.failed() );
        EXPECT_NE( writer.failure().find( "cannot write " + path( "full/run_colors.dat" ) + ": " ), std::string::npos )
            << writer.failure();
        // The symbolic link has to go too; removing it deletes the link and not the device.
        EXPECT_TRUE( filesIn( m_dir / "full" ).empty() );
    }
}
