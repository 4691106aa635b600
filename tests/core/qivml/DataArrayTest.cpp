/*
 * Writes numeric arrays into DataArray elements, reads them back and checks values, type words,
 * file bytes and error reports. The fixture's writeDocument puts one array under the Root element
 * of doc.xml, inline or in data.dat, and load reads that document from disk and returns the Root
 * node for DataArrayTag to read from. Untyped reads fill an AnyValueArray, typed ones a ValueArray
 * of the wanted type. The element holds no count, so a read is told how many values to take.
 * Failure tests capture stderr around one call and search the text for the expected message.
 */
#include "QivmlTestDirectory.h"

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArray.h"
#include "core/qivml/DataArrayTag.h"
#include "core/utility/Tokenizer.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using qiv::qivml::DataArrayTag;

// InlineForm keeps the values as the element's text and needs neither file nor format; the other
// two put them in an external file and name its format in the element.
enum Form
{
    InlineForm,
    AsciiForm,
    BinaryForm
};

// The last two words double as the format attribute given to the tag, so they must stay the words
// the reader accepts; "inline" appears only in trace messages.
const char* FormName( Form form )
{
    return form == InlineForm ? "inline" : form == AsciiForm ? "ascii" : "binary";
}

// Values every stored type can hold and every text form keeps exactly; negative and fractional values
// only where the stored type has them.
template <typename U>
std::vector<U> Sample()
{
    // 127 is the largest signed 8-bit value, so these four fit every type under test. A float
    // sample has seven values: 0, 1, 100, 127, -1, 2.5 and -7.75; an unsigned one has just these
    // four.
    std::vector<double> values = { 0, 1, 100, 127 };
    // Whether plain char is signed depends on the platform; asking the trait keeps -1 out where it
    // is not.
    if ( std::is_signed<U>::value ) values.push_back( -1 );
    if ( std::is_floating_point<U>::value )
    {
        values.push_back( 2.5 );
        values.push_back( -7.75 );
    }
    std::vector<U> result;
    for ( double v : values ) result.push_back( static_cast<U>( v ) );
    return result;
}

// The wanted-type conversion written out independently: truncation toward zero, then the low-order
// bits of the unsigned type.
template <typename T>
T Expected( double v )
{
    if ( std::is_floating_point<T>::value ) return static_cast<T>( v );
    // -7.75 wanted as unsigned char truncates to -7, becomes 2^64 - 7 as uint64_t and ends as 249.
    // The step through int64_t is needed because converting a negative double straight to an
    // unsigned type is undefined.
    return static_cast<T>( static_cast<uint64_t>( static_cast<int64_t>( std::trunc( v ) ) ) );
}

// Adds writing and loading of doc.xml to the scratch directory. The helpers are public because
// CheckRoundTrip, a free function, calls them through a fixture pointer.
class DataArrayTest : public QivmlTestDirectory
{
public:
    // Writes the array under <Root> of doc.xml in the given form and reads the document back.
    template <typename Array>
    bool writeDocument( const Array& array, Form form, const std::string& type_word = "" )
    {
        qiv::XMLDocument document;
        TiXmlNode* root = document.InsertEndChild( qiv::XMLElement( "Root" ) );
        DataArrayTag tag;
        if ( form != InlineForm )
        {
            // The element names the file without a directory, while the write below is given
            // m_dir, so data.dat lands beside doc.xml, where the later read looks for it.
            tag.setFile( "data.dat" );
            tag.setFormat( FormName( form ) );
        }
        if ( !tag.write( root, array, m_dir.string() ) ) return false;
        if ( !type_word.empty() ) root->FirstChildElement( "DataArray" )->SetAttribute( "type", type_word );
        return document.write( path( "doc.xml" ) );
    }

    // Parent element of a document read from file, so external files resolve beside it.
    const TiXmlNode* load( const std::string& name = "doc.xml" )
    {
        // Null comes back both when the file cannot be read and when it has no Root child.
        if ( !m_document.read( path( name ) ) ) return nullptr;
        return m_document.FirstChild( "Root" );
    }

    // Owns the tree that load() returns a node of. Loading again replaces the contents, so use the
    // node from the latest load and drop earlier ones.
    qiv::XMLDocument m_document;
};

// The same values in every form: an untyped read gives the stored type back, and each wanted type
// converts the stored one.
template <typename U>
void CheckRoundTrip( DataArrayTest* test, Form form, const char* word )
{
    const std::vector<U> sample = Sample<U>();
    qiv::ValueArray<U> typed( sample );
    qiv::AnyValueArray values;
    // Sharing presents the typed array as an untyped one, so the write has to find the stored type
    // at run time; the type word checked below shows what it found.
    values.share( typed );
    SCOPED_TRACE( std::string( word ) + " " + FormName( form ) );
    // A failed ASSERT returns from this function alone. The calling test goes on with its next
    // type, and the trace above tells which combination failed.
    ASSERT_TRUE( test->writeDocument( values, form ) );
    const TiXmlNode* root = test->load();
    ASSERT_NE( nullptr, root );
    EXPECT_EQ( std::string( word ), root->FirstChildElement( "DataArray" )->Attribute( "type" ) );

    qiv::AnyValueArray any;
    ASSERT_TRUE( DataArrayTag().read( root, sample.size(), &any ) );
    ASSERT_TRUE( any.isTypeOf<U>() );
    ASSERT_EQ( sample.size(), any.size() );
    for ( size_t i = 0; i < sample.size(); ++i ) EXPECT_EQ( sample[i], any.dataAs<U>()[i] ) << i;

    // Three wanted types cover real, wide unsigned and 8-bit results: a stored double of -7.75
    // reads as -7.75, 4294967289 and 249.
    qiv::ValueArray<float> f;
    qiv::ValueArray<unsigned int> ui;
    qiv::ValueArray<unsigned char> uc;
    ASSERT_TRUE( DataArrayTag().read<float>( root, sample.size(), &f ) );
    ASSERT_TRUE( DataArrayTag().read<unsigned int>( root, sample.size(), &ui ) );
    ASSERT_TRUE( DataArrayTag().read<unsigned char>( root, sample.size(), &uc ) );
    for ( size_t i = 0; i < sample.size(); ++i )
    {
        // The samples are small, so double holds them exactly even for the 64-bit types.
        const double v = static_cast<double>( sample[i] );
        EXPECT_EQ( Expected<float>( v ), f[i] ) << i;
        EXPECT_EQ( Expected<unsigned int>( v ), ui[i] ) << i;
        EXPECT_EQ( Expected<unsigned char>( v ), uc[i] ) << i;
    }
}

TEST_F( DataArrayTest, EveryTypeAndFormRoundTripsAndConverts )
{
    for ( Form form : { InlineForm, AsciiForm, BinaryForm } )
    {
        CheckRoundTrip<char>( this, form, "char" );
        CheckRoundTrip<unsigned char>( this, form, "uchar" );
        CheckRoundTrip<short>( this, form, "short" );
        CheckRoundTrip<unsigned short>( this, form, "ushort" );
        CheckRoundTrip<int>( this, form, "int" );
        CheckRoundTrip<unsigned int>( this, form, "uint" );
        // The words long and ulong mean the 64-bit types long long and unsigned long long,
        // whatever the width of long on the platform.
        CheckRoundTrip<long long>( this, form, "long" );
        CheckRoundTrip<unsigned long long>( this, form, "ulong" );
        CheckRoundTrip<float>( this, form, "float" );
        CheckRoundTrip<double>( this, form, "double" );
    }
}

TEST_F( DataArrayTest, TypedArraysWriteTheirOwnTypeWord )
{
    for ( Form form : { InlineForm, AsciiForm, BinaryForm } )
    {
        SCOPED_TRACE( FormName( form ) );
        // 4294967295 is 2^32 - 1. A float would round it to 4294967296 and six significant digits
        // would not keep it either, so it proves that integers keep all their digits in the text
        // forms.
        qiv::ValueArray<unsigned int> connections( std::vector<unsigned int>{ 0, 4294967295u, 3 } );
        ASSERT_TRUE( writeDocument( connections, form ) );
        const TiXmlNode* root = load();
        ASSERT_NE( nullptr, root );
        EXPECT_EQ( std::string( "uint" ), root->FirstChildElement( "DataArray" )->Attribute( "type" ) );
        qiv::ValueArray<unsigned int> back;
        ASSERT_TRUE( DataArrayTag().read<unsigned int>( root, 3, &back ) );
        EXPECT_EQ( 4294967295u, back[1] );
    }
    // These arrays are empty: the word follows from the element type alone. An untyped array that
    // was never given a type yields "unknown".
    EXPECT_EQ( "uchar", qiv::qivml::DataArray::DataTypeName( qiv::ValueArray<unsigned char>() ) );
    EXPECT_EQ( "ushort", qiv::qivml::DataArray::DataTypeName( qiv::ValueArray<unsigned short>() ) );
    EXPECT_EQ( "unknown", qiv::qivml::DataArray::DataTypeName( qiv::AnyValueArray() ) );
}

TEST_F( DataArrayTest, WrittenForms )
{
    // Six significant digits turn 3.14159265 into 3.14159 and 1000000 into 1e+06. Each inline
    // value is followed by a space, each value in an ascii file by a comma and a space. That
    // includes the last one, and the comparisons below depend on the trailing separator.
    qiv::ValueArray<float> values( std::vector<float>{ 3.14159265f, 1000000.0f, -3.0f } );
    ASSERT_TRUE( writeDocument( values, InlineForm ) );
    EXPECT_NE( std::string::npos, get( "doc.xml" ).find( "<DataArray type=\"float\">3.14159 1e+06 -3 </DataArray>" ) )
        << get( "doc.xml" );

    ASSERT_TRUE( writeDocument( values, AsciiForm ) );
    EXPECT_EQ( "3.14159, 1e+06, -3, ", get( "data.dat" ) );
    EXPECT_NE( std::string::npos,
               get( "doc.xml" ).find( "<DataArray type=\"float\" file=\"data.dat\" format=\"ascii\" />" ) )
        << get( "doc.xml" );

    ASSERT_TRUE( writeDocument( values, BinaryForm ) );
    const std::string bytes = get( "data.dat" );
    // Three floats of 4 bytes each: the file is a plain copy of the array's memory, with no
    // header, count or separators.
    ASSERT_EQ( 12u, bytes.size() );
    EXPECT_EQ( 0, std::memcmp( bytes.data(), values.data(), 12 ) );

    // char values have to be written as numbers; streamed as characters, 127 would be one control
    // byte instead of three digits.
    qiv::ValueArray<char> chars( std::vector<char>{ -128, 127 } );
    ASSERT_TRUE( writeDocument( chars, AsciiForm ) );
    EXPECT_EQ( "-128, 127, ", get( "data.dat" ) );
}

TEST_F( DataArrayTest, SixSignificantDigitsInTextForms )
{
    // 1234567 is written as 1.23457e+06 and so comes back as 1234570. The binary form is left out
    // because it copies the bytes and loses nothing.
    qiv::ValueArray<float> values( std::vector<float>{ 1234567.0f } );
    for ( Form form : { InlineForm, AsciiForm } )
    {
        ASSERT_TRUE( writeDocument( values, form ) );
        qiv::ValueArray<float> back;
        ASSERT_TRUE( DataArrayTag().read<float>( load(), 1, &back ) );
        EXPECT_EQ( 1234570.0f, back[0] );
    }
}

TEST_F( DataArrayTest, InlineTokenRules )
{
    qiv::XMLDocument document;
    document.Parse( "<R><A><DataArray type=\"float\">1,2,3</DataArray></A>"
                    "<B><DataArray type=\"short\">1e3 -1</DataArray></B>"
                    "<C><DataArray type=\"Float\">5 6</DataArray></C></R>" );
    const TiXmlNode* r = document.FirstChild( "R" );

    // A comma separates inline values only for an untyped read.
    qiv::ValueArray<float> typed;
    // The typed read sees the whole text as one token, 1,2,3, and the number taken from it ends at
    // the first comma.
    ASSERT_TRUE( DataArrayTag().read<float>( r->FirstChild( "A" ), 1, &typed ) );
    EXPECT_EQ( 1.0f, typed[0] );
    testing::internal::CaptureStderr();
    // That one token cannot supply three values; the first number in the message is the count of
    // tokens found.
    EXPECT_FALSE( DataArrayTag().read<float>( r->FirstChild( "A" ), 3, &typed ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Only 1 of 3 values" ) );
    qiv::AnyValueArray any;
    ASSERT_TRUE( DataArrayTag().read( r->FirstChild( "A" ), 3, &any ) );
    EXPECT_EQ( 3.0f, any.dataAs<float>()[2] );

    // 8-bit types read integers, the others read reals.
    ASSERT_TRUE( DataArrayTag().read( r->FirstChild( "B" ), 2, &any ) );
    // As short, 1e3 is parsed as a real and gives 1000. Wanted as unsigned char below, the same
    // token is parsed as an integer that stops at the e and gives 1, while -1 wraps to 255.
    EXPECT_EQ( 1000, any.dataAs<short>()[0] );
    qiv::ValueArray<unsigned char> bytes;
    ASSERT_TRUE( DataArrayTag().read<unsigned char>( r->FirstChild( "B" ), 2, &bytes ) );
    EXPECT_EQ( 1, bytes[0] );
    EXPECT_EQ( 255, bytes[1] );

    // Inline typed reads ignore the type word; untyped ones need a known one.
    ASSERT_TRUE( DataArrayTag().read<float>( r->FirstChild( "C" ), 2, &typed ) );
    EXPECT_EQ( 6.0f, typed[1] );
    testing::internal::CaptureStderr();
    // Float with a capital F is not a known word, so case matters. An untyped read has nothing
    // else to choose the stored type by and fails.
    EXPECT_FALSE( DataArrayTag().read( r->FirstChild( "C" ), 2, &any ) );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "'type' is not specified or unknown data type in <DataArray>." ) );
}

TEST_F( DataArrayTest, AcceptedTypeWordsAndStoredTypeConversion )
{
    // 0xFF stored as char: sign-extended into every wanted type.
    put( "ff.dat", std::string( 1, '\xff' ) );
    for ( const char* word : { "char", "unsigned char", "uchar" } )
    {
        SCOPED_TRACE( word );
        put( "doc.xml", std::string( "<Root><DataArray type=\"" ) + word +
                            "\" file=\"ff.dat\" format=\"binary\"/></Root>" );
        const TiXmlNode* root = load();
        qiv::ValueArray<float> f;
        qiv::ValueArray<unsigned int> ui;
        qiv::ValueArray<unsigned char> uc;
        ASSERT_TRUE( DataArrayTag().read<float>( root, 1, &f ) );
        ASSERT_TRUE( DataArrayTag().read<unsigned int>( root, 1, &ui ) );
        ASSERT_TRUE( DataArrayTag().read<unsigned char>( root, 1, &uc ) );
        // The byte is taken as the stored type first and converted afterwards. As char it is -1,
        // which becomes 4294967295 as unsigned int; under the other two words, which name the same
        // type, it is 255. The low 8 bits agree, so the unsigned char result does not depend on
        // the word.
        const bool is_signed = std::string( word ) == "char";
        EXPECT_EQ( is_signed ? -1.0f : 255.0f, f[0] );
        EXPECT_EQ( is_signed ? 4294967295u : 255u, ui[0] );
        EXPECT_EQ( 255, uc[0] );
    }
    // The first byte is the low-order one: 01 02 is 0x0201, or 513.
    put( "us.dat", std::string( "\x01\x02", 2 ) );
    put( "doc.xml", "<Root><DataArray type=\"unsigned short\" file=\"us.dat\" format=\"binary\"/></Root>" );
    qiv::AnyValueArray any;
    ASSERT_TRUE( DataArrayTag().read( load(), 1, &any ) );
    ASSERT_TRUE( any.isTypeOf<unsigned short>() );
    EXPECT_EQ( 0x0201, any.dataAs<unsigned short>()[0] );
}

TEST_F( DataArrayTest, AsciiSeparatorsAndLineEnds )
{
    // Each text begins with the same five values. Together they mix commas, blanks, tabs, LF and
    // CRLF line ends, leading blanks and runs of separators, which must not yield empty values.
    // The last text holds two values more than are asked for.
    const std::vector<std::string> files = { "1, 2.5,-3\n4\t5", "1\r\n2.5\r\n-3\r\n4\r\n5\r\n",
                                             "  1,,2.5 , -3,\t4 \n\n5, ", "1, 2.5, -3, 4, 5, 6, 7" };
    for ( const std::string& text : files )
    {
        SCOPED_TRACE( text );
        put( "v.dat", text );
        put( "doc.xml", "<Root><DataArray type=\"float\" file=\"v.dat\" format=\"ascii\"/></Root>" );
        const TiXmlNode* root = load();
        qiv::AnyValueArray any;
        ASSERT_TRUE( DataArrayTag().read( root, 5, &any ) );
        const float expected[] = { 1, 2.5f, -3, 4, 5 };
        for ( int i = 0; i < 5; ++i ) EXPECT_EQ( expected[i], any.dataAs<float>()[i] ) << i;
        qiv::ValueArray<unsigned int> ui;
        ASSERT_TRUE( DataArrayTag().read<unsigned int>( root, 5, &ui ) );
        // Values from an ascii file convert like the others: 2.5 truncates to 2, and -3 becomes
        // 2^32 - 3 = 4294967293.
        EXPECT_EQ( 2u, ui[1] );
        EXPECT_EQ( 4294967293u, ui[2] );
    }
}

TEST_F( DataArrayTest, EmptyArraysAndFormatWithoutFile )
{
    qiv::XMLElement parent( "Root" );
    // Having nothing to write counts as success and leaves no element behind, so the document does
    // not show that an empty array was written.
    EXPECT_TRUE( DataArrayTag().write( &parent, qiv::AnyValueArray(), m_dir.string() ) );
    EXPECT_TRUE( DataArrayTag().write<float>( &parent, qiv::ValueArray<float>(), m_dir.string() ) );
    EXPECT_EQ( nullptr, parent.FirstChild() );

    DataArrayTag with_format;
    // A format alone does not make the array external: without a file the attribute is dropped and
    // the value becomes element text.
    with_format.setFormat( "binary" );
    ASSERT_TRUE( with_format.write<float>( &parent, qiv::ValueArray<float>( std::vector<float>{ 2 } ), m_dir.string() ) );
    ASSERT_NE( nullptr, parent.FirstChildElement( "DataArray" ) );
    EXPECT_EQ( nullptr, parent.FirstChildElement( "DataArray" )->Attribute( "format" ) );
    EXPECT_EQ( std::string( "2 " ), parent.FirstChildElement( "DataArray" )->GetText() );

    // n = 0 reads and writes nothing, but succeeds.
    qiv::XMLDocument document;
    document.Parse( "<R><DataArray type=\"int\">5</DataArray></R>" );
    qiv::AnyValueArray any;
    EXPECT_TRUE( DataArrayTag().read( document.FirstChild( "R" ), 0, &any ) );
    EXPECT_EQ( 0u, any.size() );
}

TEST_F( DataArrayTest, WriteFailures )
{
    qiv::ValueArray<float> values( std::vector<float>{ 1, 2 } );
    qiv::AnyValueArray any;
    any.share( values );
    // One failing write. The format is passed on only if set_format is true, a null directory
    // stands for m_dir, and adds_element tells whether the failed write leaves its DataArray
    // element in the parent.
    struct Case
    {
        const char* file;
        const char* format;
        bool set_format;
        const char* directory;
        const char* message;
        bool adds_element;
    };
    // A missing format is noticed before the element is inserted. The other failures come after
    // that, so the parent keeps an element although write returned false.
    const Case cases[] = {
        { "x.dat", "", false, nullptr, "'format' is not spcified in <DataArray>.", false },
        { "x.dat", "binary", true, "/no/such/dir", "Cannot open file '/no/such/dir/x.dat'.", true },
        { "full", "ascii", true, "/dev", "'/dev/full'.", true },
        { "full", "binary", true, "/dev", "'/dev/full'", true },
        { "x.dat", "ASCII", true, nullptr, "Unknown format 'ASCII'.", true },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.message );
        // On Linux /dev/full can be opened but refuses writes for lack of space, which tests a
        // failure after a successful open. Systems without it skip these cases.
        if ( std::string( c.file ) == "full" && !std::filesystem::exists( "/dev/full" ) ) continue;
        for ( int typed = 0; typed < 2; ++typed )
        {
            // A new parent for each run keeps an element left by the previous one from affecting
            // the adds_element check.
            qiv::XMLElement parent( "Root" );
            DataArrayTag tag;
            tag.setFile( c.file );
            if ( c.set_format ) tag.setFormat( c.format );
            const std::string directory = c.directory ? c.directory : m_dir.string();
            testing::internal::CaptureStderr();
            const bool written = typed ? tag.write<float>( &parent, values, directory ) : tag.write( &parent, any, directory );
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE( written );
            EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
            EXPECT_EQ( c.adds_element, parent.FirstChild() != nullptr );
        }
    }
}

// Bad documents and files: the read fails with a message, never crashes, and never allocates for a
// count the input cannot back.
TEST_F( DataArrayTest, BadInputFailsWithMessage )
{
    // Twelve bytes make three floats, so asking for 4, which takes 16 bytes, runs past the end of
    // the file.
    put( "short.bin", std::string( 12, '\0' ) );
    put( "two.txt", "1, 2" );
    // element is the text placed inside Root and n the count asked for; typed_too is false where
    // only the untyped read has to fail.
    struct Case
    {
        const char* element;
        size_t n;
        const char* message;
        bool typed_too;
    };
    // 2^60 floats would take 2^62 bytes. A read must find that the input is too short before it
    // reserves space for the count, or the "Cannot allocate" check below fails.
    const size_t huge = size_t( 1 ) << 60;
    // The last cases show that the values must be the element's first child: behind a comment, the
    // text 1 2 is reported as no value.
    const Case cases[] = {
        { "", 1, "Cannot find <DataArray>.", true },
        { "<DataArray type=\"float\" file=\"two.txt\"/>", 2, "'format' is not specified in <DataArray>.", true },
        { "<DataArray type=\"Float\" file=\"two.txt\" format=\"ascii\"/>", 2, "'type' is not specified or unknown data type", true },
        { "<DataArray file=\"two.txt\" format=\"ascii\"/>", 2, "'type' is not specified or unknown data type", true },
        { "<DataArray type=\"float\" file=\"none.dat\" format=\"binary\"/>", 1, "Cannot open '", true },
        { "<DataArray type=\"float\" file=\"short.bin\" format=\"binary\"/>", 4, "short.bin'.", true },
        { "<DataArray type=\"float\" file=\"short.bin\" format=\"binary\"/>", huge, "short.bin'.", true },
        { "<DataArray type=\"float\" file=\"two.txt\" format=\"ascii\"/>", 3, "Only 2 of 3 values are given in '", true },
        { "<DataArray type=\"float\" file=\"two.txt\" format=\"ascii\"/>", huge, "Only 2 of", true },
        { "<DataArray type=\"float\" file=\"two.txt\" format=\"ASCII\"/>", 2, "Unknown format 'ASCII'.", true },
        { "<DataArray type=\"float\">1 2</DataArray>", 3, "Only 2 of 3 values are given in <DataArray>.", true },
        { "<DataArray type=\"float\">1 2</DataArray>", huge, "Only 2 of", true },
        { "<DataArray type=\"float\">,,,</DataArray>", 1, "Only 0 of 1 values", false },
        { "<DataArray type=\"float\"/>", 1, "No value in <DataArray>.", true },
        { "<DataArray type=\"float\"><!-- c -->1 2</DataArray>", 1, "No value in <DataArray>.", true },
        { "<DataArray type=\"float\"><X/></DataArray>", 1, "No value in <DataArray>.", true },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.element );
        put( "doc.xml", std::string( "<Root>" ) + c.element + "</Root>" );
        const TiXmlNode* root = load();
        ASSERT_NE( nullptr, root );
        for ( int typed = 0; typed < 2; ++typed )
        {
            qiv::AnyValueArray any;
            qiv::ValueArray<float> values;
            testing::internal::CaptureStderr();
            const bool read = typed ? DataArrayTag().read<float>( root, c.n, &values ) : DataArrayTag().read( root, c.n, &any );
            // The capture has to end before the skip below, because Google Test allows only one
            // stderr capture at a time.
            const std::string err = testing::internal::GetCapturedStderr();
            // A comma is no separator for a typed read: ",,," is one token there.
            if ( typed && !c.typed_too ) continue;
            EXPECT_FALSE( read ) << typed;
            EXPECT_NE( std::string::npos, err.find( c.message ) ) << typed << err;
            EXPECT_EQ( std::string::npos, err.find( "Cannot allocate" ) ) << err;
            // A failure while the values themselves are read brings a second report, from the
            // element. The messages named here are exempt: a missing element, format, type or text
            // is found before that step.
            if ( std::string( c.message ) != "Cannot find <DataArray>." &&
                 std::string( c.message ).find( "'format'" ) == std::string::npos &&
                 std::string( c.message ).find( "'type'" ) == std::string::npos &&
                 std::string( c.message ).find( "No value" ) == std::string::npos &&
                 std::string( c.message ).find( "beside" ) == std::string::npos )
            {
                EXPECT_NE( std::string::npos, err.find( "Cannot read the data array in <DataArray>." ) ) << err;
            }
        }
    }
}

TEST_F( DataArrayTest, AllocationFailureIsReported )
{
    qiv::Tokenizer tokens( "1 2 3", " " );
    qiv::ValueArray<float> values( std::vector<float>{ 9 } );
    testing::internal::CaptureStderr();
    // SIZE_MAX / 2 floats need about twice the bytes that a size_t can count, so allocation cannot
    // succeed. The function is called directly because a read through DataArrayTag reports too few
    // values for a huge count and never gets this far.
    EXPECT_FALSE( qiv::qivml::DataArray::ReadInternalData<float>( &values, SIZE_MAX / 2, tokens ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Cannot allocate memory for the internal data." ) );
    // A failed read leaves the array empty; the 9 it held before is gone.
    EXPECT_EQ( 0u, values.size() );

    qiv::AnyValueArray any;
    qiv::Tokenizer more( "1 2 3", " " );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( qiv::qivml::DataArray::ReadInternalData<double>( &any, SIZE_MAX / 2, more ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Cannot allocate memory for the internal data." ) );
    EXPECT_EQ( 0u, any.size() );
    // The untyped array likewise ends without storage, so no partly filled buffer remains.
    EXPECT_EQ( nullptr, any.data() );
}

TEST_F( DataArrayTest, ReadKeepsEarlierCopiesAndSurplusIsIgnored )
{
    put( "three.bin", std::string( "\x01\x02\x03", 3 ) );
    put( "doc.xml", "<Root><DataArray type=\"uchar\" file=\"three.bin\" format=\"binary\"/></Root>" );
    qiv::ValueArray<unsigned char> values( std::vector<unsigned char>{ 9, 9 } );
    qiv::ValueArray<unsigned char> copy = values;
    // The read must not write through to copies made earlier: values[1] becomes 2 while copy[1]
    // stays 9. Two of the file's three bytes are asked for, and the third is no error.
    ASSERT_TRUE( DataArrayTag().read<unsigned char>( load(), 2, &values ) );
    EXPECT_EQ( 2u, values.size() );
    EXPECT_EQ( 2, values[1] );
    EXPECT_EQ( 9, copy[1] );
}

TEST_F( DataArrayTest, ElementAccessorsAndVirtualSlots )
{
    DataArrayTag tag;
    EXPECT_EQ( "DataArray", tag.name() );
    EXPECT_FALSE( tag.hasFile() );
    // The one-argument overloads accept a null node and report success; the casts give the null
    // pointer the node type.
    EXPECT_TRUE( tag.read( static_cast<const TiXmlNode*>( nullptr ) ) );
    EXPECT_TRUE( tag.write( static_cast<TiXmlNode*>( nullptr ) ) );
    put( "doc.xml", "<Root><DataArray type=\"int\" file=\"\" format=\"ascii\">4</DataArray></Root>" );
    qiv::AnyValueArray any;
    // The tag keeps the attributes it has read. hasFile() is false afterwards, so the 4 comes from
    // the element's text, and the format, though recorded, does not send the reader to a file.
    ASSERT_TRUE( tag.read( load(), 1, &any ) );
    EXPECT_TRUE( tag.hasType() );
    EXPECT_EQ( "int", tag.type() );
    EXPECT_FALSE( tag.hasFile() );
    EXPECT_TRUE( tag.hasFormat() );
    EXPECT_EQ( 4, any.dataAs<int>()[0] );
}

// Reports name the element's or the data-array function's own source and operation, never the code
// they share with the product's copy.
TEST_F( DataArrayTest, ReportsNameTheCoreOperations )
{
    put( "doc.xml", "<Root><E><DataArray type=\"int\" file=\"none.dat\" format=\"binary\"/></E>"
                    "<I><DataArray type=\"int\">1</DataArray></I></Root>" );
    const TiXmlNode* root = load();
    struct Case
    {
        const char* child;
        const char* file;
        const char* function;
    };
    const Case cases[] = {
        { "E", "core/qivml/DataArray.h (", "qiv::qivml::DataArray::ReadExternalData(" },
        { "I", "core/qivml/DataArrayTag.cpp (", "qiv::qivml::DataArrayTag::read_data(" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.child );
        qiv::AnyValueArray any;
        testing::internal::CaptureStderr();
        EXPECT_FALSE( DataArrayTag().read( root->FirstChild( c.child ), 2, &any ) );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( c.file ) ) << err;
        EXPECT_NE( std::string::npos, err.find( c.function ) ) << err;
        // Finding the right names is not enough, since a report could carry both; these two checks
        // make sure the shared code's names are absent.
        EXPECT_EQ( std::string::npos, err.find( "DataArrayFunctions" ) ) << err;
        EXPECT_EQ( std::string::npos, err.find( "DataArrayElement" ) ) << err;
    }
}

} // end of namespace
