/*
 * Runs the volume importer on split XML documents, both aggregate layouts and AVS UCD files, and
 * checks the volume it ends up holding. Files come from the two fixtures or from the test data
 * directory; import builds an importer from them and stores its standard error output in err,
 * which expectFailed then searches. A failure check therefore has to come before the next import.
 * The tests cover shared arrays, value ranges, bounding boxes, failures and the file names derived
 * from an information file's path.
 */
#include "SplitFixture.h"
#include "SubvolumeFixture.h"

#include "core/avsucd/AVSUcd.h"
#include "server/data/AggregateTypeSubvolume.h"
#include "server/data/SPLITTypeSubvolume.h"
#include "server/data/SubvolumeFileNames.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using glim::UnstructuredVolumeImporter;
using glim::VolumeObjectBase;

// The importer's volume under the reader's accessor names.
struct VolumeView
{
    // Held by reference, so the importer must outlive the view; the names match what
    // ExpectSubvolume calls on its reader.
    const UnstructuredVolumeImporter& v;
    uint64_t nnodes() const { return v.numberOfNodes(); }
    uint64_t ncells() const { return v.numberOfCells(); }
    uint64_t veclen() const { return v.veclen(); }
    const qiv::ValueArray<unsigned int>& connections() const { return v.connections(); }
    const qiv::ValueArray<float>& coords() const { return v.coords(); }
    const qiv::AnyValueArray& values() const { return v.values(); }
};

class UnstructuredVolumeImporterTest : public SubvolumeTest
{
protected:
    // Imports with standard error captured into err.
    template <typename... Args>
    std::unique_ptr<UnstructuredVolumeImporter> import( Args&&... args )
    {
        // Googletest allows one capture of standard error at a time, so each capture has to be
        // fetched before another starts.
        testing::internal::CaptureStderr();
        // The arguments are passed on unchanged: a path alone for a single file, or a base path
        // with file type, step and subvolume for the aggregate layouts.
        std::unique_ptr<UnstructuredVolumeImporter> i( new UnstructuredVolumeImporter( std::forward<Args>( args )... ) );
        err = testing::internal::GetCapturedStderr();
        return i;
    }

    // A failed import: flag cleared, the report given, an empty volume, and a generation error.
    void expectFailed( const UnstructuredVolumeImporter& i, const std::string& report )
    {
        EXPECT_FALSE( i.succeeded() );
        // The report needs to be only a part of the output, so other messages may surround it.
        EXPECT_NE( std::string::npos, err.find( report ) ) << err;
        EXPECT_EQ( 0u, i.numberOfNodes() );
        EXPECT_EQ( 0u, i.numberOfCells() );
        EXPECT_EQ( 0u, i.coords().size() );
        EXPECT_EQ( 0u, i.connections().size() );
        EXPECT_EQ( VolumeObjectBase::UnknownCellType, i.cellType() );
        EXPECT_THROW( i.requireSuccess(), std::runtime_error );
        EXPECT_FALSE( i.failure().empty() );
    }

    // Output of the latest import only; each call of import replaces it.
    std::string err;
};

TEST_F( UnstructuredVolumeImporterTest, SplitFileBecomesTheVolume )
{
    // Two hexahedra take 16 connections, which run through nodes 0 to 8 and then 0 to 6, so all
    // stay in range. The nine node values are 0.5 to 8.5, the range expected below.
    SplitDocument d;
    d.cellType = "hexahedra";
    d.nodesPerCell = 8;
    d.nnodes = 9;
    d.ncells = 2;
    for ( const char* name : { "s.qivml", "s.xml" } )
    {
        SCOPED_TRACE( name );
        auto i = import( write( name, d.text() ) );
        ASSERT_TRUE( i->succeeded() ) << err;
        i->requireSuccess();
        EXPECT_STREQ( "glim::UnstructuredVolumeImporter", i->className() );
        // Calling through the base class shows that className is overridden and not merely hidden.
        EXPECT_STREQ( "glim::UnstructuredVolumeImporter", static_cast<glim::ObjectBase&>( *i ).className() );
        EXPECT_EQ( VolumeObjectBase::Hexahedra, i->cellType() );
        EXPECT_EQ( 9u, i->numberOfNodes() );
        EXPECT_EQ( 2u, i->numberOfCells() );
        EXPECT_EQ( 1u, i->veclen() );
        // The reader is gone: the volume is the only holder of what it read.
        EXPECT_EQ( 1u, i->coords().useCount() );
        EXPECT_EQ( 1u, i->values().useCount() );
        EXPECT_EQ( 1u, i->connections().useCount() );
        EXPECT_EQ( 0.5, i->minValue() );
        EXPECT_EQ( 8.5, i->maxValue() );
        EXPECT_TRUE( i->hasMinMaxValues() );
        // Nine nodes have 27 coordinates in steps of 0.25; the last one, index 26, is the z of
        // node 8 and the largest.
        EXPECT_EQ( 0.25f * 26, i->maxObjectCoord().z() );
        EXPECT_TRUE( i->hasMinMaxExternalCoords() );
    }
}

TEST_F( UnstructuredVolumeImporterTest, ExecSharesTheReadersArrays )
{
    glim::SPLITTypeSubvolume reader( write( "s.qivml", SplitDocument().text() ) );
    ASSERT_TRUE( reader.succeeded() );
    UnstructuredVolumeImporter i;
    // On success exec returns the importer itself, and the failing calls below return null.
    ASSERT_EQ( &i, i.exec( reader ) );
    // Equal addresses show that the arrays are shared and not copied; with the reader still alive
    // each has two holders, as the count for the coordinates confirms.
    EXPECT_EQ( reader.coords().data(), i.coords().data() );
    EXPECT_EQ( reader.connections().data(), i.connections().data() );
    EXPECT_EQ( reader.values().data(), i.values().data() );
    EXPECT_EQ( 2u, i.coords().useCount() );

    UnstructuredVolumeImporter none;
    testing::internal::CaptureStderr();
    // The cast gives the null pointer a type, so that the call picks the overload taking a file
    // format pointer.
    EXPECT_EQ( nullptr, none.exec( static_cast<const qiv::FileFormatBase*>( nullptr ) ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Input file format is NULL." ) );
    EXPECT_FALSE( none.succeeded() );

    UnstructuredVolumeImporter other;
    // This reader is turned down for its type: the message speaks of the format, not of a file
    // that cannot be read. The aggregate layouts are imported through the constructor with a base
    // path instead.
    qiv::AggregateTypeSubvolume aggregate( path( "nothing" ), 0, 0 );
    testing::internal::CaptureStderr();
    EXPECT_EQ( nullptr, other.exec( aggregate ) );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "Input file format is not supported." ) );
}

// The file's value range wins bound by bound over the one the values have.
TEST_F( UnstructuredVolumeImporterTest, ValueRangeFromTheFileOrTheValues )
{
    // The four nodes hold 0.5, 1.5, 2.5 and 3.5, so a bound the attributes leave out comes from
    // these: a minimum of -7 alone gives the range -7 to 3.5.
    const struct
    {
        const char* attributes;
        double min;
        double max;
    } cases[] = {
        { "", 0.5, 3.5 },
        { "min_value=\"-7\"", -7, 3.5 },
        { "max_value=\"2\"", 0.5, 2 },
        // Taken as they are even where the data exceed them.
        { "min_value=\"1\" max_value=\"2\"", 1, 2 },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.attributes );
        SplitDocument d;
        d.valueAttributes = c.attributes;
        auto i = import( write( "range.qivml", d.text() ) );
        ASSERT_TRUE( i->succeeded() ) << err;
        EXPECT_TRUE( i->hasMinMaxValues() );
        EXPECT_EQ( c.min, i->minValue() );
        EXPECT_EQ( c.max, i->maxValue() );
    }
}

TEST_F( UnstructuredVolumeImporterTest, ObjectBoxComesFromTheNodesExternalBoxFromTheFile )
{
    SplitDocument d;
    // The object_coord given here disagrees with the nodes on purpose and must have no effect. The
    // 12 coordinates run from 0 to 2.75, so node 0 is the lower corner and node 3 the upper one.
    d.objectAttributes = "type=\"UnstructuredVolumeObject\" external_coord=\"-1 -2 -3 4 5 6\" object_coord=\"9 9 9 10 10 10\"";
    auto i = import( write( "box.qivml", d.text() ) );
    ASSERT_TRUE( i->succeeded() ) << err;
    EXPECT_EQ( qiv::Vector3<float>( 0, 0.25f, 0.5f ), i->minObjectCoord() );
    EXPECT_EQ( qiv::Vector3<float>( 2.25f, 2.5f, 2.75f ), i->maxObjectCoord() );
    EXPECT_EQ( qiv::Vector3<float>( -1, -2, -3 ), i->minExternalCoord() );
    EXPECT_EQ( qiv::Vector3<float>( 4, 5, 6 ), i->maxExternalCoord() );
}

TEST_F( UnstructuredVolumeImporterTest, AggregateLayoutsBecomeTheVolume )
{
    // The test reads the last step and the last subvolume, so that a reader has to get past an
    // earlier step and an earlier subvolume of a different size. Two components also make the
    // value count differ from the node count.
    SubvolumeSet set;
    set.components = 2;
    set.startStep = 1;
    set.endStep = 2;
    set.nodes = { 5, 8 };
    set.cells = { 2, 3 };
    const std::string one = writeAggregate( set, { { 0, 1 } } );
    const std::string two = writeStepAggregate( set );
    for ( int type = 1; type <= 2; ++type )
    {
        SCOPED_TRACE( type );
        // After the base path come the file type, step 2 and subvolume 1. The step is given by its
        // number, which starts at 1 in this set.
        auto i = import( type == 1 ? one : two, type, 2, 1 );
        ASSERT_TRUE( i->succeeded() ) << err;
        EXPECT_EQ( VolumeObjectBase::Tetrahedra, i->cellType() );
        ExpectSubvolume( set, VolumeView{ *i }, 2, 1 );
        EXPECT_EQ( 1u, i->values().useCount() );
        EXPECT_TRUE( i->hasMinMaxValues() );
        EXPECT_TRUE( i->hasMinMaxObjectCoords() );
        // Coordinates rise with the node number, so the lower corner is node 0 of subvolume 1.
        EXPECT_EQ( qiv::Vector3<float>( 1000, 1001, 1002 ), i->minObjectCoord() );
    }
}

// What fails an import. A failed import is never an empty success.
TEST_F( UnstructuredVolumeImporterTest, FailuresClearTheFlagAndLeaveAnEmptyVolume )
{
    SubvolumeSet set;
    set.nodes = { 5 };
    set.cells = { 2 };
    const std::string base = writeStepAggregate( set );

    SplitDocument capital;
    capital.cellType = "Tetrahedra";

    // The content is valid; only the capital letter in the extension keeps the file from being
    // recognized.
    auto mixed = import( write( "s.Qivml", SplitDocument().text() ) );
    expectFailed( *mixed, "Cannot import '" + path( "s.Qivml" ) + "'." );
    auto missing = import( path( "none.qivml" ) );
    expectFailed( *missing, "Cannot read '" + path( "none.qivml" ) + "'." );
    // An unknown cell-type text is reported and then fails the import: the cells cannot read it.
    auto unknown = import( write( "capital.qivml", capital.text() ) );
    expectFailed( *unknown, "Unknown cell type 'Tetrahedra'." );
    // One import leaves two reports: the unknown text first, then the rejected volume.
    EXPECT_NE( std::string::npos, err.find( "Invalid unstructured volume: unknown cell type" ) ) << err;
    auto type0 = import( base, 0, 0, 0 );
    expectFailed( *type0, "Unsupported fileType '0'." );
    // The files on disk are of the step-aggregate layout, so an import as type 1 finds no data
    // file under this base path.
    auto unread = import( base, 1, 0, 0 );
    expectFailed( *unread, "Cannot read '" + base + "*'." );
    EXPECT_NE( std::string::npos, unread->failure().find( base ) );
    // expectFailed has already required the exception; this block looks at its message, which must
    // name the files that could not be read.
    try
    {
        unread->requireSuccess();
    }
    catch ( const std::runtime_error& e )
    {
        EXPECT_NE( std::string::npos, std::string( e.what() ).find( "Cannot read '" + base + "*'." ) ) << e.what();
    }
    // The report also names the source file that raised it.
    EXPECT_NE( std::string::npos, err.find( "server/data/UnstructuredVolumeImporter.cpp" ) ) << err;

    // A connection of the data file outside the subvolume's nodes.
    write( "step_connect.dat", std::string( 4 * 8, '\x09' ) );
    // The overwritten file keeps its size of 2 cells with 4 indices of 4 bytes, so only the
    // contents are wrong. Each index becomes 0x09090909 in either byte order, far beyond the 5
    // nodes.
    auto outside = import( base, 2, 0, 0 );
    expectFailed( *outside, "Invalid unstructured volume: connection index" );

    // A subvolume without nodes or cells is sound.
    SubvolumeSet with_empty;
    // Subvolume 1 is the empty one. Having no cells, it never evaluates the connection formula
    // with a node count of 0.
    with_empty.nodes = { 5, 0 };
    with_empty.cells = { 2, 0 };
    auto empty = import( writeStepAggregate( with_empty, "empty" ), 2, 0, 1 );
    EXPECT_TRUE( empty->succeeded() ) << err;
    EXPECT_EQ( 0u, empty->numberOfNodes() );
    // The cell type tells this success from a failed import, which has no nodes either but an
    // unknown type.
    EXPECT_EQ( VolumeObjectBase::Tetrahedra, empty->cellType() );
}

// AVS UCD files of an independent writer: element types and vector values component-major.
TEST_F( UnstructuredVolumeImporterTest, AvsUcdFilesOfAnIndependentWriter )
{
    const std::string dir = std::string( GLIM_TEST_DATA_DIR ) + "/avsucd/";
    auto tet = import( dir + "meshio_tet.inp" );
    ASSERT_TRUE( tet->succeeded() ) << err;
    EXPECT_EQ( VolumeObjectBase::Tetrahedra, tet->cellType() );
    EXPECT_EQ( 6u, tet->numberOfNodes() );
    EXPECT_EQ( 3u, tet->numberOfCells() );
    EXPECT_EQ( 1u, tet->veclen() );
    EXPECT_EQ( -4.0, tet->minValue() );
    EXPECT_EQ( 1000.0, tet->maxValue() );

    auto hex = import( dir + "meshio_hex.inp" );
    ASSERT_TRUE( hex->succeeded() ) << err;
    EXPECT_EQ( VolumeObjectBase::Hexahedra, hex->cellType() );
    ASSERT_EQ( 3u, hex->veclen() );
    const uint64_t n = hex->numberOfNodes();
    ASSERT_EQ( 12u, n );
    ASSERT_TRUE( hex->values().isTypeOf<float>() );
    // Checked before the loop, which reads up to index 3 * n - 1.
    ASSERT_EQ( 3 * n, hex->values().size() );
    const float* v = hex->values().dataAs<float>();
    for ( uint64_t node = 0; node < n; ++node )
    {
        // All nodes of one component come before the next component. With n = 12, node 3 has 3.5
        // at index 3, -6 at index 15 and 103 at index 27.
        EXPECT_EQ( node + 0.5f, v[node] );
        EXPECT_EQ( -2.0f * node, v[n + node] );
        EXPECT_EQ( 100.0f + node, v[2 * n + node] );
    }
}

TEST_F( UnstructuredVolumeImporterTest, AvsUcdElementTypes )
{
    // The last two codes have no matching cell type here and must give UnknownCellType together
    // with a report.
    const struct
    {
        int type;
        VolumeObjectBase::CellType cell;
    } cases[] = {
        { 5, VolumeObjectBase::Tetrahedra },        { 6, VolumeObjectBase::QuadraticTetrahedra },
        { 9, VolumeObjectBase::Hexahedra },         { 10, VolumeObjectBase::QuadraticHexahedra },
        { 8, VolumeObjectBase::UnknownCellType },   { 0, VolumeObjectBase::UnknownCellType },
    };
    for ( const auto& c : cases )
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.cell, UnstructuredVolumeImporter::ElementTypeToCellType( c.type ) ) << c.type;
        const std::string report = testing::internal::GetCapturedStderr();
        // Compares two truth values, so a missing report for an unknown code fails and so does a
        // needless report for a known one.
        EXPECT_EQ( c.cell == VolumeObjectBase::UnknownCellType, report.find( "Unknown element type." ) != std::string::npos );
    }
    // A complete file with six nodes, one cell and one value per node, so that the prism cell is
    // the only reason for the import to fail.
    const std::string prism = "6 1 1 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n5 1 0 1\n6 0 1 1\n"
                              "1 1 prism 1 2 3 4 5 6\n1 1\nv, x\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n";
    auto i = import( write( "p.inp", prism ) );
    expectFailed( *i, "Unknown element type." );
}

// Only the final extension goes: prefixes with dots keep them; names with one dot are as before.
TEST( SubvolumeFileNamesTest, BasePathDropsOnlyTheFinalExtension )
{
    // A bare file name gains "./", so the result always has a directory part in these cases, and a
    // name without an extension comes back unchanged.
    const struct
    {
        const char* gvi;
        const char* base;
    } cases[] = {
        { "/data/set.gvi", "/data/set" },           { "/data/run.v2.gvi", "/data/run.v2" },
        { "set.gvi", "./set" },                     { "rel/dir/a.b.c.gvi", "rel/dir/a.b.c" },
        { "/set.gvi", "/set" },                     { "/data/noextension", "/data/noextension" },
    };
    for ( const auto& c : cases ) EXPECT_EQ( c.base, glim::SubvolumeFileNames::BasePath( c.gvi ) ) << c.gvi;
    // The subvolume is passed counting from 0 and written counting from 1, so 1 of 5 becomes
    // 0000002 and 0000005.
    EXPECT_EQ( "/data/run.v2_00003_0000002_0000005.qivml",
               glim::SubvolumeFileNames::SplitFileName( "/data/run.v2.gvi", 3, 1, 5 ) );
    // The five digits of the step are a minimum width: 123456 is written in full.
    EXPECT_EQ( "./set_123456_0000001_0000001.qivml", glim::SubvolumeFileNames::SplitFileName( "set.gvi", 123456, 0, 1 ) );
}

// A data set whose prefix holds a dot, found through its information file's path.
TEST_F( UnstructuredVolumeImporterTest, DottedPrefixesFindTheirFiles )
{
    // Cutting the path at the first dot would leave "run" and miss the files written as
    // "run.v2_connect.dat" and so on.
    SubvolumeSet set;
    set.nodes = { 5, 6 };
    set.cells = { 2, 1 };
    writeStepAggregate( set, "run.v2" );
    auto two = import( glim::SubvolumeFileNames::BasePath( path( "run.v2.gvi" ) ), 2, 0, 1 );
    EXPECT_TRUE( two->succeeded() ) << err;
    write( "split.v2_00000_0000001_0000001.qivml", SplitDocument().text() );
    // Step 0, subvolume 0 of 1 must produce exactly the name written by hand above.
    auto split = import( glim::SubvolumeFileNames::SplitFileName( path( "split.v2.gvi" ), 0, 0, 1 ) );
    EXPECT_TRUE( split->succeeded() ) << err;
}

} // end of namespace
