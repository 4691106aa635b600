/*
 * Checks how FilterInformationList gathers one GVI file, or the files named by a GVL list, into
 * merged totals. load returns the number of files taken, 0 for a readable list without a usable
 * line, and -1 for a path that gives no data, after which the earlier content is gone too. Files
 * keep the order of the lines, and that order sets the global subvolume numbers, the corner arrays
 * and the mapping back to a file. Further tests cover step clamping, the data root, and how steps
 * and destruction pass from the list to its files.
 */
#include "DataTestDirectory.h"

#include "server/data/FilterInformationList.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>

namespace
{

class FilterInformationListTest : public DataTestDirectory
{
protected:
    // Three files of 3, 5 and 2 subvolumes, 1, 3 and 2 components, steps 0-10, 5-20 and 2-3.
    void putThree()
    {
        GviContent a = GviContent::Make( 3, 1, 0, 10, 0 );
        a.nodes = 30;
        a.elements = 3;
        // box holds three minima, then three maxima. The changed sides are the x minimum of a, the
        // y maximum of b and the z minimum of c, so the merged box must take sides from three
        // different files.
        a.box[0] = -5;
        GviContent b = GviContent::Make( 5, 3, 5, 20, 100 );
        b.nodes = 50;
        b.elements = 5;
        b.box[4] = 9;
        GviContent c = GviContent::Make( 2, 2, 2, 3, -50 );
        c.nodes = 20;
        c.elements = 2;
        c.box[2] = -8;
        write( "a.gvi", a.bytes() );
        write( "sub/b.gvi", b.bytes() );
        write( "c.gvi", c.bytes() );
    }

    std::string list( const std::string& body, const std::string& name = "set.gvl" )
    {
        // The header line ends in LF alone, even where body uses CR LF.
        return write( name, "#GLIM GVI FILES\n" + body );
    }
};

} // end of namespace

TEST_F( FilterInformationListTest, SingleFileCopiesItsTotals )
{
    GviContent g = GviContent::Make( 2, 2, 4, 6, 3 );
    g.nodes = 77;
    g.elements = 11;
    FilterInformationList l;
    ASSERT_EQ( 1, l.load( write( "one.gvi", g.bytes() ) ) );
    ASSERT_EQ( 1u, l.files().size() );
    EXPECT_EQ( 77, l.nodeCount() );
    EXPECT_EQ( 11, l.elementCount() );
    EXPECT_EQ( 4, l.startStep() );
    EXPECT_EQ( 6, l.endStep() );
    EXPECT_EQ( 3, l.stepCount() );
    EXPECT_EQ( 2, l.subvolumeCount() );
    EXPECT_EQ( 2, l.componentCount() );
    ASSERT_EQ( 2u, l.subvolumeMinCoords().size() );
    // Make puts subvolume k at seed + k on x, one unit wide: 3 + 1 = 4, up to 5.
    EXPECT_EQ( 4.0f, l.subvolumeMinCoords()[1].x() );
    EXPECT_EQ( 5.0f, l.subvolumeMaxCoords()[1].x() );
    EXPECT_EQ( l.files()[0]->minValue(), l.minValue() );
    EXPECT_EQ( l.files()[0]->maxValue(), l.maxValue() );
    // Component ranges of the first step only: Make gives (seed + 10k - t, seed + 10k + t + 1).
    const std::vector<FilterInformationList::Range> first = { { 3 - 4, 3 + 5 }, { 13 - 4, 13 + 5 } };
    EXPECT_EQ( first, l.componentRanges() );
}

TEST_F( FilterInformationListTest, PathsThatNameNoDataFail )
{
    putThree();
    // Five bytes are less than the 60-byte header. Of the lists that follow, the first has a blank
    // after the header text, the second has no header line and the third carries the header of a
    // filter list.
    write( "bad.gvi", "short" );
    write( "wrong.gvl", "#GLIM GVI FILES \na.gvi\n" );
    write( "empty.gvl", "" );
    write( "other.gvl", "#GLIM FILTER FILES\na.gvi\n" );
    std::filesystem::create_directories( path( "dir.gvi" ) );
    // Relative names resolve from here, so abc is found and holds valid list text; its name makes
    // it fail, not its content.
    ASSERT_EQ( 0, ::chdir( m_dir.c_str() ) );
    write( "abc", "#GLIM GVI FILES\na.gvi\n" );

    const std::string failing[] = { "abc", "", "absent.gvi", "absent.gvl", path( "dir.gvi" ), path( "bad.gvi" ),
                                    path( "wrong.gvl" ), path( "empty.gvl" ), path( "other.gvl" ) };
    for ( const std::string& p : failing )
    {
        FilterInformationList l;
        // Loaded successfully first, so that the empty getters below prove that the failed load
        // cleared the old state.
        ASSERT_EQ( 1, l.load( path( "a.gvi" ) ) );
        EXPECT_EQ( -1, l.load( p ) ) << p;
        EXPECT_TRUE( l.files().empty() ) << p;
        EXPECT_EQ( 0, l.subvolumeCount() ) << p;
        EXPECT_TRUE( l.subvolumeMinCoords().empty() ) << p;
        EXPECT_TRUE( l.componentRanges().empty() ) << p;
    }
}

TEST_F( FilterInformationListTest, ListMergesThreeFilesInOrder )
{
    putThree();
    // CR LF line ends, an absolute line, a line relative to the list's folder, unusable lines.
    const std::string listPath =
        list( path( "a.gvi" ) + "\r\nsub/b.gvi\r\n\r\nxyz\r\nc.gvl\r\nmissing.gvi\r\nsub\r\nc.gvi" );
    FilterInformationList l;
    // Three of eight lines load. The blank line, xyz, the .gvl name, the missing file and the
    // directory are passed over without failing the load, and the last line counts although it has
    // no line end.
    ASSERT_EQ( 3, l.load( listPath ) );
    ASSERT_EQ( 3u, l.files().size() );
    EXPECT_EQ( path( "a.gvi" ), l.files()[0]->path() );
    EXPECT_EQ( 5, l.files()[1]->subvolumeCount() );
    // Counts add up: 30 + 50 + 20 nodes, 3 + 5 + 2 elements. The steps span the smallest start to
    // the largest end, and the component count is the largest of 1, 3 and 2.
    EXPECT_EQ( 100, l.nodeCount() );
    EXPECT_EQ( 10, l.elementCount() );
    EXPECT_EQ( 10, l.subvolumeCount() );
    EXPECT_EQ( 0, l.startStep() );
    EXPECT_EQ( 20, l.endStep() );
    EXPECT_EQ( 21, l.stepCount() );
    EXPECT_EQ( 3, l.componentCount() );
    EXPECT_EQ( -5.0f, l.minCoord()[0] );
    EXPECT_EQ( -8.0f, l.minCoord()[2] );
    EXPECT_EQ( 9.0f, l.maxCoord()[1] );
    // Corners appended file by file: element g belongs to global subvolume g.
    ASSERT_EQ( 10u, l.subvolumeMinCoords().size() );
    const float firstX[10] = { 0, 1, 2, 100, 101, 102, 103, 104, -50, -49 };
    for ( int g = 0; g < 10; g++ )
    {
        EXPECT_EQ( firstX[g], l.subvolumeMinCoords()[g].x() ) << g;
        EXPECT_EQ( firstX[g] + 1, l.subvolumeMaxCoords()[g].x() ) << g;
    }
    // minValue and maxValue cover every step: b's step 20 gives (100 - 20) and (100 + 20 + 21).
    EXPECT_EQ( -50.0f - 3, l.minValue() );
    EXPECT_EQ( 100.0f + 20 + 20 + 1, l.maxValue() );
    // Component ranges cover the first step of each file only (a: t=0, b: t=5, c: t=2).
    const std::vector<FilterInformationList::Range> ranges = {
        { -50 - 2, 100 + 5 + 1 },  // component 0: c's minimum, b's maximum
        { -40 - 2, 110 + 5 + 1 },  // component 1
        { 120 - 5, 120 + 5 + 1 },  // component 2: b only
    };
    EXPECT_EQ( ranges, l.componentRanges() );
}

TEST_F( FilterInformationListTest, LinesResolveFromTheWorkingDirectoryFirst )
{
    // "part.gvi" exists beside the list and in the working directory: the working directory wins.
    GviContent here = GviContent::Make( 4, 1, 0, 0 );
    GviContent beside = GviContent::Make( 2, 1, 0, 0 );
    write( "cwd/part.gvi", here.bytes() );
    write( "lists/part.gvi", beside.bytes() );
    write( "lists/only.gvi", beside.bytes() );
    const std::string listPath = write( "lists/set.gvl", "#GLIM GVI FILES\npart.gvi\nonly.gvi\n" );
    ASSERT_EQ( 0, ::chdir( path( "cwd" ).c_str() ) );
    FilterInformationList l;
    ASSERT_EQ( 2, l.load( listPath ) );
    // The stored path is the one that was opened: the line as written for the first file, the
    // list's folder plus the line for the second, which the working directory does not have.
    EXPECT_EQ( "part.gvi", l.files()[0]->path() );
    EXPECT_EQ( 4, l.files()[0]->subvolumeCount() );
    EXPECT_EQ( path( "lists" ) + "/only.gvi", l.files()[1]->path() );
    EXPECT_EQ( 6, l.subvolumeCount() );
}

TEST_F( FilterInformationListTest, UnusableLinesAreSkipped )
{
    putThree();
    // The whole file would take 60 + 3 * 32 + 8 = 164 bytes. 80 bytes hold a full header but not
    // the subvolumes, so the fault lies behind a header that reads well.
    write( "corrupt.gvi", GviContent::Make( 3, 1, 0, 0 ).bytes().substr( 0, 80 ) );
    // Writing a file below it makes dir.gvi a directory with a usable ending.
    write( "dir.gvi/x", "" );
    FilterInformationList none;
    EXPECT_EQ( 0, none.load( list( "corrupt.gvi\ndir.gvi\nnot-a.gvi.txt\ngvi\n", "none.gvl" ) ) );
    EXPECT_TRUE( none.files().empty() );
    EXPECT_EQ( 0, none.subvolumeCount() );
    EXPECT_TRUE( none.componentRanges().empty() );

    FilterInformationList some;
    EXPECT_EQ( 2, some.load( list( "corrupt.gvi\nc.gvi\nsub/b.gvi\n", "some.gvl" ) ) );
    EXPECT_EQ( 7, some.subvolumeCount() );
    // The header of corrupt.gvi says start step 0, so 2 shows that nothing of it reached the
    // totals.
    EXPECT_EQ( 2, some.startStep() );
}

TEST_F( FilterInformationListTest, SubvolumesMapToFileAndLocalIndex )
{
    putThree();
    FilterInformationList two;
    ASSERT_EQ( 2, two.load( list( "a.gvi\nsub/b.gvi\n", "two.gvl" ) ) );
    FilterInformationList three;
    ASSERT_EQ( 3, three.load( list( "a.gvi\nsub/b.gvi\nc.gvi\n", "three.gvl" ) ) );

    struct Case
    {
        const FilterInformationList* list;
        int32_t global;
        int file;
        int32_t local;
    };
    const Case cases[] = {
        { &two, 0, 0, 0 },   { &two, 2, 0, 2 },   { &two, 3, 1, 0 },   { &two, 4, 1, 1 },
        { &two, 7, 1, 4 },   { &two, 8, -1, -9 }, { &two, -1, -1, -9 }, { &three, 7, 1, 4 },
        { &three, 8, 2, 0 }, { &three, 9, 2, 1 }, { &three, 10, -1, -9 }, { &three, INT_MAX, -1, -9 },
    };
    // Global numbers run through the files in load order: a has 0 to 2, b 3 to 7, c 8 and 9. So 7
    // is 7 - 3 = 4 in file 1, while 8 is past the end of two but the first subvolume of c in
    // three. Without a match the result is -1 and local keeps the caller's value, here -9.
    for ( const Case& c : cases )
    {
        int32_t local = -9;
        EXPECT_EQ( c.file, c.list->subvolumeToFile( c.global, local ) ) << c.global;
        EXPECT_EQ( c.local, local ) << c.global;
    }
    int32_t local = -9;
    EXPECT_EQ( -1, FilterInformationList().subvolumeToFile( 0, local ) );
}

TEST_F( FilterInformationListTest, ClampStepsNarrowsTheRange )
{
    putThree();
    struct Case
    {
        int32_t start, end;
        int32_t wantStart, wantEnd, wantCount;
    };
    // Steps 0-20 from a and b.
    const Case cases[] = {
        { INT_MIN, 7, 0, 7, 8 },      { 5, 3, 0, 20, 21 },        { 2, INT_MAX, 2, 20, 19 },
        { INT_MIN, INT_MAX, 0, 20, 21 }, { -5, 30, 0, 20, 21 },   { 4, 4, 4, 4, 1 },
        { 25, 30, 25, 20, -4 },       { INT_MIN, -3, 0, -3, -2 },
    };
    for ( const Case& c : cases )
    {
        // Loaded anew for each case, because clampSteps changes the list's own steps and the next
        // case needs 0 to 20 again.
        FilterInformationList l;
        ASSERT_EQ( 2, l.load( list( "a.gvi\nsub/b.gvi\n" ) ) );
        // The start becomes the larger of 0 and c.start, the end the smaller of 20 and c.end; a
        // request with its start above its end, such as 5 to 3, is ignored. A range that misses
        // the data is not refused: 25 to 30 gives 25 to 20 and a count of 20 - 25 + 1 = -4, so
        // users of stepCount can meet values below 1.
        l.clampSteps( c.start, c.end );
        EXPECT_EQ( c.wantStart, l.startStep() ) << c.start << " " << c.end;
        EXPECT_EQ( c.wantEnd, l.endStep() ) << c.start << " " << c.end;
        EXPECT_EQ( c.wantCount, l.stepCount() ) << c.start << " " << c.end;
    }
    FilterInformationList empty;
    // Without files there is nothing to narrow, and the steps stay 0 instead of becoming 3 to 5.
    empty.clampSteps( 3, 5 );
    EXPECT_EQ( 0, empty.startStep() );
    EXPECT_EQ( 0, empty.stepCount() );
}

TEST_F( FilterInformationListTest, DataRootConfinesTheListAndItsLines )
{
    putThree();
    write( "outside/x.gvi", GviContent::Make( 6, 1, 0, 0 ).bytes() );
    // The link lies in sub but leads out of it, so a check of the path's text alone would let it
    // pass.
    std::filesystem::create_symlink( path( "outside/x.gvi" ), path( "sub/link.gvi" ) );
    const std::string outsideList = write( "outside/set.gvl", "#GLIM GVI FILES\n" + path( "a.gvi" ) + "\n" );
    const std::string inside = write( "sub/set.gvl", "#GLIM GVI FILES\nb.gvi\nlink.gvi\n" + path( "a.gvi" ) + "\n" );

    DataRootSetting root( path( "sub" ) );
    FilterInformationList l;
    // b.gvi is the one line taken, with 5 subvolumes: link.gvi leads to outside/x.gvi, and a.gvi
    // lies above sub. A line outside the root is skipped, while such a path given to load directly
    // returns -1.
    ASSERT_EQ( 1, l.load( inside ) );
    EXPECT_EQ( 5, l.subvolumeCount() );
    EXPECT_EQ( -1, l.load( outsideList ) );
    EXPECT_EQ( -1, l.load( path( "a.gvi" ) ) );
    EXPECT_EQ( 1, l.load( path( "sub/b.gvi" ) ) );
}

// The file system sees a path only up to its first zero byte: such a path names nothing, with or
// without a data root, and a list line cannot smuggle one in either.
TEST_F( FilterInformationListTest, PathWithAZeroByteNamesNothing )
{
    putThree();
    // The zero byte is added as a std::string because a literal would end at it. Seen as a C
    // string, cut is just the existing a.gvi, so passing it on unchecked would load that file.
    const std::string cut = path( "a.gvi" ) + std::string( 1, '\0' ) + "/../../c.gvi";
    FilterInformationList l;
    EXPECT_EQ( -1, l.load( cut ) );
    // 0 and not -1: the list itself is readable, and its one line is dropped.
    EXPECT_EQ( 0, l.load( list( "a.gvi" + std::string( 1, '\0' ) + "x.gvi\n" ) ) );
    DataRootSetting root( m_dir.string() );
    EXPECT_EQ( -1, l.load( cut ) );
    EXPECT_EQ( 1, l.load( path( "a.gvi" ) ) );
}

namespace
{

// Counts what the list asks of its files, and reports its destruction.
class CountingFile : public FilterInformationFile
{
public:
    // Fills the base class fields directly instead of reading a file. File 0 gets steps 0 to 1 and
    // file 1 steps 1 to 2, which merge to 0 to 2.
    CountingFile( std::vector<std::string>& log, int id, int32_t subvolumes ): m_log( log ), m_id( id )
    {
        m_subvolumeCount = subvolumes;
        m_startStep = id;
        m_endStep = id + 1;
        m_stepCount = 2;
    }
    ~CountingFile() override { m_log.push_back( "gone " + std::to_string( m_id ) ); }
    int loadStep( int step ) override
    {
        m_log.push_back( "load " + std::to_string( m_id ) + " " + std::to_string( step ) );
        return 0;
    }
    void releaseStep() override { m_log.push_back( "release " + std::to_string( m_id ) ); }

private:
    std::vector<std::string>& m_log;
    int m_id;
};

// A list that fills its files its own way, as the filter-backed list does.
class OwnList : public FilterInformationList
{
public:
    explicit OwnList( std::vector<std::string>& log )
    {
        m_files.emplace_back( new CountingFile( log, 0, 2 ) );
        m_files.emplace_back( new CountingFile( log, 1, 3 ) );
        // Must come after both files are in place, since the totals are computed from what m_files
        // holds at this moment.
        this->mergeTotals();
    }
};

} // end of namespace

TEST( FilterInformationListStepsTest, StepsGoToEveryFileAndFilesDieWithTheList )
{
    // Declared outside the block, because the files still write to it when l is destroyed.
    std::vector<std::string> log;
    {
        OwnList l( log );
        EXPECT_EQ( 5, l.subvolumeCount() );
        EXPECT_EQ( 0, l.startStep() );
        EXPECT_EQ( 2, l.endStep() );
        // Files without components contribute no component range.
        EXPECT_EQ( 0, l.componentCount() );
        // The result matches the number of files, although each CountingFile returns 0. Step 7
        // lies outside 0 to 2 and is still passed on, so the files have to deal with steps they do
        // not hold.
        EXPECT_EQ( 2, l.loadStep( 7 ) );
        l.releaseStep();
    }
    ASSERT_EQ( 6u, log.size() );
    // The order in which a vector destroys its elements is not specified, so the last two entries
    // are sorted; the first four must already be in file order. The size check above keeps begin()
    // + 4 inside the log.
    std::sort( log.begin() + 4, log.end() );
    const std::vector<std::string> want = { "load 0 7", "load 1 7", "release 0", "release 1", "gone 0", "gone 1" };
    EXPECT_EQ( want, log );
}

TEST( FilterInformationListRangesTest, MergeWidensOnlyByTheFirstStep )
{
    // An inverted pair is the neutral start of a minimum and maximum fold: the first value v lies
    // between the two limits, so both ends become v. Pairs that come back unchanged show that
    // nothing was folded in.
    FilterInformationList::Range start( FLT_MAX, -FLT_MAX );
    std::vector<FilterInformationList::Range> ranges = { start, start };
    FilterInformationFile noSteps;
    noSteps.setComponentCount( 2 );
    // Claims components but holds no pairs: nothing is read.
    FilterInformationList::mergeComponentRanges( noSteps, ranges );
    EXPECT_EQ( start, ranges[0] );
    EXPECT_EQ( start, ranges[1] );
}
