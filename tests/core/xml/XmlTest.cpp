/*
 * Exercises the XML layer on top of TinyXML: documents read from and written to files, the UTF-8
 * check ahead of parsing, and the tag classes that map elements to members. A tag looks for its
 * node under a parent, keeps a pointer to it, and then reads attributes into pairs of a flag and a
 * value. Writing goes the other way: the tag appends an element and keeps the appended node, which
 * can then serve as the parent for nested tags. File tests run in a scratch directory of their
 * own, and small subclasses stand in where a base class needs a concrete type.
 */
#include "core/xml/FileFormatBase.h"
#include "core/xml/ImporterBase.h"
#include "core/xml/QIVMLTag.h"
#include "core/xml/TagBase.h"
#include "core/xml/XMLComment.h"
#include "core/xml/XMLDeclaration.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Per-test scratch directory, removed afterwards.
class XmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and different tests apart. Process
        // ids get reused, so leftovers of an aborted run are removed first.
        m_dir = fs::temp_directory_path() /
                ( "glim_xml_" + std::to_string( ::getpid() ) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() );
        fs::remove_all( m_dir );
        fs::create_directories( m_dir );
    }
    void TearDown() override { fs::remove_all( m_dir ); }

    std::string path( const std::string& name ) const { return ( m_dir / name ).string(); }

    void put( const std::string& name, const std::string& text ) const
    {
        // Binary mode keeps bytes such as \r\n exactly as given on every platform. The stream
        // closes on return, so the file is complete before a test reads it.
        std::ofstream out( path( name ), std::ios::binary );
        out << text;
    }

    fs::path m_dir;
};

// A tag with one attribute of each kind, to exercise the shared lookup and attribute rules.
class SampleTag : public qiv::qivml::TagBase
{
public:
    SampleTag(): TagBase( "Sample" ) {}

    // Only a missing node makes the read fail. Attributes are optional: an absent one leaves its
    // flag false and its value as it was.
    bool read( const TiXmlNode* parent ) override
    {
        if ( !this->findNode( parent ) ) return false;
        this->readText( "label", &m_has_label, &m_label );
        this->readCount( "count", &m_has_count, &m_count );
        this->readReal( "real", &m_has_real, &m_real );
        this->readReal( "single", &m_has_single, &m_single );
        return true;
    }

    // Writes the label only, and only when its flag is set; the numeric members are never written.
    // The element is local, so the tree has to hold its own copy, and that copy is what node()
    // refers to afterwards.
    bool write( TiXmlNode* parent ) override
    {
        qiv::XMLElement element( m_name );
        if ( m_has_label ) element.SetAttribute( "label", m_label );
        return this->appendNode( parent, element );
    }

    bool m_has_label = false;
    // This text and the count of 7 below are recognisable starting values, so a test can tell an
    // untouched member from one that was read.
    std::string m_label = "old";
    bool m_has_count = false;
    uint64_t m_count = 7;
    bool m_has_real = false;
    double m_real = 0.0;
    bool m_has_single = false;
    float m_single = 0.0f;
};

// Smallest concrete importer, so that the state and class name of the base can be checked.
class NullImporter : public qiv::ImporterBase
{
public:
    glim::ObjectBase* exec( const qiv::FileFormatBase& ) override { return nullptr; }
};

// Smallest concrete format. Both calls fail without touching the state kept by the base.
class NullFormat : public qiv::FileFormatBase
{
public:
    bool read( const std::string& ) override { return false; }
    bool write( const std::string& ) override { return false; }
};

// Parses from memory without going through a file, and returns true if the parser reported no
// error.
bool Parse( qiv::XMLDocument* document, const std::string& text )
{
    document->Parse( text.c_str() );
    return !document->Error();
}

TEST_F( XmlTest, MissingFileReadsFalseWithOpenFailureText )
{
    qiv::XMLDocument document;
    EXPECT_FALSE( document.read( path( "none.xml" ) ) );
    EXPECT_EQ( path( "none.xml" ), document.fileName() );
    EXPECT_STREQ( "Failed to open file.", document.ErrorDesc() );
    // A directory is no document (and must not make the parser size a buffer by it); neither is a
    // device, nor a pipe, which must not block the reader waiting for a writer.
    ASSERT_EQ( 0, ::mkfifo( path( "pipe" ).c_str(), 0600 ) );
    // A reader that tried to load /dev/zero would never reach its end, and opening a pipe without
    // a writer blocks, so a regression here may hang instead of failing.
    for ( const std::string& other : { m_dir.string(), std::string( "/dev/zero" ), path( "pipe" ) } )
    {
        SCOPED_TRACE( other );
        EXPECT_FALSE( document.read( other ) );
        EXPECT_STREQ( "Failed to open file.", document.ErrorDesc() );
    }
}

TEST_F( XmlTest, MalformedFileReadsFalseWithLibraryText )
{
    // The root is closed while Object is still open, which the parser rejects.
    put( "bad.xml", "<QIVML><Object></QIVML>" );
    qiv::XMLDocument document;
    EXPECT_FALSE( document.read( path( "bad.xml" ) ) );
    EXPECT_NE( std::string( "" ), document.ErrorDesc() );
    // The two texts must differ, so that a caller can tell a broken file from one that could not
    // be opened.
    EXPECT_NE( std::string( "Failed to open file." ), document.ErrorDesc() );
}

TEST( XmlTextTest, OnlyWellFormedUtf8WithoutNulIsText )
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool text;
    };
    // The overlong cases spell "/" (0x2F) in two and three bytes, though UTF-8 demands the
    // shortest form. The surrogate is U+D800, and F4 90 80 80 would be U+110000, one past the last
    // code point U+10FFFF. The literal "\xC3" "A" is split because A is a hex digit and would
    // otherwise join the escape. The NUL case passes its length, 3 + 1 + 4 = 8 bytes, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        { "ascii", "<A b=\"1\">2</A>", true },
        { "empty", "", true },
        { "two, three and four bytes", "\xC3\xA9 \xE5\x80\xA4 \xF0\x9F\x98\x80", true },
        { "byte order mark", "\xEF\xBB\xBF<A/>", true },
        { "largest code point", "\xF4\x8F\xBF\xBF", true },
        { "lead byte at the end", "<?xml><y t=\"\xF2", false },
        { "sequence cut short at the end", "<A>\xE5\x80", false },
        { "continuation missing inside", "\xC3" "A", false },
        { "lone continuation", "\x80", false },
        { "overlong", "\xC0\xAF", false },
        { "overlong three bytes", "\xE0\x80\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "above the last code point", "\xF4\x90\x80\x80", false },
        { "five-byte lead", "\xF8\x88\x80\x80\x80", false },
        { "latin-1", "caf\xE9", false },
        { "NUL inside", std::string( "<A>\0</A>", 8 ), false },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        EXPECT_EQ( c.text, qiv::XMLDocument::IsWellFormedText( c.bytes ) );
    }
}

// The parser once read past the end of this file (a UTF-8 lead byte as its last byte).
TEST_F( XmlTest, TruncatedUtf8FileFailsBeforeParsing )
{
    // The last byte, F2, announces a sequence of four bytes, but the file ends there.
    put( "cut.xml", "<?xml><y t=\"\xF2" );
    qiv::XMLDocument document;
    EXPECT_FALSE( document.read( path( "cut.xml" ) ) );
    EXPECT_STREQ( "The file is not well-formed UTF-8 text.", document.ErrorDesc() );
    // The check comes before parsing, so no partial tree is left behind.
    EXPECT_EQ( nullptr, document.FirstChild() );

    // The same document object must be usable again after a failed read.
    put( "ok.xml", "<A b=\"\xC3\xA9\"/>" );
    ASSERT_TRUE( document.read( path( "ok.xml" ) ) );
    EXPECT_STREQ( "\xC3\xA9", document.FirstChildElement( "A" )->Attribute( "b" ) );
}

TEST_F( XmlTest, ReadCondensesWhiteSpaceAndDropsOldNodes )
{
    // Runs of spaces, tabs and line ends shrink to one space and the ends are trimmed, giving "1 2
    // 3". Text of white space alone produces no node, so B stays empty.
    put( "a.xml", "<A>\r\n  1\t\t2 \r\n 3\r  </A><B>   </B>" );
    qiv::XMLDocument document;
    // Gives the document a node that the following read has to discard instead of appending to it.
    ASSERT_TRUE( Parse( &document, "<Old/>" ) );
    ASSERT_TRUE( document.read( path( "a.xml" ) ) );
    EXPECT_EQ( nullptr, document.FirstChild( "Old" ) );
    const TiXmlNode* a = document.FirstChild( "A" );
    ASSERT_NE( nullptr, a );
    ASSERT_NE( nullptr, a->FirstChild() );
    ASSERT_NE( nullptr, a->FirstChild()->ToText() );
    EXPECT_EQ( std::string( "1 2 3" ), a->FirstChild()->Value() );
    EXPECT_EQ( nullptr, document.FirstChild( "B" )->FirstChild() );
}

TEST_F( XmlTest, WrittenDocumentReadsBackSameTree )
{
    qiv::XMLDocument document;
    document.InsertEndChild( qiv::XMLDeclaration( "1.0", "", "" ) );
    document.InsertEndChild( qiv::XMLComment( " head " ) );
    qiv::qivml::QIVMLTag root;
    // The root must be written first: only then does root.node() point into the document, where
    // the sample tag is appended.
    ASSERT_TRUE( root.write( &document ) );
    SampleTag tag;
    tag.m_has_label = true;
    // Quotes and angle brackets have to be escaped on writing and restored on reading for the
    // labels to match.
    tag.m_label = "a \"quoted\" <label>";
    ASSERT_TRUE( tag.write( root.node() ) );
    ASSERT_TRUE( document.write( path( "out.xml" ) ) );
    // Writing does not record the path; a read does, even a failed one.
    EXPECT_TRUE( document.fileName().empty() );

    qiv::XMLDocument again;
    ASSERT_TRUE( again.read( path( "out.xml" ) ) );
    ASSERT_NE( nullptr, again.FirstChild()->ToDeclaration() );
    EXPECT_EQ( std::string( "1.0" ), again.FirstChild()->ToDeclaration()->Version() );
    ASSERT_NE( nullptr, again.FirstChild()->NextSibling()->ToComment() );
    EXPECT_EQ( std::string( " head " ), again.FirstChild()->NextSibling()->Value() );
    qiv::qivml::QIVMLTag root2;
    ASSERT_TRUE( root2.read( &again ) );
    // No version was set before writing, so the attribute is left out and reads back as absent.
    EXPECT_FALSE( root2.hasVersion() );
    SampleTag tag2;
    ASSERT_TRUE( tag2.read( root2.node() ) );
    EXPECT_EQ( tag.m_label, tag2.m_label );
}

TEST_F( XmlTest, WriteFailuresAreReported )
{
    qiv::XMLDocument document;
    qiv::qivml::QIVMLTag root;
    ASSERT_TRUE( root.write( &document ) );
    // Missing directories are not created on the way.
    EXPECT_FALSE( document.write( path( "no/such/dir/out.xml" ) ) );
    // A device that refuses every byte: the failure shows at the flush on close.
    if ( fs::exists( "/dev/full" ) )
    {
        EXPECT_FALSE( document.write( "/dev/full" ) );
    }
}

TEST_F( XmlTest, AttributeValueOfNullOrMissingIsEmpty )
{
    // A null element is accepted, so the result of a failed element search can be passed straight
    // in.
    EXPECT_EQ( "", qiv::XMLElement::AttributeValue( nullptr, "type" ) );
    qiv::XMLElement element( "E" );
    element.SetAttribute( "type", "float" );
    EXPECT_EQ( "", qiv::XMLElement::AttributeValue( &element, "file" ) );
    EXPECT_EQ( "float", qiv::XMLElement::AttributeValue( &element, "type" ) );
}

TEST_F( XmlTest, TagReadTakesFirstChildAndAttributeRules )
{
    qiv::XMLDocument document;
    ASSERT_TRUE( Parse( &document, "<P><Sample label=\"\" count=\"-2\" real=\"0.25\" single=\"1e300\"/>"
                                   "<Sample label=\"second\"/></P>" ) );
    const TiXmlNode* parent = document.FirstChild( "P" );
    SampleTag tag;
    EXPECT_TRUE( tag.isExisted( parent ) );
    // Asking whether the tag exists does not store the node; only a read does.
    EXPECT_EQ( nullptr, tag.node() );
    ASSERT_TRUE( tag.read( parent ) );
    // Two children match, and the first one wins.
    EXPECT_EQ( parent->FirstChild(), tag.node() );
    // Empty text counts as absent: flag and old value stay.
    EXPECT_FALSE( tag.m_has_label );
    EXPECT_EQ( "old", tag.m_label );
    // A negative count is sign-extended.
    EXPECT_TRUE( tag.m_has_count );
    // The text "-2" becomes 2^64 - 2, which is one less than UINT64_MAX.
    EXPECT_EQ( UINT64_MAX - 1, tag.m_count );
    EXPECT_DOUBLE_EQ( 0.25, tag.m_real );
    // 1e300 fits a double but is beyond the float range of about 3.4e38, so narrowing gives
    // infinity.
    EXPECT_TRUE( std::isinf( tag.m_single ) );

    SampleTag missing;
    // The parent passed here is the first Sample element, which has no children, so nothing is
    // found.
    EXPECT_FALSE( missing.read( document.FirstChild( "P" )->FirstChild() ) );
    EXPECT_FALSE( missing.isExisted( nullptr ) );
    EXPECT_FALSE( missing.read( nullptr ) );
}

TEST_F( XmlTest, TextOrCommentNamedLikeTagIsFoundWithoutAttributes )
{
    qiv::XMLDocument document;
    // Nodes are matched by value, and for a comment or a text node the value is its content. Both
    // therefore match the name "Sample", although neither can carry attributes.
    ASSERT_TRUE( Parse( &document, "<P><!--Sample--></P><Q>Sample</Q>" ) );
    for ( const char* parent : { "P", "Q" } )
    {
        SampleTag tag;
        // The read still reports success, so its result alone does not prove that an element was
        // found; code that needs one has to check ToElement().
        ASSERT_TRUE( tag.read( document.FirstChild( parent ) ) ) << parent;
        EXPECT_EQ( nullptr, tag.node()->ToElement() );
        EXPECT_FALSE( tag.m_has_count );
        EXPECT_EQ( 7u, tag.m_count );
    }
}

TEST_F( XmlTest, TagWrittenTwiceAppendsTwoElements )
{
    qiv::XMLElement parent( "P" );
    SampleTag tag;
    ASSERT_TRUE( tag.write( &parent ) );
    TiXmlNode* first = tag.node();
    // A second write neither replaces nor updates the first element; the tag just moves on to the
    // new node.
    ASSERT_TRUE( tag.write( &parent ) );
    EXPECT_NE( first, tag.node() );
    EXPECT_EQ( parent.LastChild(), tag.node() );
    EXPECT_EQ( first, parent.FirstChild() );
}

TEST_F( XmlTest, RootTagVersionAndMissingRoot )
{
    qiv::XMLDocument document;
    ASSERT_TRUE( Parse( &document, "<?xml version=\"1.0\" ?><Other/><QIVML version=\"2\"/>" ) );
    qiv::qivml::QIVMLTag root;
    // A bare nullptr would not say which overload is meant, so the cast selects the one taking a
    // node. Null gives true here, unlike SampleTag, where reading from a null parent fails.
    EXPECT_TRUE( root.read( static_cast<const TiXmlNode*>( nullptr ) ) );
    EXPECT_TRUE( root.write( static_cast<TiXmlNode*>( nullptr ) ) );
    // The root is found behind a declaration and an unrelated element, so it need not come first.
    ASSERT_TRUE( root.read( &document ) );
    EXPECT_TRUE( root.hasVersion() );
    EXPECT_EQ( "2", root.version() );
    EXPECT_EQ( document.LastChild(), root.node() );

    qiv::XMLDocument empty;
    ASSERT_TRUE( Parse( &empty, "<Other/>" ) );
    qiv::qivml::QIVMLTag none;
    ::testing::internal::CaptureStderr();
    // Failure is also reported on stderr, so capturing has to start before the call. Fetching the
    // text below ends the capture.
    EXPECT_FALSE( none.read( &empty ) );
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "Cannot find <QIVML>." ) ) << err;

    qiv::XMLDocument written;
    qiv::qivml::QIVMLTag versioned;
    versioned.setVersion( "1.1" );
    ASSERT_TRUE( versioned.write( &written ) );
    EXPECT_EQ( std::string( "1.1" ), written.FirstChildElement( "QIVML" )->Attribute( "version" ) );
}

TEST_F( XmlTest, ClassNamesAndBaseDefaults )
{
    qiv::XMLDocument document;
    qiv::XMLElement element( "E" );
    qiv::XMLComment comment( "c" );
    qiv::XMLDeclaration declaration( "1.0", "", "" );
    EXPECT_STREQ( "qiv::XMLDocument", document.className() );
    EXPECT_STREQ( "qiv::XMLElement", element.className() );
    EXPECT_STREQ( "qiv::XMLComment", comment.className() );
    EXPECT_STREQ( "qiv::XMLDeclaration", declaration.className() );
    EXPECT_EQ( std::string( "E" ), element.Value() );
    EXPECT_EQ( std::string( "c" ), comment.Value() );

    NullFormat format;
    // The subclass does not name itself, so the name of the base shows through.
    EXPECT_STREQ( "qiv::FileFormatBase", format.className() );
    EXPECT_TRUE( format.fileName().empty() );
    // The starting states differ: a format counts as failed until something succeeds, while an
    // importer counts as successful until something fails.
    EXPECT_FALSE( format.succeeded() );
    NullImporter importer;
    EXPECT_STREQ( "qiv::ImporterBase", importer.className() );
    EXPECT_TRUE( importer.succeeded() );
    EXPECT_EQ( nullptr, importer.exec( format ) );
}

} // end of namespace
