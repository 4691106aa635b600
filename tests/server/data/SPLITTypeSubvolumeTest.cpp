/*
 * Writes small QIVML documents to disk, loads them with SPLITTypeSubvolume and checks the arrays,
 * attributes and error reports that come out. A SplitDocument supplies the text: a test changes
 * its fields first and then calls text(). Loading happens in the reader's constructor, so
 * succeeded() has to be checked before the accessors mean anything, and stderr must be captured
 * before the object is built. The later tests also send a loaded object through write() and read
 * the result with a second object.
 */
#include "SplitFixture.h"
#include "SubvolumeFixture.h"

#include "core/qivml/MakeExternalDataFileName.h"
#include "server/data/SPLITTypeSubvolume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using glim::SPLITTypeSubvolume;

// Adds nothing to the fixture; it gives these tests a suite name of their own while they share its
// file helpers.
class SPLITTypeSubvolumeTest : public SubvolumeTest
{
};

// Every cell-type text of the table reads nodes-per-cell entries per cell.
TEST_F( SPLITTypeSubvolumeTest, EveryCellTypeReadsItsConnections )
{
    const struct
    {
        const char* text;
        // Several types share a count, such as quadratic and tetrahedra with 4, so the type cannot
        // be told from the number of connections.
        uint64_t nodes;
    } cases[] = {
        { "point", 1 },     { "triangle", 3 },   { "quadratic", 4 },           { "tetrahedra", 4 },
        { "pyramid", 5 },   { "prism", 6 },      { "triangle2", 6 },           { "hexahedra", 8 },
        { "quadratic2", 8 }, { "quadratic tetrahedra", 10 }, { "quadratic hexahedra", 20 },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.text );
        EXPECT_EQ( c.nodes, SPLITTypeSubvolume::NodesPerCell( c.text ) );
        SplitDocument d;
        d.cellType = c.text;
        d.nodesPerCell = c.nodes;
        // One more than the largest cell needs. With 20 nodes per cell the two cells have 40
        // entries, and i % 21 wraps entry 21 back to node 0, so every index stays within the
        // nodes.
        d.nnodes = 21;
        d.ncells = 2;
        d.veclen = 2;
        SPLITTypeSubvolume r( write( "kind.qivml", d.text() ) );
        ASSERT_TRUE( r.succeeded() );
        EXPECT_EQ( c.text, r.cellType() );
        EXPECT_EQ( 21u, r.nnodes() );
        EXPECT_EQ( 2u, r.ncells() );
        EXPECT_EQ( 2u, r.veclen() );
        ASSERT_EQ( 2 * c.nodes, r.connections().size() );
        for ( uint64_t i = 0; i < r.connections().size(); ++i ) EXPECT_EQ( i % 21, r.connections()[i] );
        // Three coordinates per node make 21 * 3 = 63. The last one is 0.25 * 62 = 15.5, which a
        // float holds exactly, so plain equality is enough.
        ASSERT_EQ( 63u, r.coords().size() );
        EXPECT_EQ( 0.25f * 62, r.coords()[62] );
        // Values are stored per node, not per cell: 21 nodes * veclen 2 = 42.
        ASSERT_EQ( 42u, r.values().size() );
        EXPECT_EQ( 41.5f, r.values().dataAs<float>()[41] );
    }
    // Not in the table, exactly as written: no connections are read.
    EXPECT_EQ( 0u, SPLITTypeSubvolume::NodesPerCell( "Tetrahedra" ) );
    // Neither letter case nor trailing blanks are forgiven; 0 is the answer for an unknown type.
    EXPECT_EQ( 0u, SPLITTypeSubvolume::NodesPerCell( "tetrahedra " ) );
}

// Works on names alone, so it needs no fixture and none of these files has to exist.
TEST( SPLITTypeSubvolumeNamesTest, ExtensionsAndExternalFileNames )
{
    // Only the part after the last dot counts, and it must be wholly lower or wholly upper case. A
    // name without a dot, such as "qivml", has no extension and is refused.
    const struct
    {
        const char* name;
        bool split;
    } cases[] = {
        { "a/s.qivml", true }, { "s.QIVML", true }, { "s.xml", true },   { "s.XML", true },
        { "s.Xml", false },    { "s.qivmL", false }, { "s.inp", false }, { "qivml", false },
        { "s.b.qivml", true }, { "s.qivml.bak", false },
    };
    for ( const auto& c : cases ) EXPECT_EQ( c.split, SPLITTypeSubvolume::CheckFileExtension( c.name ) ) << c.name;
    EXPECT_EQ( "s_coord.dat", MakeExternalDataFileName( "/any/dir/s.qivml", "coord" ) );
    // The base name is cut at the first dot, unlike the extension check: "a.b.qivml" becomes "a",
    // not "a.b". The directory is dropped too.
    EXPECT_EQ( "a_value.dat", MakeExternalDataFileName( "a.b.qivml", "value" ) );
}

TEST_F( SPLITTypeSubvolumeTest, BrokenDocumentsFailWithTheirReport )
{
    // A plain function pointer is enough because the lambdas below capture nothing.
    typedef void ( *Spoil )( SplitDocument& );
    const struct
    {
        const char* what;
        Spoil spoil;
        // Null marks the veclen case, which needs an extra edit of the finished text and has its
        // own report.
        const char* report;
    } cases[] = {
        { "no veclen, though the data array is there",
          []( SplitDocument& d ) { d.valueAttributes = "veclen_missing=\"1\""; }, nullptr },
        { "prism needs 12 entries for 2 cells",
          []( SplitDocument& d ) {
              d.cellType = "prism";
              d.ncells = 2;
              // Eleven entries, one short of 2 cells * 6 nodes.
              d.connectionArray = "<DataArray type=\"uint\">0 1 2 3 0 1 2 3 0 1 2</DataArray>";
          },
          "Cannot read <DataArray> for <Connection>." },
        { "triangle2 needs 12 as well",
          []( SplitDocument& d ) {
              d.cellType = "triangle2";
              d.ncells = 2;
              d.connectionArray = "<DataArray type=\"uint\">0 1 2 3 0 1 2 3 0 1 2</DataArray>";
          },
          "Cannot read <DataArray> for <Connection>." },
        { "short values", []( SplitDocument& d ) { d.valueArray = "<DataArray type=\"float\">1 2 3</DataArray>"; },
          "Cannot read <DataArray> for <Value>." },
        { "no value array", []( SplitDocument& d ) { d.valueArray = " "; }, "Cannot read <DataArray> for <Value>." },
        { "connection outside the nodes",
          []( SplitDocument& d ) { d.connectionArray = "<DataArray type=\"uint\">0 1 2 4</DataArray>"; },
          "Cannot read <DataArray> for <Connection>." },
        { "external file missing",
          []( SplitDocument& d ) {
              // Nothing creates none.dat, so the document itself is well formed and only the
              // reference fails.
              d.valueArray = "<DataArray type=\"float\" file=\"none.dat\" format=\"binary\"/>";
          },
          "Cannot read <DataArray> for <Value>." },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.what );
        SplitDocument d;
        c.spoil( d );
        std::string text = d.text();
        if ( !c.report )
        {
            // The veclen attribute itself is dropped.
            const std::string::size_type at = text.find( "veclen=\"1\" " );
            // Eleven is the length of the searched text, closing blank included. The search cannot
            // hit veclen_missing, where an underscore follows the name instead of the equals sign.
            // If nothing were found, erase() would throw and the case could not pass unnoticed.
            text.erase( at, 11 );
        }
        testing::internal::CaptureStderr();
        SPLITTypeSubvolume r( write( "bad.qivml", text ) );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE( r.succeeded() );
        const std::string report = c.report ? c.report : "'veclen' is not specified in <Value>.";
        EXPECT_NE( std::string::npos, err.find( report ) ) << err;
        // The report must also name the source file it comes from, so moving that file means
        // changing this text.
        EXPECT_NE( std::string::npos, err.find( "server/data/SPLITTypeSubvolume.cpp" ) ) << err;
    }
    testing::internal::CaptureStderr();
    // A file that cannot be opened is reported the same way as a broken one: the constructor
    // returns and succeeded() is false.
    SPLITTypeSubvolume missing( path( "none.qivml" ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE( missing.succeeded() );
    EXPECT_NE( std::string::npos, err.find( "Failed to open file." ) ) << err;
}

TEST_F( SPLITTypeSubvolumeTest, ObjectBoxesAreKeptAsTheFileGivesThem )
{
    SplitDocument d;
    // Replaces the whole attribute text, which is why the type is given again. The six numbers are
    // the minimum corner followed by the maximum corner.
    d.objectAttributes = "type=\"UnstructuredVolumeObject\" external_coord=\"-1 -2 -3 4 5 6\"";
    SPLITTypeSubvolume with( write( "box.qivml", d.text() ) );
    ASSERT_TRUE( with.succeeded() );
    EXPECT_TRUE( with.objectTag().hasExternalCoord() );
    // An external box must not be taken for an object box as well.
    EXPECT_FALSE( with.objectTag().hasObjectCoord() );
    // z is the third number of each corner, so the checks expect -3 and 6.
    EXPECT_EQ( -3.0f, with.objectTag().externalMinCoord().z() );
    EXPECT_EQ( 6.0f, with.objectTag().externalMaxCoord().z() );
    SPLITTypeSubvolume without( write( "nobox.qivml", SplitDocument().text() ) );
    EXPECT_FALSE( without.objectTag().hasExternalCoord() );
}

// Written in each placement from another directory, read back from where it lies.
TEST_F( SPLITTypeSubvolumeTest, WriteAndReadBackInEveryPlacement )
{
    SplitDocument d;
    d.cellType = "pyramid";
    d.nodesPerCell = 5;
    d.nnodes = 6;
    d.ncells = 2;
    d.veclen = 3;
    // Gives a minimum but no maximum, so that the read-back can show that a missing bound stays
    // missing.
    d.valueAttributes = "label=\"velocity\" min_value=\"-1\"";
    SPLITTypeSubvolume source( write( "source.qivml", d.text() ) );
    ASSERT_TRUE( source.succeeded() );
    for ( int placement = 0; placement <= 2; ++placement )
    {
        SCOPED_TRACE( placement );
        // The same loaded object is written three times; only the placement differs between the
        // rounds.
        source.setDataPlacement( qiv::qivml::DataPlacement( placement ) );
        const std::string name = path( "out" + std::to_string( placement ) + "/s.b.qivml" );
        std::filesystem::create_directories( path( "out" + std::to_string( placement ) ) );
        ASSERT_TRUE( source.write( name ) );
        // Placement 0 keeps the values inside the document, the other two put them in a file
        // beside it. That file is called s_value.dat because "s.b.qivml" is cut at its first dot.
        EXPECT_EQ( placement != 0, std::filesystem::exists( path( "out" + std::to_string( placement ) + "/s_value.dat" ) ) );
        SPLITTypeSubvolume back( name );
        ASSERT_TRUE( back.succeeded() );
        EXPECT_EQ( "pyramid", back.cellType() );
        EXPECT_TRUE( back.hasLabel() );
        EXPECT_EQ( "velocity", back.label() );
        EXPECT_TRUE( back.hasMinValue() );
        EXPECT_FALSE( back.hasMaxValue() );
        EXPECT_EQ( -1.0, back.minValue() );
        ASSERT_EQ( 18u, back.values().size() );
        // Six nodes * veclen 3 give 18 values. They are compared for exact equality, so no
        // placement may lose precision on the way through the file.
        EXPECT_EQ( std::vector<float>( source.values().dataAs<float>(), source.values().dataAs<float>() + 18 ),
                   std::vector<float>( back.values().dataAs<float>(), back.values().dataAs<float>() + 18 ) );
        // Two pyramids of 5 nodes make 10 connections.
        EXPECT_EQ( std::vector<unsigned int>( source.connections().data(), source.connections().data() + 10 ),
                   std::vector<unsigned int>( back.connections().data(), back.connections().data() + 10 ) );
        EXPECT_EQ( std::vector<float>( source.coords().data(), source.coords().data() + 18 ),
                   std::vector<float>( back.coords().data(), back.coords().data() + 18 ) );
    }
}

TEST_F( SPLITTypeSubvolumeTest, EmptyValuesWriteNoDataArrayAndDoNotReadBack )
{
    SPLITTypeSubvolume source( write( "source.qivml", SplitDocument().text() ) );
    ASSERT_TRUE( source.succeeded() );
    // Writing accepts an empty array, while reading insists on the values. The write below
    // therefore succeeds and the load that follows it fails.
    source.setValues( qiv::AnyValueArray() );
    ASSERT_TRUE( source.write( path( "empty.qivml" ) ) );
    const std::string text = get( "empty.qivml" );
    // Cuts out the text from the value element up to the coordinate element, because the data
    // arrays of other elements would otherwise be found too. This relies on <Value being written
    // before <Coord.
    const std::string value = text.substr( text.find( "<Value" ), text.find( "<Coord" ) - text.find( "<Value" ) );
    EXPECT_EQ( std::string::npos, value.find( "DataArray" ) ) << text;
    EXPECT_NE( std::string::npos, text.find( "Generated by qiv::QIVMLObjectStructuredVolume::write()" ) );
    testing::internal::CaptureStderr();
    SPLITTypeSubvolume back( path( "empty.qivml" ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE( back.succeeded() );
    EXPECT_NE( std::string::npos, err.find( "Cannot read <DataArray> for <Value>." ) ) << err;
}

// An external file resolves against the document's directory and, with a data root set, must not
// lead out of it, by ".." or by a link.
TEST_F( SPLITTypeSubvolumeTest, ExternalFilesStayInsideTheDataRoot )
{
    SPLITTypeSubvolume source( write( "source.qivml", SplitDocument().text() ) );
    // Puts the arrays into files of their own, which gives the edits below file names to redirect.
    source.setDataPlacement( qiv::qivml::BinaryFile );
    std::filesystem::create_directories( path( "root/set" ) );
    // Lies beside root, not under it, and holds readable data, so a refusal cannot be blamed on a
    // missing file.
    std::filesystem::create_directories( path( "outside" ) );
    ASSERT_TRUE( source.write( path( "root/set/s.qivml" ) ) );
    ASSERT_TRUE( source.write( path( "outside/o.qivml" ) ) );
    std::string text = get( "root/set/s.qivml" );
    // From root/set, two steps up leave the root. replace() changes text itself, which is why the
    // document is loaded afresh before the second edit.
    const std::string escaping = text.replace( text.find( "s_coord.dat" ), 11, "../../outside/o_coord.dat" );
    write( "root/set/up.qivml", escaping );
    // The link's name has no ".." and lies inside the root, so only a check that follows the link
    // to its target can refuse it.
    std::filesystem::create_symlink( path( "outside/o_value.dat" ), path( "root/set/l_value.dat" ) );
    text = get( "root/set/s.qivml" );
    write( "root/set/link.qivml", text.replace( text.find( "s_value.dat" ), 11, "l_value.dat" ) );

    {
        // Holds for this block only; the last two checks depend on the root being gone again after
        // it.
        DataRootSetting root( path( "root" ) );
        // The untouched document must still load, which shows that the root does not simply block
        // every external file.
        EXPECT_TRUE( SPLITTypeSubvolume( path( "root/set/s.qivml" ) ).succeeded() );
        for ( const char* name : { "root/set/up.qivml", "root/set/link.qivml" } )
        {
            testing::internal::CaptureStderr();
            SPLITTypeSubvolume r( path( name ) );
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE( r.succeeded() ) << name;
            EXPECT_NE( std::string::npos, err.find( "is not a file inside the data root." ) ) << err;
        }
    }
    // Without a root both read.
    EXPECT_TRUE( SPLITTypeSubvolume( path( "root/set/up.qivml" ) ).succeeded() );
    // Success here proves that the redirected documents are complete and that the root alone
    // caused the refusals above.
    EXPECT_TRUE( SPLITTypeSubvolume( path( "root/set/link.qivml" ) ).succeeded() );
}

} // end of namespace
