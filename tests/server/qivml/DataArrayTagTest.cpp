/*
 * Checks how glim::qivml::DataArrayTag writes arrays into an XML tree and reads them back, with
 * the core element qiv::qivml::DataArrayTag as the reference. An array goes inline as text, or
 * into an external ascii or binary file named by the element's file and format attributes.
 * Non-empty arrays must give the same XML and file bytes as the core element, while empty arrays
 * are written here and left out there. The failure tests capture stderr and look for the message,
 * source file and function in the report. The fixture gives each test its own directory for
 * documents and data files.
 */
#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayTag.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"
#include "server/qivml/DataArrayTag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Owns a scratch directory that exists from SetUp to TearDown. Everything a test writes goes below
// it, so tests can use the same file names without meeting each other's files.
class GlimDataArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the test name keeps tests within one
        // process apart.
        m_dir = fs::temp_directory_path() / ( "glim_server_qivml_" + std::to_string( ::getpid() ) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name() );
        // Clears what an earlier run with the same process id may have left; a stale data file
        // could otherwise satisfy a check.
        fs::remove_all( m_dir );
        fs::create_directories( m_dir );
    }
    void TearDown() override { fs::remove_all( m_dir ); }

    std::string path( const std::string& name ) const { return ( m_dir / name ).string(); }
    std::string dir() const { return m_dir.string(); }

    // Returns the raw bytes of a file, or an empty string if it cannot be opened. The comparison
    // test relies on the latter for the inline form, where no a.dat is written.
    std::string get( const std::string& name ) const
    {
        std::ifstream in( path( name ), std::ios::binary );
        return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
    }

    // The document text of one element under <Root>.
    static std::string Print( const TiXmlNode& root )
    {
        // The printer is a TinyXML visitor: Accept walks the node and its children and collects
        // the text in memory, so no document file is needed.
        TiXmlPrinter printer;
        root.Accept( &printer );
        return printer.CStr();
    }

    fs::path m_dir;
};

// A template, so that the glim and core tags are set up in the same way. An empty format leaves
// the tag untouched, which selects the inline form. The file is a.dat for every tag, so a later
// write replaces an earlier one.
template <typename Tag>
void External( Tag* tag, const char* format )
{
    if ( format[0] )
    {
        tag->setFile( "a.dat" );
        tag->setFormat( format );
    }
}

TEST_F( GlimDataArrayTest, EmptyArraysAreWrittenToo )
{
    for ( const char* format : { "binary", "ascii" } )
    {
        qiv::XMLElement root( "Root" );
        glim::qivml::DataArrayTag tag;
        External( &tag, format );
        // Old content is put there first, so the size of 0 checked below proves that the write
        // emptied the file. The temporary stream closes at the end of the statement, before the
        // tag opens the file.
        std::ofstream( path( "a.dat" ) ) << "old";
        ASSERT_TRUE( tag.write<float>( &root, qiv::ValueArray<float>(), dir() ) ) << format;
        const TiXmlElement* element = root.FirstChildElement( "DataArray" );
        ASSERT_NE( nullptr, element );
        EXPECT_EQ( std::string( "float" ), element->Attribute( "type" ) );
        EXPECT_EQ( std::string( "a.dat" ), element->Attribute( "file" ) );
        EXPECT_EQ( std::string( format ), element->Attribute( "format" ) );
        EXPECT_EQ( 0u, fs::file_size( path( "a.dat" ) ) );

        // The core element adds nothing for the same array.
        qiv::XMLElement core_root( "Root" );
        qiv::qivml::DataArrayTag core_tag;
        External( &core_tag, format );
        // The glim write has just made a.dat; it must go first, or the check that the core element
        // creates no file could not hold.
        fs::remove( path( "a.dat" ) );
        ASSERT_TRUE( core_tag.write<float>( &core_root, qiv::ValueArray<float>(), dir() ) );
        EXPECT_EQ( nullptr, core_root.FirstChild() );
        EXPECT_FALSE( fs::exists( path( "a.dat" ) ) );
    }

    // Without a file and format the array is inline. An empty one still gets a text child, with an
    // empty value, so the element is not left childless.
    qiv::XMLElement root( "Root" );
    ASSERT_TRUE( glim::qivml::DataArrayTag().write<unsigned int>( &root, qiv::ValueArray<unsigned int>(), dir() ) );
    const TiXmlElement* element = root.FirstChildElement( "DataArray" );
    ASSERT_NE( nullptr, element );
    EXPECT_EQ( std::string( "uint" ), element->Attribute( "type" ) );
    ASSERT_NE( nullptr, element->FirstChild() );
    EXPECT_EQ( std::string( "" ), element->FirstChild()->Value() );

    // An empty untyped array of a known type is written; one without any type fails cleanly.
    qiv::AnyValueArray typed_empty;
    // allocate with 0 elements fixes the element type without adding values. That type is what the
    // writer needs for the type attribute; a default-constructed AnyValueArray has none and is
    // refused.
    typed_empty.allocate<short>( 0 );
    qiv::XMLElement any_root( "Root" );
    ASSERT_TRUE( glim::qivml::DataArrayTag().write( &any_root, typed_empty, dir() ) );
    EXPECT_EQ( std::string( "short" ), any_root.FirstChildElement( "DataArray" )->Attribute( "type" ) );
    qiv::XMLElement none_root( "Root" );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( glim::qivml::DataArrayTag().write( &none_root, qiv::AnyValueArray(), dir() ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "unknown data type in <DataArray>." ) );
    // A refused write must leave the parent as it was, without a half-built element.
    EXPECT_EQ( nullptr, none_root.FirstChild() );

    // A missing format adds nothing, as in the core element.
    glim::qivml::DataArrayTag no_format;
    // A file name alone does not select a form: the write fails even for an empty array, and the
    // parent stays empty.
    no_format.setFile( "a.dat" );
    qiv::XMLElement nf_root( "Root" );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( no_format.write<float>( &nf_root, qiv::ValueArray<float>(), dir() ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "'format' is not spcified in <DataArray>." ) );
    EXPECT_EQ( nullptr, nf_root.FirstChild() );
}

// Writes a float, an unsigned int and an untyped array with both tag classes and compares the
// printed trees and the external files. The inline form is also saved and read again.
TEST_F( GlimDataArrayTest, NonEmptyArraysWriteAsTheCoreElementDoesAndReadBack )
{
    qiv::ValueArray<float> coords( std::vector<float>{ 0.5f, -2, 3.14159265f } );
    // 4294967295 is the largest 32-bit unsigned value; it would come out as -1 if it passed
    // through a signed int.
    qiv::ValueArray<unsigned int> connections( std::vector<unsigned int>{ 7, 0, 4294967295u } );
    qiv::ValueArray<double> doubles( std::vector<double>{ 1e-3, 2, -4 } );
    qiv::AnyValueArray values;
    // Makes the doubles the content of an untyped array, so the write overload without a template
    // argument is covered as well.
    values.share( doubles );
    for ( const char* format : { "", "ascii", "binary" } )
    {
        SCOPED_TRACE( format );
        qiv::XMLDocument glim_document;
        qiv::XMLDocument core_document;
        TiXmlNode* glim_root = glim_document.InsertEndChild( qiv::XMLElement( "Root" ) );
        TiXmlNode* core_root = core_document.InsertEndChild( qiv::XMLElement( "Root" ) );

        std::string glim_files;
        std::string core_files;
        glim::qivml::DataArrayTag g1, g2, g3;
        External( &g1, format );
        External( &g2, format );
        External( &g3, format );
        ASSERT_TRUE( g1.write<float>( glim_root, coords, dir() ) );
        // Collected after each write, because the next tag writes to the same a.dat.
        glim_files += get( "a.dat" );
        ASSERT_TRUE( g2.write<unsigned int>( glim_root, connections, dir() ) );
        glim_files += get( "a.dat" );
        ASSERT_TRUE( g3.write( glim_root, values, dir() ) );
        glim_files += get( "a.dat" );

        qiv::qivml::DataArrayTag c1, c2, c3;
        External( &c1, format );
        External( &c2, format );
        External( &c3, format );
        ASSERT_TRUE( c1.write<float>( core_root, coords, dir() ) );
        core_files += get( "a.dat" );
        ASSERT_TRUE( c2.write<unsigned int>( core_root, connections, dir() ) );
        core_files += get( "a.dat" );
        ASSERT_TRUE( c3.write( core_root, values, dir() ) );
        core_files += get( "a.dat" );
        EXPECT_EQ( Print( *core_root ), Print( *glim_root ) );
        EXPECT_EQ( core_files, glim_files );

        // The external forms stop here: a.dat now holds only the last array, so the first element
        // could not be read back from it. The next test covers them with separate files.
        if ( format[0] ) continue;
        ASSERT_TRUE( glim_document.write( path( "doc.xml" ) ) );
        qiv::XMLDocument in;
        ASSERT_TRUE( in.read( path( "doc.xml" ) ) );
        const TiXmlNode* root = in.FirstChild( "Root" );
        qiv::ValueArray<float> f;
        ASSERT_TRUE( glim::qivml::DataArrayTag().read<float>( root, 3, &f ) );
        // The inline text carries six significant digits, so 3.14159265f comes back as 3.14159f
        // and not as the value written.
        EXPECT_EQ( 3.14159f, f[2] );
    }
}

// Each array has its own parent element and its own file, so all forms can be read back after both
// writes.
TEST_F( GlimDataArrayTest, ExternalFormsReadBackBesideTheDocument )
{
    qiv::ValueArray<unsigned int> connections( std::vector<unsigned int>{ 7, 0, 4294967295u } );
    qiv::ValueArray<short> shorts( std::vector<short>{ -5, 6, 7 } );
    qiv::AnyValueArray values;
    values.share( shorts );
    for ( const char* format : { "", "ascii", "binary" } )
    {
        SCOPED_TRACE( format );
        qiv::XMLDocument document;
        TiXmlNode* root = document.InsertEndChild( qiv::XMLElement( "Root" ) );
        // InsertEndChild puts a copy into the tree and returns a pointer to that copy. Writing
        // through it changes the document; writing to the temporary would be lost.
        TiXmlNode* a = root->InsertEndChild( qiv::XMLElement( "A" ) );
        TiXmlNode* b = root->InsertEndChild( qiv::XMLElement( "B" ) );
        glim::qivml::DataArrayTag ta, tb;
        if ( format[0] )
        {
            ta.setFile( "c.dat" );
            ta.setFormat( format );
            tb.setFile( "v.dat" );
            tb.setFormat( format );
        }
        ASSERT_TRUE( ta.write<unsigned int>( a, connections, dir() ) );
        ASSERT_TRUE( tb.write( b, values, dir() ) );
        ASSERT_TRUE( document.write( path( "doc.xml" ) ) );

        qiv::XMLDocument in;
        ASSERT_TRUE( in.read( path( "doc.xml" ) ) );
        qiv::ValueArray<unsigned int> c;
        qiv::AnyValueArray v;
        qiv::ValueArray<float> vf;
        // The reading tag is new and gets no file, format or directory. It has to take the first
        // two from the element and find the file beside doc.xml.
        ASSERT_TRUE( glim::qivml::DataArrayTag().read<unsigned int>( in.FirstChild( "Root" )->FirstChild( "A" ), 3, &c ) );
        ASSERT_TRUE( glim::qivml::DataArrayTag().read( in.FirstChild( "Root" )->FirstChild( "B" ), 3, &v ) );
        // The same shorts are read as float, which must convert the values: -5 becomes -5.0f.
        // Taking the binary bytes as floats would give other numbers.
        ASSERT_TRUE( glim::qivml::DataArrayTag().read<float>( in.FirstChild( "Root" )->FirstChild( "B" ), 3, &vf ) );
        EXPECT_EQ( 4294967295u, c[2] );
        ASSERT_TRUE( v.isTypeOf<short>() );
        EXPECT_EQ( -5, v.dataAs<short>()[0] );
        EXPECT_EQ( -5.0f, vf[0] );
    }
}

TEST_F( GlimDataArrayTest, FailuresReportFromTheProductSources )
{
    // Four zero bytes, exactly one float. The string is built with an explicit length because a
    // literal would end at its first zero.
    std::ofstream( path( "short.bin" ), std::ios::binary ) << std::string( 4, '\0' );
    struct Case
    {
        const char* element;
        size_t n;
        const char* message;
    };
    // The second row wants 8 bytes from a file of 4. The third wants 2^62 floats, whose byte count
    // of 2^64 wraps to 0 in a 64-bit size_t; a plain size comparison would let it through, yet the
    // read must fail. The last row has two values in its text where three are wanted.
    const Case cases[] = {
        { "<DataArray type=\"float\" file=\"none.dat\" format=\"binary\"/>", 1, "Cannot open '" },
        { "<DataArray type=\"float\" file=\"short.bin\" format=\"binary\"/>", 2, "Cannot read '" },
        { "<DataArray type=\"float\" file=\"short.bin\" format=\"binary\"/>", size_t( 1 ) << 62, "Cannot read '" },
        { "<DataArray type=\"float\">1 2</DataArray>", 3, "Only 2 of 3 values" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.element );
        std::ofstream( path( "doc.xml" ) ) << "<Root>" << c.element << "</Root>";
        qiv::XMLDocument in;
        ASSERT_TRUE( in.read( path( "doc.xml" ) ) );
        qiv::ValueArray<float> f;
        testing::internal::CaptureStderr();
        EXPECT_FALSE( glim::qivml::DataArrayTag().read<float>( in.FirstChild( "Root" ), c.n, &f ) );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
        // The report must name the glim namespace and a source below server/qivml, which shows
        // that the read did not fall through to the core implementation.
        EXPECT_NE( std::string::npos, err.find( "glim::qivml::" ) ) << err;
        EXPECT_NE( std::string::npos, err.find( "server/qivml/" ) ) << err;
        EXPECT_EQ( std::string::npos, err.find( "core/qivml/DataArray" ) ) << err;
        if ( std::string( c.message ).find( "beside" ) == std::string::npos )
        {
            EXPECT_NE( std::string::npos, err.find( "Cannot read the data array in <DataArray>." ) ) << err;
        }
    }
}

} // end of namespace

namespace
{

// Reads into a local array that is then dropped, since the cases below need only the result and
// the report on stderr.
bool ReadUntyped( const TiXmlNode* parent, size_t n )
{
    qiv::AnyValueArray values;
    return glim::qivml::DataArrayTag().read( parent, n, &values );
}

// Each report names the product operation that made it and that operation's own source file.
TEST_F( GlimDataArrayTest, EveryOperationReportsFromItsOwnSource )
{
    std::ofstream( path( "doc.xml" ) ) << "<Root><E><DataArray type=\"short\" file=\"none.dat\" format=\"ascii\"/></E>"
                                       << "<I><DataArray type=\"short\">1 2</DataArray></I></Root>";
    qiv::XMLDocument in;
    ASSERT_TRUE( in.read( path( "doc.xml" ) ) );
    const TiXmlNode* root = in.FirstChild( "Root" );
    qiv::AnyValueArray shorts;
    shorts.allocate<short>( 2 );

    struct Case
    {
        const char* name;
        // A callable per row, because the operations differ in arguments and setup. The lambdas
        // refer to the locals of this test, so they must run before it returns.
        std::function<bool()> run;
        const char* message;
        const char* file;
        const char* function;
    };
    const Case cases[] = {
        { "untyped external read", [&] { return ReadUntyped( root->FirstChild( "E" ), 2 ); }, "Cannot open '",
          "server/qivml/DataArray.h", "glim::qivml::DataArray::ReadExternalData(" },
        { "untyped inline read", [&] { return ReadUntyped( root->FirstChild( "I" ), 3 ); }, "Only 2 of 3 values",
          "server/qivml/DataArrayTag.cpp", "glim::qivml::DataArrayTag::read_data(" },
        { "missing element", [&] { return ReadUntyped( root, 2 ); }, "Cannot find <DataArray>.",
          "server/qivml/DataArrayTag.cpp", "glim::qivml::DataArrayTag::read(" },
        { "untyped external write",
          [&] {
              qiv::XMLElement parent( "Root" );
              glim::qivml::DataArrayTag tag;
              tag.setFile( "a.dat" );
              tag.setFormat( "ascii" );
              // The directory missing is never created, so the file cannot be opened for writing.
              // The two shorts make the array non-empty; their values do not matter.
              return tag.write( &parent, shorts, dir() + "/missing" );
          },
          "Cannot open file '", "server/qivml/DataArray.cpp", "glim::qivml::DataArray::WriteExternalData(" },
        { "typed write without a parent",
          [&] { return glim::qivml::DataArrayTag().write<float>( nullptr, qiv::ValueArray<float>(), dir() ); },
          "Cannot insert <DataArray>.", "server/qivml/DataArrayTag.h", "glim::qivml::DataArrayTag::write(" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        testing::internal::CaptureStderr();
        EXPECT_FALSE( c.run() );
        const std::string err = testing::internal::GetCapturedStderr();
        // A failure can leave several reports on stderr. The searches below start at the expected
        // text, so they find the FILE and FUNC lines that belong to it and not those of an earlier
        // report.
        const size_t at = err.find( c.message );
        ASSERT_NE( std::string::npos, at ) << err;
        // The two lines after the text name the source file and the function.
        const size_t file = err.find( "\tFILE: ", at );
        const size_t function = err.find( "\tFUNC: ", at );
        ASSERT_NE( std::string::npos, file ) << err;
        ASSERT_NE( std::string::npos, function ) << err;
        // Cut at the end of the line, so a match in a later report cannot satisfy the check.
        const std::string file_line = err.substr( file, err.find( '\n', file ) - file );
        const std::string function_line = err.substr( function, err.find( '\n', function ) - function );
        EXPECT_NE( std::string::npos, file_line.find( c.file ) ) << file_line;
        EXPECT_NE( std::string::npos, function_line.find( c.function ) ) << function_line;
        // The core class name must not occur in any of the reports. The glim name does not match
        // this search, because glim stands where the pattern has its first qiv.
        EXPECT_EQ( std::string::npos, err.find( "qiv::qivml::DataArray" ) ) << err;
    }
}

} // end of namespace
