/*
 * Feeds transfer function documents to QIVMLTransferFunction and checks what it parsed, what it
 * wrote and what it printed on failure. The maps come in three forms: control points, colour and
 * opacity tables in DataArray elements, and rows of opacity, r, g, b kept in the element text or
 * in a separate file. The fixture wraps a fragment in a QIVML root, stores it in the test
 * directory and passes the path to the constructor, so the outcome of a read is seen through
 * succeeded(). Round trips write the parsed object, read the result into a second object and
 * compare the two. The last tests skip files and run the tag classes on TinyXML nodes in memory.
 */
#include "QivmlTestDirectory.h"

#include "core/qivml/ColorMapValueTag.h"
#include "core/qivml/OpacityMapValueTag.h"
#include "core/qivml/QIVMLTransferFunction.h"
#include "core/qivml/TransferFunctionTag.h"
#include "core/xml/XMLElement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using qiv::QIVMLTransferFunction;

// Copies the array through its pointer range so that gtest can compare and print it as one value.
// An array of size 0 gives an empty vector.
template <typename T>
std::vector<T> Vec( const qiv::ValueArray<T>& a )
{
    return std::vector<T>( a.data(), a.data() + a.size() );
}

// Widens each byte to int, so that expected lists can be written as plain numbers and a failure
// prints 250 instead of a character.
std::vector<int> Bytes( const qiv::ValueArray<unsigned char>& a )
{
    return std::vector<int>( a.data(), a.data() + a.size() );
}

// Adds the XML declaration and the QIVML root that the reader asks for first. The fragment goes in
// unescaped and unchecked, which lets the failure cases pass odd content through unchanged.
std::string Document( const std::string& transfer_function )
{
    return "<?xml version=\"1.0\" ?>\n<QIVML>\n" + transfer_function + "\n</QIVML>\n";
}

// Points, then the same maps as tables.
const std::string PointsForm = "<TransferFunction resolution=\"4\" min_value=\"-1\" max_value=\"2.5\">"
                               "<ColorMap><ColorMapValue s=\"-1\" r=\"255\" g=\"128\" b=\"0\" />"
                               "<ColorMapValue s=\"0.5\" r=\"300\" g=\"-1\" b=\"7\" /></ColorMap>"
                               "<OpacityMap><OpacityMapValue s=\"-1\" a=\"0\" /><OpacityMapValue s=\"1.25\" a=\"0.75\" />"
                               "<OpacityMapValue s=\"2.5\" a=\"1\" /></OpacityMap></TransferFunction>";

// Resolution 2 calls for 2 * 3 = 6 colour bytes and 2 opacities, which is just what the arrays
// hold. The range is left out on purpose, because ReadsTables checks its default.
const std::string TableForm = "<TransferFunction resolution=\"2\">"
                              "<ColorMap><DataArray type=\"uchar\">1 2 3 250 251 252</DataArray></ColorMap>"
                              "<OpacityMap><DataArray type=\"float\">0.25 0.5</DataArray></OpacityMap></TransferFunction>";

// Holds the values spelled out in PointsForm. The second colour is given there as 300, -1, 7: 300
// is 256 + 44, so 44 remains, and -1 has all low bits set, so 255 remains. A failed ASSERT leaves
// only this function, and the calling test goes on after it.
void ExpectPoints( const QIVMLTransferFunction& tf )
{
    EXPECT_EQ( 4u, tf.resolution() );
    EXPECT_FLOAT_EQ( -1.0f, tf.minValue() );
    EXPECT_FLOAT_EQ( 2.5f, tf.maxValue() );
    // The count is asserted, not just expected, because the lines below index the points.
    ASSERT_EQ( 2u, tf.colorPoints().size() );
    EXPECT_FLOAT_EQ( -1.0f, tf.colorPoints()[0].value );
    EXPECT_EQ( qiv::RGBColor( 255, 128, 0 ), tf.colorPoints()[0].color );
    EXPECT_FLOAT_EQ( 0.5f, tf.colorPoints()[1].value );
    // Colour components keep their low eight bits.
    EXPECT_EQ( qiv::RGBColor( 44, 255, 7 ), tf.colorPoints()[1].color );
    ASSERT_EQ( 3u, tf.opacityPoints().size() );
    EXPECT_FLOAT_EQ( 1.25f, tf.opacityPoints()[1].value );
    EXPECT_FLOAT_EQ( 0.75f, tf.opacityPoints()[1].opacity );
    EXPECT_FLOAT_EQ( 1.0f, tf.opacityPoints()[2].opacity );
    // Points are not sampled into tables while reading: resolution 4 is stored, but both tables
    // stay empty.
    EXPECT_EQ( 0u, tf.colors().size() );
    EXPECT_EQ( 0u, tf.opacities().size() );
}

// Compares floats with exact equality, so a round trip passes only if the written text or bytes
// restore the same value. The inputs used here, such as 0.25, 0.75 and 2.5, have short exact
// decimal forms.
void ExpectSame( const QIVMLTransferFunction& a, const QIVMLTransferFunction& b )
{
    EXPECT_EQ( a.resolution(), b.resolution() );
    EXPECT_EQ( a.minValue(), b.minValue() );
    EXPECT_EQ( a.maxValue(), b.maxValue() );
    // Unequal counts end the comparison here, since the loop indexes both lists with the bound of
    // the first.
    ASSERT_EQ( a.colorPoints().size(), b.colorPoints().size() );
    for ( size_t i = 0; i < a.colorPoints().size(); ++i )
    {
        EXPECT_EQ( a.colorPoints()[i].value, b.colorPoints()[i].value );
        EXPECT_EQ( a.colorPoints()[i].color, b.colorPoints()[i].color );
    }
    ASSERT_EQ( a.opacityPoints().size(), b.opacityPoints().size() );
    for ( size_t i = 0; i < a.opacityPoints().size(); ++i )
    {
        EXPECT_EQ( a.opacityPoints()[i].value, b.opacityPoints()[i].value );
        EXPECT_EQ( a.opacityPoints()[i].opacity, b.opacityPoints()[i].opacity );
    }
    // Compared for every form; objects that hold points have empty tables on both sides.
    EXPECT_EQ( Bytes( a.colors() ), Bytes( b.colors() ) );
    EXPECT_EQ( Vec( a.opacities() ), Vec( b.opacities() ) );
}

// Adds one helper to the base fixture, whose put(), get() and path() work on names inside the test
// directory.
class TransferFunctionFileTest : public QivmlTestDirectory
{
protected:
    // Stores the wrapped fragment and returns its full path, ready for the constructor. Calls that
    // use the default name share tf.xml, so a later document replaces an earlier one; that does no
    // harm, because an object has finished reading once it is constructed. A subdirectory in the
    // name, as in docs/tf.xml, is created by the test beforehand.
    std::string file( const std::string& transfer_function, const std::string& name = "tf.xml" ) const
    {
        put( name, Document( transfer_function ) );
        return path( name );
    }
};

TEST_F( TransferFunctionFileTest, ReadsControlPoints )
{
    QIVMLTransferFunction tf( file( PointsForm ) );
    // Stops the test on a failed read, as the field checks after it would only add noise.
    ASSERT_TRUE( tf.succeeded() );
    EXPECT_STREQ( "qiv::QIVMLTransferFunction", tf.className() );
    EXPECT_EQ( path( "tf.xml" ), tf.fileName() );
    ExpectPoints( tf );
}

TEST_F( TransferFunctionFileTest, ReadsTables )
{
    QIVMLTransferFunction tf( file( TableForm ) );
    ASSERT_TRUE( tf.succeeded() );
    EXPECT_EQ( 2u, tf.resolution() );
    // No range given: 0 to 0.
    EXPECT_EQ( 0.0f, tf.minValue() );
    EXPECT_EQ( 0.0f, tf.maxValue() );
    // The bytes above 127 show that values are kept as unsigned: 250 in a signed byte would come
    // back as -6.
    EXPECT_EQ( ( std::vector<int>{ 1, 2, 3, 250, 251, 252 } ), Bytes( tf.colors() ) );
    EXPECT_EQ( ( std::vector<float>{ 0.25f, 0.5f } ), Vec( tf.opacities() ) );
    EXPECT_TRUE( tf.colorPoints().empty() );
    EXPECT_TRUE( tf.opacityPoints().empty() );
}

// With resolution 8 the tables would need 24 colour bytes and 8 opacities, but each holds a single
// number. The table stands before the point in ColorMap and after it in OpacityMap, so the choice
// cannot depend on element order.
TEST_F( TransferFunctionFileTest, PointsWinOverTable )
{
    // The table is too short to read: it must not be looked at.
    QIVMLTransferFunction tf( file( "<TransferFunction resolution=\"8\"><ColorMap><DataArray type=\"uchar\">1</DataArray>"
                                    "<ColorMapValue s=\"0\" r=\"1\" g=\"2\" b=\"3\" /></ColorMap>"
                                    "<OpacityMap><OpacityMapValue s=\"0\" a=\"0.5\" /><DataArray>1</DataArray></OpacityMap>"
                                    "</TransferFunction>" ) );
    ASSERT_TRUE( tf.succeeded() );
    ASSERT_EQ( 1u, tf.colorPoints().size() );
    EXPECT_EQ( qiv::RGBColor( 1, 2, 3 ), tf.colorPoints()[0].color );
    ASSERT_EQ( 1u, tf.opacityPoints().size() );
    EXPECT_EQ( 0u, tf.colors().size() );
}

TEST_F( TransferFunctionFileTest, ReadsRowsFromTextAndFile )
{
    // Each row is an opacity followed by r, g, b, and the reader splits these columns into two
    // tables. Three rows give 3 opacities and 9 colour bytes; the middle row 0.5 300 -1 0 becomes
    // opacity 0.5 and bytes 44, 255, 0.
    const std::vector<float> opacities{ 0.0f, 0.5f, 1.0f };
    const std::vector<int> colors{ 10, 20, 30, 44, 255, 0, 7, 8, 9 };

    // Tabs and line breaks in the element text read like blanks.
    QIVMLTransferFunction text( file( "<TransferFunction resolution=\"3\" min_value=\"0\" max_value=\"1\">\n"
                                      "  0 10 20 30\n\t0.5\t300\t-1 0\n1 7 8 9 extra\n</TransferFunction>" ) );
    // Resolution 3 needs 3 * 4 = 12 values. The word "extra" comes after the twelfth, so it does
    // not make the read fail.
    ASSERT_TRUE( text.succeeded() );
    EXPECT_EQ( opacities, Vec( text.opacities() ) );
    EXPECT_EQ( colors, Bytes( text.colors() ) );
    EXPECT_TRUE( text.colorPoints().empty() );
    EXPECT_TRUE( text.opacityPoints().empty() );

    // The row file is named relative to the working directory, not to the document.
    fs::create_directories( m_dir / "docs" );
    fs::create_directories( m_dir / "work" );
    // Line breaks do not delimit rows: the file has a CRLF ending, a blank line and a last row
    // split over two lines, yet its twelve values must read like the inline text above.
    put( "work/rows.txt", "0 10 20 30\r\n0.5\t300 -1 0\n\n1 7\n8 9\n" );
    // The row file exists only in work and the document only in docs, so the read can succeed only
    // if the bare name is resolved from the directory set here.
    fs::current_path( m_dir / "work" );
    QIVMLTransferFunction rows( file( "<TransferFunction resolution=\"3\" file=\"rows.txt\" />", "docs/tf.xml" ) );
    ASSERT_TRUE( rows.succeeded() );
    EXPECT_EQ( opacities, Vec( rows.opacities() ) );
    EXPECT_EQ( colors, Bytes( rows.colors() ) );
}

// Zero rows need 4 * 0 = 0 values, so text that is not a number and a file without content are
// both accepted.
TEST_F( TransferFunctionFileTest, ResolutionZeroGivesEmptyTables )
{
    const std::string forms[] = { "<TransferFunction resolution=\"0\">ignored</TransferFunction>",
                                  "<TransferFunction resolution=\"0\" file=\"" + path( "empty.txt" ) + "\" />" };
    // The path put into the second form above is only a name; the file itself has to exist before
    // the loop constructs the readers.
    put( "empty.txt", "" );
    for ( const std::string& form : forms )
    {
        SCOPED_TRACE( form );
        QIVMLTransferFunction tf( file( form ) );
        ASSERT_TRUE( tf.succeeded() );
        // A resolution of 0 counts as given. A missing or empty attribute is an error instead, as
        // BadFilesFailWithMessage shows.
        EXPECT_EQ( 0u, tf.resolution() );
        EXPECT_EQ( 0u, tf.colors().size() );
        EXPECT_EQ( 0u, tf.opacities().size() );
    }
}

TEST_F( TransferFunctionFileTest, LargestResolutionReads )
{
    std::string rows;
    // One row per table entry, so the file holds exactly the 4 * 65536 values that the document
    // asks for.
    for ( uint64_t i = 0; i < QIVMLTransferFunction::MaxResolution; ++i ) rows += "0.5 1 2 3\n";
    put( "rows.txt", rows );
    // The number is written out here while the loop above uses the constant, which ties the test
    // to a bound of 65536. The next value up, 65537, is refused in BadFilesFailWithMessage.
    QIVMLTransferFunction tf( file( "<TransferFunction resolution=\"65536\" file=\"" + path( "rows.txt" ) + "\" />" ) );
    ASSERT_TRUE( tf.succeeded() );
    ASSERT_EQ( 65536u, tf.opacities().size() );
    EXPECT_EQ( 0.5f, tf.opacities()[65535] );
    // Index 3 * 65535 + 2 = 196607 is the last of 196608 colour bytes, the blue value of the final
    // row.
    EXPECT_EQ( 3, tf.colors()[3 * 65535 + 2] );
}

TEST_F( TransferFunctionFileTest, BadFilesFailWithMessage )
{
    // The name only labels the trace. The message is searched for as a part of the error output,
    // so other text may stand around it.
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    // A full stop follows the file name in the open error, so the directory "." gives "Cannot open
    // ..". Resolution 2 needs 8 row values, hence "Only 7 of 8". A comment as first child hides
    // the row text behind it. In the last case TinyXML finds children by their value, and the
    // value of a text node is its text, so the word OpacityMapValue is taken for a point and fails
    // at its first attribute.
    const Case cases[] = {
        { "not XML", "<QIVML><TransferFunction></QIVML>", "Error" },
        { "no root", "<?xml version=\"1.0\" ?><Other />", "Cannot read <QIVML>." },
        { "no transfer function", Document( "<Object />" ), "Cannot read <TransferFunction>." },
        { "no resolution", Document( "<TransferFunction resolution=\"\">1 2 3 4</TransferFunction>" ),
          "'resolution' is not specified in <TransferFunction>." },
        { "negative resolution", Document( "<TransferFunction resolution=\"-2\">1 2 3 4</TransferFunction>" ),
          "'resolution' is negative or too large in <TransferFunction>." },
        { "only a colour map", Document( "<TransferFunction resolution=\"1\"><ColorMap /></TransferFunction>" ),
          "Cannot find <OpacityMap>." },
        { "only an opacity map", Document( "<TransferFunction resolution=\"1\"><OpacityMap /></TransferFunction>" ),
          "Cannot find <ColorMap>." },
        { "empty element", Document( "<TransferFunction resolution=\"1\" />" ), "No values in <TransferFunction>" },
        { "comment first", Document( "<TransferFunction resolution=\"1\"><!-- rows -->1 2 3 4</TransferFunction>" ),
          "No values in <TransferFunction>" },
        { "rows too short", Document( "<TransferFunction resolution=\"2\">1 2 3 4 5 6 7</TransferFunction>" ),
          "Only 7 of 8 values are given in <TransferFunction>." },
        { "row file missing", Document( "<TransferFunction resolution=\"1\" file=\"no_such_rows.txt\" />" ),
          "Cannot open no_such_rows.txt." },
        // Only regular files: a directory once threw out of the reader, a device was read whole.
        { "row file a directory", "<QIVML><TransferFunction resolution=\"0\" file=\".\"/></QIVML>", "Cannot open .." },
        { "row file a device", "<QIVML><TransferFunction resolution=\"0\" file=\"/dev/zero\"/></QIVML>",
          "Cannot open /dev/zero." },
        { "resolution above the bound", Document( "<TransferFunction resolution=\"65537\">1 2 3 4</TransferFunction>" ),
          "'resolution' is negative or too large in <TransferFunction>." },
        { "resolution of a terabyte table",
          Document( "<TransferFunction resolution=\"1000000000000\">1 2 3 4</TransferFunction>" ),
          "'resolution' is negative or too large in <TransferFunction>." },
        { "colour table too short",
          Document( "<TransferFunction resolution=\"2\"><ColorMap><DataArray type=\"uchar\">1 2 3</DataArray></ColorMap>"
                    "<OpacityMap><DataArray type=\"float\">0 1</DataArray></OpacityMap></TransferFunction>" ),
          "Cannot read <DataArray> for <ColorMap>." },
        { "no opacity table",
          Document( "<TransferFunction resolution=\"1\"><ColorMap><DataArray>1 2 3</DataArray></ColorMap>"
                    "<OpacityMap /></TransferFunction>" ),
          "Cannot read <DataArray> for <OpacityMap>." },
        { "colour point without g",
          Document( "<TransferFunction resolution=\"1\"><ColorMap><ColorMapValue s=\"0\" r=\"1\" g=\"2\" b=\"3\" />"
                    "<ColorMapValue s=\"1\" r=\"1\" b=\"3\" /></ColorMap><OpacityMap /></TransferFunction>" ),
          "'g' is not specified in <ColorMapValue>." },
        { "opacity point without a",
          Document( "<TransferFunction resolution=\"1\"><ColorMap><ColorMapValue s=\"0\" r=\"1\" g=\"2\" b=\"3\" />"
                    "</ColorMap><OpacityMap><OpacityMapValue s=\"0\" a=\"\" /></OpacityMap></TransferFunction>" ),
          "'a' is not specified in <OpacityMapValue>." },
        { "text named like a point",
          Document( "<TransferFunction resolution=\"1\"><ColorMap><ColorMapValue s=\"0\" r=\"1\" g=\"2\" b=\"3\" />"
                    "</ColorMap><OpacityMap>OpacityMapValue</OpacityMap></TransferFunction>" ),
          "'s' is not specified in <OpacityMapValue>." },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        put( "bad.xml", c.text );
        ::testing::internal::CaptureStderr();
        // The constructor does the reading and prints the errors, so the capture must already be
        // running. It has to be ended before the next turn, because gtest allows only one stderr
        // capture at a time.
        QIVMLTransferFunction tf( path( "bad.xml" ) );
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE( tf.succeeded() );
        EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
    }

    ::testing::internal::CaptureStderr();
    // No document of this name was ever stored, so this covers a missing document, as opposed to
    // the missing row file in the table above.
    QIVMLTransferFunction missing( path( "absent.xml" ) );
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE( missing.succeeded() );
    EXPECT_NE( std::string::npos, err.find( "Failed to open file." ) ) << err;
}

// Runs three forms against three placements, nine round trips in all. The row form has no layout
// of its own on writing: it holds tables after reading and is checked as such.
TEST_F( TransferFunctionFileTest, EveryFormWritesAndReadsBack )
{
    const std::string rows = "<TransferFunction resolution=\"3\" min_value=\"0\" max_value=\"1\">"
                             "0 10 20 30 0.5 300 -1 0 1 7 8 9</TransferFunction>";
    const std::pair<const char*, std::string> forms[] = { { "points", PointsForm }, { "tables", TableForm }, { "rows", rows } };
    const qiv::qivml::DataPlacement placements[] = { qiv::qivml::Inline, qiv::qivml::AsciiFile, qiv::qivml::BinaryFile };
    for ( const auto& form : forms )
    {
        for ( qiv::qivml::DataPlacement placement : placements )
        {
            SCOPED_TRACE( std::string( form.first ) + " " + std::to_string( placement ) );
            // Clears the data files of the previous turn; a leftover vol_cmap.dat would break the
            // checks that no such file was written.
            fs::remove_all( m_dir / "out" );
            fs::create_directories( m_dir / "out" );
            // The source is parsed anew each turn, because write() changes its file name, as
            // checked below.
            QIVMLTransferFunction source( file( form.second ) );
            ASSERT_TRUE( source.succeeded() );
            source.setDataPlacement( placement );
            const std::string out = path( "out/vol.xml" );
            ASSERT_TRUE( source.write( out ) );
            EXPECT_EQ( out, source.fileName() );

            // The document names vol_cmap.dat without a directory, while the file lies in out.
            // This read therefore has to look beside the document, unlike the row file of a file
            // attribute, which is looked up from the working directory.
            QIVMLTransferFunction back( out );
            ASSERT_TRUE( back.succeeded() );
            ExpectSame( source, back );

            const std::string text = get( "out/vol.xml" );
            EXPECT_NE( std::string::npos, text.find( "<!-- Generated by qiv::QIVMLTransferFunction::write() -->" ) );
            const bool tables = source.colorPoints().empty();
            // The placement matters only for tables. Points stay in the document, so PointsForm
            // with AsciiFile must leave no .dat file behind.
            const bool external = tables && placement != qiv::qivml::Inline;
            EXPECT_EQ( external, fs::exists( m_dir / "out" / "vol_cmap.dat" ) );
            EXPECT_EQ( external, fs::exists( m_dir / "out" / "vol_omap.dat" ) );
            if ( external )
            {
                const std::string format = placement == qiv::qivml::AsciiFile ? "ascii" : "binary";
                // The search string spans two attributes, so it also fixes their order, file
                // before format.
                EXPECT_NE( std::string::npos, text.find( "file=\"vol_cmap.dat\" format=\"" + format + "\"" ) ) << text;
            }
        }
    }
}

// Searches for literal text, which pins attribute order, spacing and number format: 2.5 must not
// turn into 2.500000.
TEST_F( TransferFunctionFileTest, WrittenAttributes )
{
    QIVMLTransferFunction points( file( PointsForm ) );
    ASSERT_TRUE( points.succeeded() );
    ASSERT_TRUE( points.write( path( "points.xml" ) ) );
    const std::string text = get( "points.xml" );
    EXPECT_NE( std::string::npos, text.find( "<TransferFunction resolution=\"4\" min_value=\"-1\" max_value=\"2.5\">" ) )
        << text;
    EXPECT_NE( std::string::npos, text.find( "<ColorMapValue s=\"-1\" r=\"255\" g=\"128\" b=\"0\" />" ) ) << text;
    EXPECT_NE( std::string::npos, text.find( "<OpacityMapValue s=\"1.25\" a=\"0.75\" />" ) ) << text;
    // The closing bracket in the first search keeps it from matching OpacityMapValue. If the map
    // element were missing, find() would return npos, the largest value, and the comparison would
    // fail.
    EXPECT_LT( text.find( "<OpacityMap>" ), text.find( "<OpacityMapValue" ) );

    // A range of 0 to 0 (within 1e-6) is not written.
    QIVMLTransferFunction tables( file( TableForm ) );
    ASSERT_TRUE( tables.succeeded() );
    ASSERT_TRUE( tables.write( path( "tables.xml" ) ) );
    const std::string table_text = get( "tables.xml" );
    // Leaving the range out loses nothing, because an absent range reads back as 0 to 0.
    EXPECT_EQ( std::string::npos, table_text.find( "min_value" ) ) << table_text;
    EXPECT_NE( std::string::npos, table_text.find( "<TransferFunction resolution=\"2\">" ) ) << table_text;

    // A file that cannot be created fails without a message of its own.
    EXPECT_FALSE( tables.write( path( "no/such/dir/tf.xml" ) ) );
}

// The written form of empty tables must still satisfy the reader, which is strict about missing
// maps and values at other resolutions.
TEST_F( TransferFunctionFileTest, ResolutionZeroWritesAndReadsBack )
{
    QIVMLTransferFunction empty( file( "<TransferFunction resolution=\"0\">x</TransferFunction>" ) );
    ASSERT_TRUE( empty.succeeded() );
    ASSERT_TRUE( empty.write( path( "empty.xml" ) ) );
    QIVMLTransferFunction back( path( "empty.xml" ) );
    ASSERT_TRUE( back.succeeded() );
    ExpectSame( empty, back );
}

TEST( TransferFunctionTags, PointElements )
{
    struct Case
    {
        const char* attributes;
        bool ok;
        // An empty message is found at position 0 of any output, so the successful case passes
        // this check whatever was printed.
        const char* message;
    };
    // Each failing case drops one attribute, and s is also tried as an empty string, which counts
    // as not given.
    const Case color_cases[] = {
        { "s=\"0.5\" r=\"1\" g=\"2\" b=\"3\"", true, "" },
        { "r=\"1\" g=\"2\" b=\"3\"", false, "'s' is not specified in <ColorMapValue>." },
        { "s=\"\" r=\"1\" g=\"2\" b=\"3\"", false, "'s' is not specified in <ColorMapValue>." },
        { "s=\"0.5\" g=\"2\" b=\"3\"", false, "'r' is not specified in <ColorMapValue>." },
        { "s=\"0.5\" r=\"1\" b=\"3\"", false, "'g' is not specified in <ColorMapValue>." },
        { "s=\"0.5\" r=\"1\" g=\"2\"", false, "'b' is not specified in <ColorMapValue>." },
    };
    for ( const Case& c : color_cases )
    {
        SCOPED_TRACE( c.attributes );
        TiXmlDocument document;
        document.Parse( ( std::string( "<ColorMap><ColorMapValue " ) + c.attributes + " /></ColorMap>" ).c_str() );
        qiv::qivml::ColorMapValueTag tag;
        // Puts in values that no case contains, so that an untouched colour can be told from one
        // that was read.
        tag.setValue( 9.0f, qiv::RGBColor( 9, 9, 9 ) );
        ::testing::internal::CaptureStderr();
        EXPECT_EQ( c.ok, tag.read( document.FirstChild( "ColorMap" ) ) );
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
        // The colour changes only when the whole point was read.
        EXPECT_EQ( c.ok ? qiv::RGBColor( 1, 2, 3 ) : qiv::RGBColor( 9, 9, 9 ), tag.color() );
    }

    qiv::qivml::OpacityMapValueTag opacity;
    ::testing::internal::CaptureStderr();
    // The cast selects the overload that takes a parent node; a bare nullptr would fit the element
    // overload as well. A null parent is reported as a missing element.
    EXPECT_FALSE( opacity.read( static_cast<const TiXmlNode*>( nullptr ) ) );
    EXPECT_NE( std::string::npos, ::testing::internal::GetCapturedStderr().find( "Cannot find <OpacityMapValue>." ) );

    TiXmlDocument document;
    document.Parse( "<OpacityMap><OpacityMapValue s=\"0.25\" /><OpacityMapValue s=\"1\" a=\"0.5\" /></OpacityMap>" );
    ::testing::internal::CaptureStderr();
    // Given a parent, read() takes the first matching child, here the one that lacks a.
    EXPECT_FALSE( opacity.read( document.FirstChild( "OpacityMap" ) ) );
    EXPECT_NE( std::string::npos, ::testing::internal::GetCapturedStderr().find( "'a' is not specified in <OpacityMapValue>." ) );
    // The position was stored before the missing opacity was noticed, so after a failed read this
    // tag can hold a new value beside an old opacity.
    EXPECT_FLOAT_EQ( 0.25f, opacity.value() );
    // Passing the element itself reads that element instead of searching below it, which is how
    // the second point is reached.
    EXPECT_TRUE( opacity.read( document.FirstChild( "OpacityMap" )->FirstChild()->NextSibling()->ToElement() ) );
    EXPECT_FLOAT_EQ( 1.0f, opacity.value() );
    EXPECT_FLOAT_EQ( 0.5f, opacity.opacity() );
}

TEST( TransferFunctionTags, TransferFunctionElementAttributes )
{
    TiXmlDocument document;
    // The attributes stand in an unusual order to show that they are found by name. The empty
    // min_value counts as absent, while max_value is still taken, so the two ends of the range are
    // independent.
    document.Parse( "<QIVML><TransferFunction file=\"rows.txt\" max_value=\"3\" resolution=\"256\" min_value=\"\" />"
                    "</QIVML>" );
    qiv::qivml::TransferFunctionTag tag;
    ASSERT_TRUE( tag.read( document.FirstChild( "QIVML" ) ) );
    EXPECT_TRUE( tag.hasResolution() );
    EXPECT_EQ( 256u, tag.resolution() );
    EXPECT_FALSE( tag.hasMinValue() );
    EXPECT_TRUE( tag.hasMaxValue() );
    EXPECT_FLOAT_EQ( 3.0f, tag.maxValue() );
    EXPECT_TRUE( tag.hasFile() );
    EXPECT_EQ( "rows.txt", tag.file() );

    // Written in the order resolution, min_value, max_value; a fresh tag writes only what was set.
    TiXmlElement parent( "QIVML" );
    qiv::qivml::TransferFunctionTag written;
    // The range is set before the resolution, yet the resolution is written first: the order comes
    // from write(), not from the setters.
    written.setRange( -1.0f, 1.0f );
    written.setResolution( 16 );
    ASSERT_TRUE( written.write( &parent ) );
    TiXmlPrinter printer;
    // Prints just the element that this write() created, not its parent, so the second tag added
    // to the same parent below does not disturb the comparison.
    written.node()->Accept( &printer );
    EXPECT_EQ( "<TransferFunction resolution=\"16\" min_value=\"-1\" max_value=\"1\" />\n", std::string( printer.CStr() ) );

    qiv::qivml::TransferFunctionTag bare;
    // The tag itself does not insist on a resolution when writing; the demand for one comes when a
    // whole document is read.
    ASSERT_TRUE( bare.write( &parent ) );
    TiXmlPrinter bare_printer;
    bare.node()->Accept( &bare_printer );
    EXPECT_EQ( "<TransferFunction />\n", std::string( bare_printer.CStr() ) );
}

} // end of namespace
