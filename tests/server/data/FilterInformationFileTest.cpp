/*
 * Checks how a GVI information file is read into FilterInformationFile, and what a new object
 * answers to the calls about filters, steps and assignment. The tests build the bytes with
 * GviContent, write them into the fixture's directory and compare the getters after read, which
 * returns 0 on success and -1 on failure. Reading works as a whole or not at all: after a failed
 * read the object still shows the earlier file, path included. The operations test at the end
 * needs no directory.
 */
#include "DataTestDirectory.h"

#include "server/data/FilterInformationFile.h"

#include <climits>
#include <functional>

namespace
{

class FilterInformationFileTest : public DataTestDirectory
{
};

// Compares without a tolerance: the coordinates pass through the file as bytes, so the same floats
// must come back.
void ExpectPoint( const FilterInformationFile::Point& p, float x, float y, float z )
{
    EXPECT_EQ( x, p.x() );
    EXPECT_EQ( y, p.y() );
    EXPECT_EQ( z, p.z() );
}

} // end of namespace

TEST_F( FilterInformationFileTest, ReadsEveryFieldOfTwoSubvolumesOverTwoSteps )
{
    GviContent g;
    g.nodes = 1234;
    g.elements = 567;
    g.elementType = 7;
    g.fileType = 1;
    g.dataFiles = 3;
    g.components = 1;
    g.startStep = 3;
    g.endStep = 4;
    g.subvolumes = 2;
    const float box[6] = { -1, -2, -3, 4, 5, 6 };
    std::copy( box, box + 6, g.box );
    // The per-subvolume counts are not kept: odd values must change nothing.
    g.subvolumeNodes = { -99, 1 << 30 };
    g.subvolumeElements = { 5, -5 };
    g.subvolumeBoxes = { { -1, -2, -3, 0, 0, 0 }, { 0, 0, 0, 4, 5, 6 } };
    g.ranges = { { 0.5f, 2.0f }, { -3.0f, 1.0f } };
    const std::string bytes = g.bytes();
    // 60 bytes of header, 2 * 32 for the subvolumes (node count, element count, six floats) and 2
    // steps * 1 component * 8 for the value pairs: 60 + 64 + 16 = 140. A change of layout shows
    // here before a getter is compared.
    ASSERT_EQ( 140u, bytes.size() );

    FilterInformationFile file;
    const std::string p = write( "run.gvi", bytes );
    ASSERT_EQ( 0, file.read( p ) );
    EXPECT_EQ( 1234, file.nodeCount() );
    EXPECT_EQ( 567, file.elementCount() );
    EXPECT_EQ( 7, file.elementType() );
    EXPECT_EQ( 1, file.fileType() );
    EXPECT_EQ( 3, file.dataFileCount() );
    EXPECT_EQ( 1, file.componentCount() );
    EXPECT_EQ( 3, file.startStep() );
    EXPECT_EQ( 4, file.endStep() );
    // Both ends count: 4 - 3 + 1 = 2.
    EXPECT_EQ( 2, file.stepCount() );
    EXPECT_EQ( 2, file.subvolumeCount() );
    for ( int k = 0; k < 3; k++ )
    {
        EXPECT_EQ( box[k], file.minCoord()[k] );
        EXPECT_EQ( box[3 + k], file.maxCoord()[k] );
    }
    ASSERT_EQ( 2u, file.subvolumeMinCoords().size() );
    ASSERT_EQ( 2u, file.subvolumeMaxCoords().size() );
    ExpectPoint( file.subvolumeMinCoords()[0], -1, -2, -3 );
    ExpectPoint( file.subvolumeMaxCoords()[0], 0, 0, 0 );
    ExpectPoint( file.subvolumeMinCoords()[1], 0, 0, 0 );
    ExpectPoint( file.subvolumeMaxCoords()[1], 4, 5, 6 );
    ASSERT_EQ( 2u, file.valueRanges().size() );
    EXPECT_EQ( FilterInformationFile::Range( 0.5f, 2.0f ), file.valueRange( 0, 0 ) );
    EXPECT_EQ( FilterInformationFile::Range( -3.0f, 1.0f ), file.valueRange( 1, 0 ) );
    // The value range covers the second step too.
    EXPECT_EQ( -3.0f, file.minValue() );
    EXPECT_EQ( 2.0f, file.maxValue() );
    EXPECT_EQ( p, file.path() );
}

TEST_F( FilterInformationFileTest, ValueRangeFoldsEveryStepAndComponent )
{
    GviContent g = GviContent::Make( 1, 3, 0, 2 );
    // Step by step, component by component; extremes placed in a later step and component.
    g.ranges = { { 1, 2 }, { 0, 3 }, { 1, 2 },    // step 0
                 { 1, 2 }, { 1, 2 }, { -7, 2 },   // step 1
                 { 1, 9 }, { 1, 2 }, { 1, 2 } };  // step 2
    FilterInformationFile file;
    ASSERT_EQ( 0, file.read( write( "fold.gvi", g.bytes() ) ) );
    EXPECT_EQ( -7.0f, file.minValue() );
    EXPECT_EQ( 9.0f, file.maxValue() );
    // Pairs are indexed step * components + component: (1, 2) is pair 1 * 3 + 2 = 5 and (2, 0) is
    // pair 6. With the two indices swapped, (1, 2) would give pair 7, which is { 1, 2 }.
    EXPECT_EQ( FilterInformationFile::Range( -7, 2 ), file.valueRange( 1, 2 ) );
    EXPECT_EQ( FilterInformationFile::Range( 1, 9 ), file.valueRange( 2, 0 ) );
}

TEST_F( FilterInformationFileTest, FileWithoutComponentsHasValueRangeZero )
{
    // No pair to start from: the range is (0, 0) and nothing is sized by the step count.
    GviContent g = GviContent::Make( 2, 0, 0, INT_MAX - 1 );
    // Steps 0 to INT_MAX - 1 give the largest count an int32 holds. With 0 components no pair
    // bytes are needed, so the length check must let this small file pass.
    FilterInformationFile file;
    ASSERT_EQ( 0, file.read( write( "none.gvi", g.bytes() ) ) );
    EXPECT_EQ( INT_MAX, file.stepCount() );
    EXPECT_EQ( 0, file.componentCount() );
    EXPECT_TRUE( file.valueRanges().empty() );
    EXPECT_EQ( 0.0f, file.minValue() );
    EXPECT_EQ( 0.0f, file.maxValue() );
}

TEST_F( FilterInformationFileTest, TrailingBytesAreAccepted )
{
    const GviContent g = GviContent::Make( 2, 2, 1, 3 );
    FilterInformationFile file;
    // 3 steps * 2 components = 6 pairs are read and the 11 bytes after them ignored: the length
    // check is a lower bound, not an equality.
    ASSERT_EQ( 0, file.read( write( "long.gvi", g.bytes() + std::string( 11, '\x7f' ) ) ) );
    EXPECT_EQ( 6u, file.valueRanges().size() );
}

TEST_F( FilterInformationFileTest, BadFilesFailAndLeaveTheFieldsAlone )
{
    struct Case
    {
        const char* what;
        std::function<std::string()> bytes;
    };
    const GviContent good = GviContent::Make( 2, 2, 0, 1 );
    // The inner closure holds its own copies of good and change, because it runs later from the
    // case table, when this call has returned and its parameter is gone.
    auto with = [good]( std::function<void( GviContent& )> change ) {
        return [good, change]() {
            GviContent g = good;
            change( g );
            return g.bytes();
        };
    };
    // The good content takes 60 + 2 * 32 + 2 steps * 2 components * 8 = 156 bytes. Cases that
    // raise a count leave the arrays alone: with endStep 2 the pairs need 48 bytes where 32 are
    // present. In the last case INT_MAX components * INT_MAX steps * 8 bytes is about 2^65, which
    // wraps in 64 bits, so the counts must be bounded before they are multiplied.
    const Case cases[] = {
        { "empty file", [] { return std::string(); } },
        { "half a header", [good] { return good.bytes().substr( 0, 30 ); } },
        { "header only", [good] { return good.bytes().substr( 0, 60 ); } },
        { "one byte short", [good] { std::string b = good.bytes(); b.pop_back(); return b; } },
        { "negative nodes", with( []( GviContent& g ) { g.nodes = -1; } ) },
        { "negative elements", with( []( GviContent& g ) { g.elements = -1; } ) },
        { "negative data files", with( []( GviContent& g ) { g.dataFiles = -1; } ) },
        { "negative components", with( []( GviContent& g ) { g.components = -2; } ) },
        { "negative subvolumes", with( []( GviContent& g ) { g.subvolumes = -2; } ) },
        { "end before start", with( []( GviContent& g ) { g.startStep = 2; g.endStep = 1; } ) },
        { "step count beyond int32", with( []( GviContent& g ) { g.startStep = INT_MIN; g.endStep = INT_MAX; } ) },
        { "more subvolumes than bytes", with( []( GviContent& g ) { g.subvolumes = 3; } ) },
        { "huge subvolume count", with( []( GviContent& g ) { g.subvolumes = INT_MAX; } ) },
        { "more components than bytes", with( []( GviContent& g ) { g.components = 3; } ) },
        { "more steps than bytes", with( []( GviContent& g ) { g.endStep = 2; } ) },
        { "huge component and step counts",
          with( []( GviContent& g ) { g.components = INT_MAX; g.startStep = 0; g.endStep = INT_MAX - 1; } ) },
    };

    // Start step 5 and a single subvolume differ from the bad contents, so a read that stored
    // fields before checking the whole file would show.
    const GviContent known = GviContent::Make( 1, 1, 5, 5, 42 );
    const std::string knownPath = write( "known.gvi", known.bytes() );
    for ( const Case& c : cases )
    {
        FilterInformationFile file;
        ASSERT_EQ( 0, file.read( knownPath ) );
        EXPECT_EQ( -1, file.read( write( "bad.gvi", c.bytes() ) ) ) << c.what;
        EXPECT_EQ( knownPath, file.path() ) << c.what;
        EXPECT_EQ( 5, file.startStep() ) << c.what;
        EXPECT_EQ( 1, file.subvolumeCount() ) << c.what;
        EXPECT_EQ( 1u, file.valueRanges().size() ) << c.what;
        EXPECT_EQ( 42.0f, file.subvolumeMinCoords().at( 0 ).x() ) << c.what;
    }

    FilterInformationFile missing;
    EXPECT_EQ( -1, missing.read( path( "absent.gvi" ) ) );
    EXPECT_EQ( "", missing.path() );
    // A directory exists but cannot be read as a file, so it fails like a missing name.
    EXPECT_EQ( -1, missing.read( m_dir.string() ) );
}

TEST( FilterInformationFileOperationsTest, PlainFileIsAssignedByModuloAndHasNoFilter )
{
    FilterInformationFile file;
    // 7 % 3 is 1, so index 1 of 3 has subvolume 7 and index 0 does not; 7 % 1 is 0. A count of 0
    // must be caught before the modulo, which is undefined for a zero divisor.
    EXPECT_TRUE( file.isSubvolumeAssigned( 7, 1, 3 ) );
    EXPECT_FALSE( file.isSubvolumeAssigned( 7, 0, 3 ) );
    EXPECT_TRUE( file.isSubvolumeAssigned( 7, 0, 1 ) );
    EXPECT_FALSE( file.isSubvolumeAssigned( 7, 0, 0 ) );
    EXPECT_TRUE( file.hasFilterInfo( 12 ) );
    EXPECT_FALSE( file.hasFilter() );
    // Succeeds although no file was read and there is no step 3: a plain file has nothing to load.
    EXPECT_EQ( 0, file.loadStep( 3 ) );
    EXPECT_EQ( -1, file.filterParameterValue() );
    // A new file: every number 0, nothing held.
    EXPECT_EQ( 0, file.stepCount() );
    EXPECT_EQ( 0, file.subvolumeCount() );
    EXPECT_TRUE( file.subvolumeMinCoords().empty() );
    EXPECT_TRUE( file.valueRanges().empty() );
    EXPECT_EQ( "", file.path() );
}
