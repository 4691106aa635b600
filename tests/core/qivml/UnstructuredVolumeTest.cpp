/*
 * Writes and reads unstructured volume documents through QIVMLObjectUnstructuredVolume, using a
 * single tetrahedron as data. Round trips change the working directory between write and read, to
 * prove that data files are found beside the document. Other tests compare the written text, the
 * names of data files and the nodes per cell type. Broken documents are assembled from replaceable
 * parts, and the error output captured during read() is searched for the expected messages.
 * ObjectTag, ValueTag, NodeTag and CellTag are also run alone on XML nodes in memory.
 */
#include "QivmlTestDirectory.h"

#include "core/qivml/CellTag.h"
#include "core/qivml/MakeExternalDataFileName.h"
#include "core/qivml/NodeTag.h"
#include "core/qivml/ObjectTag.h"
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "core/qivml/UnstructuredVolumeObjectTag.h"
#include "core/qivml/ValueTag.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using qiv::QIVMLObjectUnstructuredVolume;

// One tetrahedron with two value components per node.
void Fill( QIVMLObjectUnstructuredVolume* volume, const qiv::AnyValueArray& values )
{
    // The counts have to agree with the arrays set below: 4 nodes with 2 components need 8 values,
    // 4 * 3 = 12 coordinates, and 1 tetrahedron needs 4 node indices. Callers therefore pass 8
    // values.
    volume->setCellType( "tetrahedra" );
    volume->setNNodes( 4 );
    volume->setNCells( 1 );
    volume->setVeclen( 2 );
    // The flag and the text are set separately, and the flag decides whether the attribute is
    // written. WrittenDocumentLayout clears two such flags and leaves their values in place.
    volume->setHasLabel( true );
    volume->setLabel( "pressure" );
    volume->setHasMinValue( true );
    volume->setMinValue( -0.5 );
    volume->setHasMaxValue( true );
    // Seven significant digits, one more than the attribute keeps, so that the round trip shows
    // the rounding.
    volume->setMaxValue( 1234567.0 );
    volume->setValues( values );
    volume->setCoords( qiv::ValueArray<float>( std::vector<float>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1.5f } ) );
    volume->setConnections( qiv::ValueArray<unsigned int>( std::vector<unsigned int>{ 0, 1, 2, 3 } ) );
}

// Wraps a typed vector in an untyped array that remembers its element type, so T decides the type
// attribute of the written DataArray.
template <typename T>
qiv::AnyValueArray Values( const std::vector<T>& v )
{
    qiv::ValueArray<T> typed( v );
    qiv::AnyValueArray any;
    // The local array is destroyed on return, so the result relies on sharing ownership of the
    // data here.
    any.share( typed );
    return any;
}

class UnstructuredVolumeTest : public QivmlTestDirectory
{
protected:
    // A volume document around the given element texts (Value and Cell parts replaceable).
    std::string document( const std::string& volume_attributes, const std::string& node_attributes,
                          const std::string& value_part, const std::string& cell_part ) const
    {
        // The coordinates are fixed at 12 numbers, enough for 4 nodes. A test that passes
        // nnodes="5" with five values therefore gets past Value and fails at Coord, with 12 of 15
        // values.
        return "<?xml version=\"1.0\" ?><QIVML><Object type=\"UnstructuredVolumeObject\">"
               "<UnstructuredVolumeObject " + volume_attributes + "><Node " + node_attributes + ">" + value_part +
               "<Coord><DataArray type=\"float\">0 0 0 1 0 0 0 1 0 0 0 1</DataArray></Coord></Node>" + cell_part +
               "</UnstructuredVolumeObject></Object></QIVML>";
    }

    // One component for each of 4 nodes, to be used with nnodes="4".
    std::string goodValue() const { return "<Value veclen=\"1\"><DataArray type=\"int\">1 2 3 4</DataArray></Value>"; }
    std::string goodCell() const
    {
        // Four indices in the range 0 to 3, which suits one tetrahedron over 4 nodes.
        return "<Cell ncells=\"1\"><Connection><DataArray type=\"uint\">0 1 2 3</DataArray></Connection></Cell>";
    }
};

TEST_F( UnstructuredVolumeTest, RoundTripInEveryPlacementFromAnyDirectory )
{
    const qiv::qivml::DataPlacement placements[] = { qiv::qivml::Inline, qiv::qivml::AsciiFile, qiv::qivml::BinaryFile };
    for ( qiv::qivml::DataPlacement placement : placements )
    {
        SCOPED_TRACE( placement );
        // Starts each placement from empty directories, so that data files of an earlier turn
        // cannot be mistaken for new ones.
        fs::remove_all( m_dir / "work" );
        fs::remove_all( m_dir / "elsewhere" );
        fs::create_directories( m_dir / "work" / "out" );
        fs::create_directories( m_dir / "elsewhere" );

        fs::current_path( m_dir / "work" );
        QIVMLObjectUnstructuredVolume written;
        Fill( &written, Values<double>( { 0.5, -1, 2, 3, 4, 5, 6, 1e+06 } ) );
        written.setDataPlacement( placement );
        // The path is relative to work, and the data files must land in out beside the document,
        // not in the working directory. Their names start with "vol" because the document name is
        // cut at its first dot.
        ASSERT_TRUE( written.write( "out/vol.step1.qivml" ) );
        EXPECT_EQ( "out/vol.step1.qivml", written.fileName() );
        const bool external = placement != qiv::qivml::Inline;
        for ( const char* name : { "vol_value.dat", "vol_coord.dat", "vol_connect.dat" } )
        {
            EXPECT_EQ( external, fs::exists( m_dir / "work" / "out" / name ) ) << name;
        }

        // From here the bare data file names no longer resolve against the working directory, so
        // the read succeeds only if the reader uses the directory of the document.
        fs::current_path( m_dir / "elsewhere" );
        QIVMLObjectUnstructuredVolume read;
        ASSERT_TRUE( read.read( "../work/out/vol.step1.qivml" ) );
        // The result of read() is its return value; succeeded() stays false on an object that was
        // constructed without a file name.
        EXPECT_FALSE( read.succeeded() );
        EXPECT_EQ( "tetrahedra", read.cellType() );
        EXPECT_EQ( 4u, read.nnodes() );
        EXPECT_EQ( 1u, read.ncells() );
        EXPECT_EQ( 2u, read.veclen() );
        EXPECT_TRUE( read.hasLabel() );
        EXPECT_EQ( "pressure", read.label() );
        EXPECT_TRUE( read.hasMinValue() );
        EXPECT_EQ( -0.5, read.minValue() );
        EXPECT_TRUE( read.hasMaxValue() );
        // The attribute keeps six significant digits: 1234567 is written as 1.23457e+06 and comes
        // back as 1234570.
        EXPECT_EQ( 1234570.0, read.maxValue() );
        ASSERT_TRUE( read.values().isTypeOf<double>() );
        ASSERT_EQ( 8u, read.values().size() );
        // Array values are compared exactly, in text form as well as in binary form.
        for ( size_t i = 0; i < 8; ++i ) EXPECT_EQ( written.values().dataAs<double>()[i], read.values().dataAs<double>()[i] );
        ASSERT_EQ( 12u, read.coords().size() );
        EXPECT_EQ( 1.5f, read.coords()[11] );
        ASSERT_EQ( 4u, read.connections().size() );
        EXPECT_EQ( 3u, read.connections()[3] );
        // Written objects carry only their type; read boxes stay at their defaults.
        EXPECT_TRUE( read.objectTag().hasType() );
        EXPECT_FALSE( read.objectTag().hasExternalCoord() );
        EXPECT_EQ( -3.0f, read.objectTag().externalMinCoord().x() );

        // Written again from the read object, beside the first.
        read.setDataPlacement( placement );
        // Starts from an object that was itself filled by read(), which shows that such an object
        // has all that write() needs.
        ASSERT_TRUE( read.write( ( m_dir / "work" / "copy.qivml" ).string() ) );
        QIVMLObjectUnstructuredVolume again;
        ASSERT_TRUE( again.read( ( m_dir / "work" / "copy.qivml" ).string() ) );
        EXPECT_EQ( 3u, again.connections()[3] );
        // Leaves the directory elsewhere before the next turn deletes it.
        fs::current_path( m_cwd );
    }
}

TEST_F( UnstructuredVolumeTest, WrittenDocumentLayout )
{
    QIVMLObjectUnstructuredVolume volume;
    Fill( &volume, Values<float>( { 1, 2, 3, 4, 5, 6, 7, 8 } ) );
    // Only the flags are cleared; the label and the maximum from Fill are still stored. The Value
    // element expected below has neither attribute.
    volume.setHasLabel( false );
    volume.setHasMaxValue( false );
    volume.setDataPlacement( qiv::qivml::AsciiFile );
    ASSERT_TRUE( volume.write( path( "d.step.xml" ) ) );
    const std::string text = get( "d.step.xml" );
    const char* parts[] = {
        "<?xml version=\"1.0\" ?>",
        "<!-- Generated by qiv::QIVMLObjectStructuredVolume::write() -->",
        "<QIVML>",
        "<Object type=\"UnstructuredVolumeObject\">",
        "<UnstructuredVolumeObject cell_type=\"tetrahedra\">",
        "<Node nnodes=\"4\">",
        "<Value veclen=\"2\" min_value=\"-0.5\">",
        "<DataArray type=\"float\" file=\"d_value.dat\" format=\"ascii\" />",
        "<Coord>",
        "<DataArray type=\"float\" file=\"d_coord.dat\" format=\"ascii\" />",
        "<Cell ncells=\"1\">",
        "<Connection>",
        "<DataArray type=\"uint\" file=\"d_connect.dat\" format=\"ascii\" />",
    };
    // Each search starts at the previous match, so the parts must occur in the listed order as
    // well as exist.
    size_t at = 0;
    for ( const char* part : parts )
    {
        const size_t found = text.find( part, at );
        ASSERT_NE( std::string::npos, found ) << part << "\n" << text;
        at = found;
    }
    // The ASCII form puts a comma and a blank after every value, the last one included.
    EXPECT_EQ( "0, 1, 2, 3, ", get( "d_connect.dat" ) );
}

TEST_F( UnstructuredVolumeTest, ExternalDataFileNames )
{
    EXPECT_EQ( "vol_value.dat", MakeExternalDataFileName( "d/vol.step1.xml", "value" ) );
    EXPECT_EQ( "a_value.dat", MakeExternalDataFileName( "a.b.qivml", "value" ) );
    EXPECT_EQ( "s_coord.dat", MakeExternalDataFileName( "/x/y/s.qivml", "coord" ) );
    EXPECT_EQ( "t_cmap.dat", MakeExternalDataFileName( "t", "cmap" ) );
}

TEST_F( UnstructuredVolumeTest, NodesPerCellWords )
{
    // The whole word must match, including case. An unknown word gives 0 instead of an error, and
    // the next test depends on that.
    const std::pair<const char*, uint64_t> table[] = {
        { "tetrahedra", 4 }, { "quadratic tetrahedra", 10 }, { "hexahedra", 8 }, { "quadratic hexahedra", 20 },
        { "pyramid", 5 },    { "point", 1 },                 { "prism", 0 },     { "Tetrahedra", 0 },
        { "", 0 },
    };
    for ( const auto& entry : table )
    {
        EXPECT_EQ( entry.second, QIVMLObjectUnstructuredVolume::NumberOfCellNodes( entry.first ) ) << entry.first;
    }
    EXPECT_STREQ( "qiv::QIVMLObjectUnstructuredVolume", QIVMLObjectUnstructuredVolume().className() );
}

TEST_F( UnstructuredVolumeTest, UnknownCellTypeReadsNoConnections )
{
    // An unknown cell type has 0 nodes per cell, so 3 cells need 3 * 0 = 0 indices. The read
    // succeeds with an empty connection array, even though the element holds a number, and the
    // cell count stays 3.
    put( "p.qivml", document( "cell_type=\"prism\"", "nnodes=\"4\"", goodValue(),
                              "<Cell ncells=\"3\"><Connection><DataArray type=\"uint\">0</DataArray></Connection></Cell>" ) );
    QIVMLObjectUnstructuredVolume volume;
    ASSERT_TRUE( volume.read( path( "p.qivml" ) ) );
    EXPECT_EQ( 3u, volume.ncells() );
    EXPECT_EQ( 0u, volume.connections().size() );
    EXPECT_EQ( 4, volume.values().dataAs<int>()[3] );
}

TEST_F( UnstructuredVolumeTest, ObjectBoxes )
{
    // A null message means that the output is not checked. The field max_x is the x of the upper
    // external corner after the read, whether it was replaced or not.
    struct Case
    {
        const char* attributes;
        bool read;
        bool has_external;
        float max_x;
        const char* message;
    };
    // Six numbers give the lower and then the upper corner, so the fourth is the upper x: 0 0 0 2
    // 1 1 9 yields 2, and the seventh number is ignored. Commas end the parsing after the first
    // number. In the last case the empty external_coord counts as absent, so the message is about
    // object_coord.
    const Case cases[] = {
        { "", true, false, 3.0f, nullptr },
        { "external_coord=\"0 0 0 1 1 1\"", true, true, 1.0f, nullptr },
        { "external_coord=\"0 0 0 2 1 1 9\"", true, true, 2.0f, nullptr },
        { "external_coord=\"0 0 0 1 1\"", false, false, 3.0f, "6 components are required for 'external_coord' in <Object>" },
        { "external_coord=\"0,0,0,1,1,1\"", false, false, 3.0f, "6 components are required for 'external_coord' in <Object>" },
        { "external_coord=\"\" object_coord=\"1 2\"", false, false, 3.0f, "6 components are required for 'object_coord' in <Object>" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.attributes );
        qiv::XMLDocument doc;
        doc.Parse( ( std::string( "<P><Object " ) + c.attributes + "/></P>" ).c_str() );
        qiv::qivml::ObjectTag tag;
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.read, tag.read( doc.FirstChild( "P" ) ) );
        const std::string err = testing::internal::GetCapturedStderr();
        if ( c.message )
        {
            EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
        }
        // After a failure the flag stays unset and the corner keeps its default of 3, so a
        // malformed box leaves no trace in the tag.
        EXPECT_EQ( c.has_external, tag.hasExternalCoord() );
        EXPECT_EQ( c.max_x, tag.externalMaxCoord().x() );
        EXPECT_FALSE( tag.hasObjectCoord() );
        EXPECT_FALSE( tag.hasType() );
    }

    qiv::XMLElement parent( "P" );
    qiv::qivml::ObjectTag box;
    testing::internal::CaptureStderr();
    // Writing demands a type, while the reads above succeeded without one.
    EXPECT_FALSE( box.write( &parent ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "'type' is not specified in <Object>." ) );
    box.setType( "PointObject" );
    box.setObjectCoord( qiv::Vector3f( 0.1f, -3, 0 ), qiv::Vector3f( 1234567.0f, 1, 2 ) );
    ASSERT_TRUE( box.write( &parent ) );
    // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06. The
    // expected text is a std::string so that contents are compared, not pointers.
    EXPECT_EQ( std::string( "0.1 -3 0 1.23457e+06 1 2" ), parent.FirstChildElement( "Object" )->Attribute( "object_coord" ) );
    EXPECT_EQ( nullptr, parent.FirstChildElement( "Object" )->Attribute( "external_coord" ) );
}

TEST_F( UnstructuredVolumeTest, TagWritersRequireTheirAttributes )
{
    qiv::XMLElement parent( "P" );
    qiv::qivml::ValueTag value;
    qiv::qivml::UnstructuredVolumeObjectTag volume;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( value.write( &parent ) );
    EXPECT_FALSE( volume.write( &parent ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "'veclen' is not specified in <Value>." ) );
    EXPECT_NE( std::string::npos, err.find( "'cell_type' is not specified in <UnstructuredVolumeObject>." ) );
    // A refused write must not leave a half-built element under the parent.
    EXPECT_EQ( nullptr, parent.FirstChild() );

    // Counts and cells are written only when present.
    qiv::qivml::NodeTag node;
    qiv::qivml::CellTag cell;
    ASSERT_TRUE( node.write( &parent ) );
    ASSERT_TRUE( cell.write( &parent ) );
    EXPECT_EQ( nullptr, parent.FirstChildElement( "Node" )->Attribute( "nnodes" ) );
    // Zero is a value that was set, so the attribute must appear, in contrast to the untouched
    // cell written just before.
    cell.setNCells( 0 );
    value.setVeclen( 3 );
    value.setMinValue( 0.1 );
    ASSERT_TRUE( cell.write( &parent ) );
    ASSERT_TRUE( value.write( &parent ) );
    // The parent now has two Cell elements, the first without a count; LastChild picks the one
    // just written.
    EXPECT_EQ( std::string( "0" ), parent.LastChild( "Cell" )->ToElement()->Attribute( "ncells" ) );
    EXPECT_EQ( std::string( "0.1" ), parent.FirstChildElement( "Value" )->Attribute( "min_value" ) );
    EXPECT_EQ( std::string( "3" ), parent.FirstChildElement( "Value" )->Attribute( "veclen" ) );
}

// Each bad document fails with its message, and never crashes or allocates for counts it cannot back.
TEST_F( UnstructuredVolumeTest, BadFilesFailWithMessage )
{
    const std::string tet = "cell_type=\"tetrahedra\"";
    struct Case
    {
        std::string text;
        // Every listed message must appear, often the cause reported by a tag followed by the step
        // of the reader that gave up.
        std::vector<std::string> messages;
    };
    // A count of 2000000000 nodes by 2000000000 components is 4 * 10^18, which still fits in 64
    // bits, and it must fail for lack of values. With 4 nodes the valid indices are 0 to 3, so 4
    // is already refused. An index of -1 becomes 4294967295 as an unsigned 32-bit number and fails
    // the same check. The file v.dat is never created.
    const std::vector<Case> cases = {
        { "<QIVML><Object>", { "Error" } },
        { "<Other/>", { "Cannot find <QIVML>.", "Cannot read <QIVML>." } },
        { "<QIVML/>", { "Cannot find <Object>.", "Cannot read <Object>." } },
        { "<QIVML><Object external_coord=\"1 2\"/></QIVML>", { "6 components", "Cannot read <Object>." } },
        { "<QIVML><Object/></QIVML>", { "Cannot find <UnstructuredVolumeObject>.", "Cannot read <UnstructuredVolumeObject>." } },
        { document( "", "nnodes=\"4\"", goodValue(), goodCell() ), { "'cell_type' is not specified in <UnstructuredVolumeObject>." } },
        { document( "cell_type=\"\"", "nnodes=\"4\"", goodValue(), goodCell() ), { "'cell_type' is not specified" } },
        { document( tet, "", goodValue(), goodCell() ), { "'nnodes' is not specified in <Node>." } },
        { document( tet, "nnodes=\"-4\"", goodValue(), goodCell() ), { "'nnodes' is negative or too large in <Node>." } },
        { document( tet, "nnodes=\"4\"", "", goodCell() ), { "Cannot find <Value>.", "Cannot read <Value>." } },
        { document( tet, "nnodes=\"4\"", "<Value/>", goodCell() ), { "'veclen' is not specified in <Value>." } },
        { document( tet, "nnodes=\"4\"", "<Value veclen=\"-1\"/>", goodCell() ), { "'veclen' is negative or too large" } },
        { document( tet, "nnodes=\"2000000000\"", "<Value veclen=\"2000000000\"><DataArray type=\"int\">1</DataArray></Value>", goodCell() ),
          { "Only 1 of 4000000000000000000 values", "Cannot read <DataArray> for <Value>." } },
        { document( tet, "nnodes=\"4\"", "<Value veclen=\"1\"><DataArray type=\"int\">1 2 3</DataArray></Value>", goodCell() ),
          { "Only 3 of 4 values", "Cannot read <DataArray> for <Value>." } },
        { document( tet, "nnodes=\"4\"", "<Value veclen=\"1\"><DataArray type=\"int\" file=\"v.dat\" format=\"binary\"/></Value>", goodCell() ),
          { "Cannot open '", "Cannot read the data array in <DataArray>.", "Cannot read <DataArray> for <Value>." } },
        { document( tet, "nnodes=\"5\"", "<Value veclen=\"1\"><DataArray type=\"int\">1 2 3 4 5</DataArray></Value>", goodCell() ),
          { "Only 12 of 15 values", "Cannot read <DataArray> for <Coord>." } },
        { document( tet, "nnodes=\"4\"", goodValue(), "" ), { "Cannot find <Cell>.", "Cannot read <Cell>." } },
        { document( tet, "nnodes=\"4\"", goodValue(), "<Cell/>" ), { "'ncells' is not specified in <Cell>." } },
        { document( tet, "nnodes=\"4\"", goodValue(), "<Cell ncells=\"-1\"/>" ), { "'ncells' is negative or too large in <Cell>." } },
        { document( tet, "nnodes=\"4\"", goodValue(), "<Cell ncells=\"1\"/>" ), { "Cannot find <Connection>.", "Cannot read <Connection>." } },
        { document( tet, "nnodes=\"4\"", goodValue(), "<Cell ncells=\"1\"><Connection/></Cell>" ),
          { "Cannot find <DataArray>.", "Cannot read <DataArray> for <Connection>." } },
        { document( tet, "nnodes=\"4\"", goodValue(),
                    "<Cell ncells=\"1\"><Connection><DataArray type=\"uint\">0 1 2 4</DataArray></Connection></Cell>" ),
          { "refers to node 4, but there are 4 nodes", "Cannot read <DataArray> for <Connection>." } },
        { document( tet, "nnodes=\"4\"", goodValue(),
                    "<Cell ncells=\"1\"><Connection><DataArray type=\"uint\">0 1 2 -1</DataArray></Connection></Cell>" ),
          { "refers to node 4294967295", "Cannot read <DataArray> for <Connection>." } },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        put( "bad.qivml", c.text );
        // A fresh object for each document, so that nothing read from an earlier case can hide a
        // missing part.
        QIVMLObjectUnstructuredVolume volume;
        testing::internal::CaptureStderr();
        EXPECT_FALSE( volume.read( path( "bad.qivml" ) ) );
        const std::string err = testing::internal::GetCapturedStderr();
        for ( const std::string& message : c.messages ) EXPECT_NE( std::string::npos, err.find( message ) ) << message << "\n" << err;
        // Confirms that huge counts are turned down because the data is too short, not because an
        // allocation failed.
        EXPECT_EQ( std::string::npos, err.find( "Cannot allocate" ) ) << err;
    }

    QIVMLObjectUnstructuredVolume missing;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( missing.read( path( "none.qivml" ) ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Failed to open file." ) );
}

TEST_F( UnstructuredVolumeTest, FailedReadKeepsWhatItReached )
{
    // The Value element has no DataArray, so the read stops there, after the cell type, node count
    // and veclen were stored. The cell part is never reached, so its four indices do not clash
    // with hexahedra. The empty label counts as absent.
    put( "v.qivml", document( "cell_type=\"hexahedra\"", "nnodes=\"4\"", "<Value veclen=\"1\" label=\"\"/>", goodCell() ) );
    QIVMLObjectUnstructuredVolume volume;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( volume.read( path( "v.qivml" ) ) );
    // Ends the capture and drops the text, as only the state of the object matters here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ( "hexahedra", volume.cellType() );
    EXPECT_EQ( 4u, volume.nnodes() );
    EXPECT_EQ( 1u, volume.veclen() );
    EXPECT_FALSE( volume.hasLabel() );
}

TEST_F( UnstructuredVolumeTest, WriteFailuresAreReported )
{
    for ( qiv::qivml::DataPlacement placement : { qiv::qivml::Inline, qiv::qivml::BinaryFile } )
    {
        QIVMLObjectUnstructuredVolume volume;
        Fill( &volume, Values<int>( { 1, 2, 3, 4, 5, 6, 7, 8 } ) );
        volume.setDataPlacement( placement );
        testing::internal::CaptureStderr();
        EXPECT_FALSE( volume.write( path( "no/such/dir/v.qivml" ) ) );
        const std::string err = testing::internal::GetCapturedStderr();
        // With separate files the value array is the first thing that cannot be created, and it
        // reports itself. Inline data has no such step, so only the return value is checked.
        if ( placement == qiv::qivml::BinaryFile )
        {
            EXPECT_NE( std::string::npos, err.find( "Cannot write <DataArray> for <Value>." ) ) << err;
        }
    }
    // An empty cell type is written as an empty attribute, which reads back as absent.
    QIVMLObjectUnstructuredVolume empty;
    // A volume with nothing set can be written, since empty arrays and zero counts are accepted;
    // the failure shows up only when the file is read.
    ASSERT_TRUE( empty.write( path( "empty.qivml" ) ) );
    EXPECT_NE( std::string::npos, get( "empty.qivml" ).find( "cell_type=\"\"" ) );
    QIVMLObjectUnstructuredVolume back;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( back.read( path( "empty.qivml" ) ) );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "'cell_type' is not specified in <UnstructuredVolumeObject>." ) );
}

} // end of namespace
