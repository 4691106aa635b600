/*
 * Checks two readers of subvolume data against files written for each test: one layout keeps
 * geometry and the values of all steps together in numbered data files, the other splits
 * connections, coordinates and each step's values into files of their own. A SubvolumeSet is both
 * the source of the written files and the expectation, so the usual path is to write a set,
 * construct a reader for one step and subvolume, check succeeded() and compare through
 * ExpectSubvolume. The readers do their work in the constructor, which is why the failure tests
 * capture standard error around the construction. Other tests cover file names, element types,
 * offsets past 4 GiB, damaged input and the data root.
 */
#include "SubvolumeFixture.h"

#include "server/data/AggregateTypeSubvolume.h"
#include "server/data/StepAggregateTypeSubvolume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace
{

using qiv::AggregateTypeSubvolume;
using qiv::StepAggregateTypeSubvolume;

// Five subvolumes of different sizes, two components, steps 3 to 5.
SubvolumeSet FiveSubvolumes()
{
    SubvolumeSet set;
    set.components = 2;
    // Starting at 3 rather than 0 separates the step number from the position of its value block:
    // step 3 is block 0 and step 5 is block 2.
    set.startStep = 3;
    set.endStep = 5;
    // Node and cell counts vary together but not in proportion, so an offset built from the wrong
    // count lands on the wrong bytes. Tests below rely on there being exactly five entries, and on
    // 3 and 4 being valid subvolumes.
    set.nodes = { 5, 6, 4, 7, 5 };
    set.cells = { 2, 3, 1, 4, 2 };
    return set;
}

class AggregateSubvolumeTest : public SubvolumeTest
{
};

TEST_F( AggregateSubvolumeTest, OneFilePerSubvolumeIsNamedWithoutASearch )
{
    const SubvolumeSet set = FiveSubvolumes();
    // Each pair is the first and last subvolume of one data file, both inclusive. Files are
    // numbered from 1 and subvolumes from 0, so file 1 of 5 holds subvolume 0.
    const std::string base = writeAggregate( set, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } } );
    EXPECT_EQ( base + "_0000001_0000005.dat", AggregateTypeSubvolume::DataFileName( base, 1, 5 ) );
    // The other files are gone: subvolume 0 needs none of them.
    for ( int i = 2; i <= 5; ++i ) std::filesystem::remove( AggregateTypeSubvolume::DataFileName( base, i, 5 ) );
    AggregateTypeSubvolume r( base, 3, 0 );
    ASSERT_TRUE( r.succeeded() );
    EXPECT_EQ( "tetrahedra", r.cellType() );
    EXPECT_STREQ( "qiv::AggregateTypeSubvolume", r.className() );
    ExpectSubvolume( set, r, 3, 0 );
}

// Two files for five subvolumes: file 1 holds 0 .. 2 and file 2 holds 3 .. 4. Every subvolume of
// every step sits at its own offsets, past the geometry and the value blocks of earlier steps.
TEST_F( AggregateSubvolumeTest, EverySubvolumeAndStepAcrossTwoFiles )
{
    const SubvolumeSet set = FiveSubvolumes();
    // As an example of the offsets, take subvolume 4 in file 2. After the 8-byte header comes the
    // geometry of subvolume 3, 16 * 4 + 12 * 7 = 148 bytes, then its own at 156, 16 * 2 + 12 * 5 =
    // 92 bytes. Values start at 248 with 4 * 2 * (7 + 5) = 96 bytes per step, so step 5 starts at
    // 440 and subvolume 4's part at 440 + 56 = 496.
    const std::string base = writeAggregate( set, { { 0, 2 }, { 3, 4 } } );
    for ( int step = set.startStep; step <= set.endStep; ++step )
    {
        for ( int j = 0; j < 5; ++j )
        {
            SCOPED_TRACE( "step " + std::to_string( step ) + " subvolume " + std::to_string( j ) );
            AggregateTypeSubvolume r( base, step, j );
            ASSERT_TRUE( r.succeeded() );
            ExpectSubvolume( set, r, step, j );
        }
    }
}

TEST_F( AggregateSubvolumeTest, StepAggregateReadsEverySubvolumeAndStep )
{
    const SubvolumeSet set = FiveSubvolumes();
    // This layout has no grouping to choose: the connection, coordinate and step files each run
    // through all five subvolumes in order.
    const std::string base = writeStepAggregate( set );
    for ( int step = set.startStep; step <= set.endStep; ++step )
    {
        for ( int j = 0; j < 5; ++j )
        {
            SCOPED_TRACE( "step " + std::to_string( step ) + " subvolume " + std::to_string( j ) );
            StepAggregateTypeSubvolume r( base, step, j );
            ASSERT_TRUE( r.succeeded() );
            EXPECT_EQ( "tetrahedra", r.cellType() );
            ExpectSubvolume( set, r, step, j );
        }
    }
}

TEST( StepAggregateNamesTest, StepHasFiveDigitsOrAsManyAsItNeeds )
{
    // Five digits is a minimum width, not a limit: 7 is padded with zeros, while 123456 keeps its
    // six digits instead of being cut.
    EXPECT_EQ( "d/set_00007_value.dat", StepAggregateTypeSubvolume::ValueFileName( "d/set", 7 ) );
    EXPECT_EQ( "d/set_123456_value.dat", StepAggregateTypeSubvolume::ValueFileName( "d/set", 123456 ) );
}

// Every element type of the table gives its cell-type text and reads n entries per cell.
TEST_F( AggregateSubvolumeTest, ElementTypesGiveTextAndNodesPerCell )
{
    const struct
    {
        int32_t code;
        const char* text;
        uint64_t nodes;
    } cases[] = {
        { 2, "triangle", 3 },   { 3, "quadratic", 4 },  { 4, "tetrahedra", 4 },  { 5, "pyramid", 5 },
        { 6, "prism", 6 },      { 7, "hexahedra", 8 },  { 9, "triangle2", 6 },   { 10, "quadratic2", 8 },
        { 11, "quadratic tetrahedra", 10 },             { 14, "quadratic hexahedra", 20 },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.text );
        SubvolumeSet set = FiveSubvolumes();
        set.elementType = c.code;
        // Code and nodes per cell must change together, because the set writes the connections and
        // also says what to expect back.
        set.nodesPerCell = c.nodes;
        const std::string name = "kind" + std::to_string( c.code );
        const std::string one = writeAggregate( set, { { 0, 4 } }, name );
        // Both layouts keep their information file at base + ".gvi", so the added "s" stops the
        // second set from overwriting the first.
        const std::string two = writeStepAggregate( set, name + "s" );
        // Subvolume 3 has 2 + 3 + 1 = 6 cells before it, so its position depends on the nodes per
        // cell: in the separate connection file it starts at 4 * 3 * 6 = 72 bytes for triangles
        // and at 4 * 8 * 6 = 192 for hexahedra. Subvolume 0 would not show a wrong stride there.
        AggregateTypeSubvolume a( one, 4, 3 );
        StepAggregateTypeSubvolume b( two, 4, 3 );
        ASSERT_TRUE( a.succeeded() );
        ASSERT_TRUE( b.succeeded() );
        EXPECT_EQ( c.text, a.cellType() );
        EXPECT_EQ( c.text, b.cellType() );
        ExpectSubvolume( set, a, 4, 3 );
        ExpectSubvolume( set, b, 4, 3 );
    }
}

// The same layouts written by a committed script with Python's own packing.
TEST( AggregateSubvolumeFixtureTest, FilesOfAnIndependentWriterRead )
{
    const std::string dir = std::string( GLIM_TEST_DATA_DIR ) + "/subvolumes/";
    // Nothing is written here; the set only describes the committed files, so its numbers have to
    // stay in step with them.
    SubvolumeSet set;
    set.elementType = 6;
    set.nodesPerCell = 6;
    set.components = 3;
    set.startStep = 1;
    set.endStep = 2;
    set.nodes = { 6, 9, 7 };
    set.cells = { 1, 2, 3 };
    for ( int j = 0; j < 3; ++j )
    {
        for ( int step = 1; step <= 2; ++step )
        {
            SCOPED_TRACE( "step " + std::to_string( step ) + " subvolume " + std::to_string( j ) );
            AggregateTypeSubvolume a( dir + "aggregate", step, j );
            StepAggregateTypeSubvolume b( dir + "stepaggregate", step, j );
            ASSERT_TRUE( a.succeeded() );
            ASSERT_TRUE( b.succeeded() );
            ExpectSubvolume( set, a, step, j );
            ExpectSubvolume( set, b, step, j );
        }
    }
}

// A first subvolume of 400,000,000 nodes puts the second one's data past 4 GiB in both layouts; the
// files are sparse, only the second subvolume's numbers are written.
TEST_F( AggregateSubvolumeTest, DataPastFourGigabytesIsReached )
{
    SubvolumeSet set;
    set.components = 2;
    set.startStep = 0;
    set.endStep = 1;
    set.nodes = { 400000000, 5 };
    set.cells = { 1, 2 };
    // Creates the file empty and closes it, extends it to its full size, then writes each part at
    // its offset. The file has to exist first, since opening with in and out together does not
    // create one, and that mode also keeps the extended size. The ASSERT inside returns from the
    // lambda only, not from the test.
    auto place = []( const std::string& file, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& parts ) {
        { std::ofstream create( file, std::ios::binary ); }
        std::filesystem::resize_file( file, size );
        std::fstream f( file, std::ios::in | std::ios::out | std::ios::binary );
        for ( const auto& p : parts )
        {
            f.seekp( std::streamoff( p.first ) );
            f.write( p.second.data(), std::streamsize( p.second.size() ) );
        }
        ASSERT_TRUE( bool( f ) );
    };
    // Widened to 64 bits before any product: 12 * 400,000,000 is 4,800,000,000, which does not fit
    // in 32 bits.
    const uint64_t n0 = uint64_t( set.nodes[0] );
    const uint64_t v = 2;

    // Aggregate: header, geometry of both, then values of step 0 and step 1.
    write( "big.gvi", set.gvi( 1, 1 ).bytes() );
    // Header of 8 bytes, one cell of four 4-byte entries and three 4-byte coordinates per node: 8
    // + 16 + 4,800,000,000 = 4,800,000,024.
    const uint64_t geometry1 = 8 + 4 * 4 * 1 + 12 * n0;
    const uint64_t values0 = geometry1 + 4 * 4 * 2 + 12 * 5;
    // One step's values for both subvolumes, 4 * 2 * 400,000,005 = 3,200,000,040 bytes. The part
    // written below for step 1 therefore starts at 11,200,000,156 and its 40 bytes end exactly at
    // the end of the file.
    const uint64_t block = 4 * v * ( n0 + 5 );
    std::string header;
    // The header gives the first and last subvolume the file holds, here 0 and 1.
    SubvolumeSet::Put( &header, int32_t( 0 ) );
    SubvolumeSet::Put( &header, int32_t( 1 ) );
    place( path( "big_0000001_0000001.dat" ), values0 + 2 * block,
           { { 0, header },
             { geometry1, set.connections( 1 ) + set.coords( 1 ) },
             { values0 + block + 4 * v * n0, set.values( 1, 1 ) } } );
    AggregateTypeSubvolume one( path( "big" ), 1, 1 );
    ASSERT_TRUE( one.succeeded() );
    ExpectSubvolume( set, one, 1, 1 );

    // Step aggregate: the second subvolume's coordinates start at 4.8 GB and its values at 3.2 GB.
    write( "bigs.gvi", set.gvi( 2, 1 ).bytes() );
    // Subvolume 0 has one cell, so the connections of subvolume 1 start at byte 16 of 48.
    place( path( "bigs_connect.dat" ), 4 * 4 * 3, { { 4 * 4, set.connections( 1 ) } } );
    place( path( "bigs_coord.dat" ), 12 * ( n0 + 5 ), { { 12 * n0, set.coords( 1 ) } } );
    place( path( "bigs_00001_value.dat" ), 4 * v * ( n0 + 5 ), { { 4 * v * n0, set.values( 1, 1 ) } } );
    StepAggregateTypeSubvolume two( path( "bigs" ), 1, 1 );
    ASSERT_TRUE( two.succeeded() );
    ExpectSubvolume( set, two, 1, 1 );
}

// What makes either reader fail, with the report it gives. Each case spoils a sound data set.
TEST_F( AggregateSubvolumeTest, BrokenInputFailsWithItsReport )
{
    // Damages the freshly written files under the given base; an empty one leaves them sound, for
    // cases where the requested step or subvolume is itself the error.
    typedef std::function<void( SubvolumeTest&, const std::string& base )> Spoil;
    // Overwrites four bytes in place, leaving the file's length alone. In the information file,
    // nine 4-byte fields and six floats take 60 bytes, so with five subvolumes the node counts
    // start at 60 and the cell counts at 80; offset 96 is the cell count of subvolume 4. In a data
    // file, offsets 0 and 4 are the first and last subvolume.
    auto patch = []( SubvolumeTest& t, const std::string& file, uint64_t offset, int32_t value ) {
        std::fstream f( file, std::ios::in | std::ios::out | std::ios::binary );
        f.seekp( std::streamoff( offset ) );
        f.write( reinterpret_cast<const char*>( &value ), 4 );
        (void)t;
    };
    // Cuts bytes off the end. The cases that use it ask for the last subvolume, and for values
    // also the last step, because only that data lies at the end of the file.
    auto truncate = []( const std::string& file, int bytes ) {
        std::filesystem::resize_file( file, std::filesystem::file_size( file ) - bytes );
    };
    const struct
    {
        const char* what;
        int layout; // 1, 2, or 0 for both
        int step;
        int subvolume;
        Spoil spoil;
        // Matched as a part of the captured text, so paths and other varying pieces can be left
        // out.
        const char* report;
    } cases[] = {
        { "no information file", 0, 3, 0, []( SubvolumeTest&, const std::string& b ) { std::filesystem::remove( b + ".gvi" ); },
          "Cannot read file '" },
        { "element type 8", 0, 3, 0, [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 8, 8 ); },
          "Unknown cell type '8'." },
        { "element type 12", 0, 3, 0, [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 8, 12 ); },
          "Unknown cell type '12'." },
        { "no components", 0, 3, 0, [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 20, 0 ); },
          "gives 0 components" },
        { "subvolume past the count", 0, 3, 5, nullptr, "Subvolume 5 is not one of the 5 subvolumes" },
        { "negative subvolume", 0, 3, -1, nullptr, "Subvolume -1 is not one of the 5 subvolumes" },
        { "step before the first", 0, 2, 0, nullptr, "Step 2 is outside the steps 3 to 5" },
        { "step after the last", 0, 6, 0, nullptr, "Step 6 is outside the steps 3 to 5" },
        { "negative node count", 0, 3, 1, [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 60, -4 ); },
          "Subvolume 0 of '" },
        { "count table cut short", 0, 3, 0,
          []( SubvolumeTest&, const std::string& b ) { std::filesystem::resize_file( b + ".gvi", 60 + 4 * 5 + 2 ); },
          "is shorter than the counts of its 5 subvolumes" },
        { "value data a few bytes short", 1, 5, 4,
          [&]( SubvolumeTest&, const std::string& b ) { truncate( b + "_0000002_0000002.dat", 3 ); },
          "File read error: value data." },
        { "last value file a few bytes short", 2, 5, 4,
          [&]( SubvolumeTest&, const std::string& b ) { truncate( b + "_00005_value.dat", 3 ); },
          "File read error: value data." },
        { "coordinates short", 2, 3, 4, [&]( SubvolumeTest&, const std::string& b ) { truncate( b + "_coord.dat", 4 ); },
          "File read error: coordinate data." },
        // A cell count far beyond the file: refused before anything is allocated.
        { "huge cell count", 0, 3, 4,
          [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 60 + 4 * 5 + 4 * 4, 0x7fffffff ); },
          "File read error: connection data." },
        { "no connection file", 2, 3, 0, []( SubvolumeTest&, const std::string& b ) { std::filesystem::remove( b + "_connect.dat" ); },
          "Cannot open file '" },
        { "no value file of the step", 2, 4, 0,
          []( SubvolumeTest&, const std::string& b ) { std::filesystem::remove( b + "_00004_value.dat" ); },
          "_00004_value.dat'." },
        { "no data file holds it", 1, 3, 3,
          [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + "_0000002_0000002.dat", 0, 4 ); },
          "Cannot open file '" },
        { "file range past the subvolumes", 1, 3, 4,
          [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + "_0000002_0000002.dat", 4, 9 ); },
          "_0000002_0000002.dat'." },
        { "more data files than subvolumes", 1, 3, 0,
          [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 16, 268435458 ); },
          "gives 268435458 data files for 5 subvolumes." },
        { "no data files", 1, 3, 0, [&]( SubvolumeTest& t, const std::string& b ) { patch( t, b + ".gvi", 16, 0 ); },
          "Cannot open file '" },
    };
    int n = 0;
    for ( const auto& c : cases )
    {
        for ( int layout = 1; layout <= 2; ++layout )
        {
            if ( c.layout != 0 && c.layout != layout ) continue;
            SCOPED_TRACE( std::string( c.what ) + ", layout " + std::to_string( layout ) );
            const SubvolumeSet set = FiveSubvolumes();
            // The counter grows with each case and layout that runs, so no run meets files that an
            // earlier one damaged.
            const std::string name = "case" + std::to_string( n++ );
            const std::string base =
                layout == 1 ? writeAggregate( set, { { 0, 2 }, { 3, 4 } }, name ) : writeStepAggregate( set, name );
            if ( c.spoil ) c.spoil( *this, base );
            testing::internal::CaptureStderr();
            // Held through the common base so that the checks below serve both layouts.
            std::unique_ptr<qiv::AggregateSubvolumeBase> r;
            if ( layout == 1 ) r.reset( new AggregateTypeSubvolume( base, c.step, c.subvolume ) );
            else r.reset( new StepAggregateTypeSubvolume( base, c.step, c.subvolume ) );
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE( r->succeeded() );
            EXPECT_NE( std::string::npos, err.find( c.report ) ) << err;
            // The report must also name the source file of the concrete reader, which tells the
            // two layouts apart even where the message is the same.
            const char* source = layout == 1 ? "server/data/AggregateTypeSubvolume.cpp" : "server/data/StepAggregateTypeSubvolume.cpp";
            EXPECT_NE( std::string::npos, err.find( source ) ) << err;
        }
    }
}

TEST_F( AggregateSubvolumeTest, MissingDataFileIsNamedOnStandardError )
{
    const SubvolumeSet set = FiveSubvolumes();
    const std::string base = writeAggregate( set, { { 0, 2 }, { 3, 4 } } );
    // Subvolume 4 is in file 2, but file 1 comes first in the search, so its absence is reported
    // without making the read fail.
    std::filesystem::remove( AggregateTypeSubvolume::DataFileName( base, 1, 2 ) );
    testing::internal::CaptureStderr();
    AggregateTypeSubvolume r( base, 3, 4 );
    const std::string err = testing::internal::GetCapturedStderr();
    // The search goes on to the second file.
    ASSERT_TRUE( r.succeeded() ) << err;
    EXPECT_NE( std::string::npos, err.find( "File not exist. (" + base + "_0000001_0000002.dat)\n" ) ) << err;
    ExpectSubvolume( set, r, 3, 4 );
}

// With a data root set, a data file that links out of it is not read.
TEST_F( AggregateSubvolumeTest, DataFilesStayInsideTheDataRoot )
{
    const SubvolumeSet set = FiveSubvolumes();
    const std::string base = writeStepAggregate( set, "root/step" );
    // A second, complete set beside the root, so the link made below leads to a coordinate file
    // that does exist.
    const std::string outside = writeStepAggregate( set, "elsewhere/step" );
    {
        // The setting lasts until the end of this block, and its destructor removes the variable
        // again; the block is what lets the last read run without a root.
        DataRootSetting root( path( "root" ) );
        StepAggregateTypeSubvolume inside( base, 3, 1 );
        // Shows that the root itself does not stop an ordinary read, so the later failure comes
        // from the link.
        EXPECT_TRUE( inside.succeeded() );
        std::filesystem::remove( base + "_coord.dat" );
        std::filesystem::create_symlink( outside + "_coord.dat", base + "_coord.dat" );
        testing::internal::CaptureStderr();
        StepAggregateTypeSubvolume linked( base, 3, 1 );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE( linked.succeeded() );
        EXPECT_NE( std::string::npos, err.find( "Cannot open file '" + base + "_coord.dat'." ) ) << err;
    }
    // The same link is read once the root is unset, which shows that the refusal above was due to
    // the root and not to a broken link or bad data.
    StepAggregateTypeSubvolume unconfined( base, 3, 1 );
    EXPECT_TRUE( unconfined.succeeded() );
}

} // end of namespace
