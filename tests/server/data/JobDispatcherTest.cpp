/*
 * Lays out lists of (step, subvolume) jobs with dispatchAll() or dispatchCropped() and checks how
 * dispatch() hands them out one by one until it refuses. The first tests drive the plain
 * dispatcher, the last ones the variant that consults a filter list through setList(). Set-up has
 * to come before dispatching, since it fills the list and puts the read position at its start. Log
 * lines are captured and compared in full, so both their wording and the stream they go to are
 * fixed here.
 */
#include "server/data/GlimJobDispatcher.h"
#include "server/data/FilterInformationList.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace
{

typedef JobDispatcher::Point Point;
// (step, subvolume)
typedef std::pair<int32_t, int32_t> Handed;

// Every job the dispatcher hands out, in order, then the first refusal.
std::vector<Handed> Drain( JobDispatcher& d )
{
    std::vector<Handed> out;
    // Impossible job values: a dispatch that returned true without writing its out-parameters
    // would show up as -99 in the result.
    int32_t step = -99, subvolume = -99;
    while ( d.dispatch( 0, step, subvolume ) ) out.push_back( Handed( step, subvolume ) );
    return out;
}

TEST( JobDispatcher, AllSubvolumesStepMajor )
{
    JobDispatcher d;
    // The end step is inclusive, so steps 5 to 6 with 3 subvolumes give 2 * 3 = 6 jobs.
    EXPECT_EQ( 0, d.dispatchAll( 5, 6, 3, 2.5, 7 ) );
    ASSERT_EQ( 6u, d.jobs().size() );
    // Columns are number, subvolume, step. The number runs on across steps: step 6, subvolume 1 is
    // job (6 - 5) * 3 + 1 = 4.
    const int32_t expected[6][3] = { { 0, 0, 5 }, { 1, 1, 5 }, { 2, 2, 5 }, { 3, 0, 6 }, { 4, 1, 6 }, { 5, 2, 6 } };
    for ( int i = 0; i < 6; i++ )
    {
        EXPECT_EQ( expected[i][0], d.jobs()[i].number );
        EXPECT_EQ( expected[i][1], d.jobs()[i].subvolume );
        EXPECT_EQ( expected[i][2], d.jobs()[i].step );
    }
    EXPECT_EQ( 2.5, d.latency() );
    EXPECT_EQ( 7, d.jobsPerCommunication() );

    // The capture has to span the whole drain, because each dispatch writes its line as it
    // happens, the final refusal included.
    testing::internal::CaptureStderr();
    const std::vector<Handed> handed = Drain( d );
    const std::string err = testing::internal::GetCapturedStderr();
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ( ( std::vector<Handed>{ { 5, 0 }, { 5, 1 }, { 5, 2 }, { 6, 0 }, { 6, 1 }, { 6, 2 } } ), handed );
    EXPECT_EQ( "Dispatched Job 5 0 \nDispatched Job 5 1 \nDispatched Job 5 2 \n"
               "Dispatched Job 6 0 \nDispatched Job 6 1 \nDispatched Job 6 2 \nDispatched No Job \n",
               err );
}

// The last pair guards the step count against wrapping: INT_MIN - INT_MAX + 1 comes to 2 in 32
// bits, which would pass for two steps, so the range must be judged empty by comparing its ends.
TEST( JobDispatcher, EmptyRangesMakeNoJobAndExhaustionKeepsRefusing )
{
    // (start, end, subvolumes)
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        { 4, 3, 2 }, { 0, 0, 0 }, { 0, 3, -1 }, { INT_MAX, INT_MIN, 1 } };
    for ( const auto& c : cases )
    {
        JobDispatcher d;
        d.dispatchAll( std::get<0>( c ), std::get<1>( c ), std::get<2>( c ), 0, 1 );
        EXPECT_TRUE( d.jobs().empty() );
        int32_t step = 11, subvolume = 12;
        testing::internal::CaptureStderr();
        // Asked twice, since running out is a lasting state and every refusal logs its own line.
        EXPECT_FALSE( d.dispatch( 0, step, subvolume ) );
        EXPECT_FALSE( d.dispatch( 0, step, subvolume ) );
        EXPECT_EQ( "Dispatched No Job \nDispatched No Job \n", testing::internal::GetCapturedStderr() );
        // A refusal leaves the out-parameters alone.
        EXPECT_EQ( 11, step );
        EXPECT_EQ( 12, subvolume );
    }
}

TEST( JobDispatcher, LastStepOfTheIntRangeEndsTheLoop )
{
    JobDispatcher d;
    // A loop conditioned only on step <= end could not finish here, as no int exceeds INT_MAX and
    // the increment past it overflows. Both steps must be listed and the loop must still stop.
    d.dispatchAll( INT_MAX - 1, INT_MAX, 1, 0, 1 );
    ASSERT_EQ( 2u, d.jobs().size() );
    EXPECT_EQ( INT_MAX, d.jobs()[1].step );
}

TEST( JobDispatcher, SetUpReplacesTheListAndRewinds )
{
    JobDispatcher d;
    // Makes four jobs, of which two are taken below. With the position left at 2, the one-job list
    // that follows would hand out nothing; with jobs appended, (1, 0) and (1, 1) would come out
    // first.
    d.dispatchAll( 0, 1, 2, 0, 1 );
    int32_t step, subvolume;
    testing::internal::CaptureStderr();
    d.dispatch( 0, step, subvolume );
    d.dispatch( 0, step, subvolume );
    d.dispatchAll( 9, 9, 1, 0, 1 );
    const std::vector<Handed> handed = Drain( d );
    testing::internal::GetCapturedStderr();
    EXPECT_EQ( ( std::vector<Handed>{ { 9, 0 } } ), handed );
}

// The case's box is the crop box; the subvolume's box stays fixed at the unit cube.
struct CropCase
{
    const char* name;
    float min[3];
    float max[3];
    bool selected;
};

// The unit box against crop boxes: both comparisons strict on every axis.
TEST( JobDispatcher, CropSelectionNeedsPositiveOverlapOnEveryAxis )
{
    // Touching at x = 1 fails because the box's upper corner 1 is not greater than the crop
    // minimum 1. The flat case passes although it has no volume: 0 < 0.5 and 1 > 0.5 both hold.
    // The cases outside in y or z alone catch a test that leaves out an axis.
    const std::vector<CropCase> cases = {
        { "touching face x", { 1, 0, 0 }, { 2, 1, 1 }, false },
        { "touching face below", { -1, 0, 0 }, { 0, 1, 1 }, false },
        { "half inside x", { 0.5f, 0, 0 }, { 2, 1, 1 }, true },
        { "touching edge", { 1, 1, 0 }, { 2, 2, 1 }, false },
        { "touching corner", { 1, 1, 1 }, { 2, 2, 2 }, false },
        { "outside in y only", { 0, 2, 0 }, { 1, 3, 1 }, false },
        { "outside in z only", { 0, 0, -3 }, { 1, 1, -0.001f }, false },
        { "containing", { -5, -5, -5 }, { 5, 5, 5 }, true },
        { "contained", { 0.4f, 0.4f, 0.4f }, { 0.6f, 0.6f, 0.6f }, true },
        { "flat inside", { 0.5f, 0, 0 }, { 0.5f, 1, 1 }, true },
    };
    const Point lo( 0, 0, 0 ), hi( 1, 1, 1 );
    for ( const CropCase& c : cases )
    {
        EXPECT_EQ( c.selected, JobDispatcher::Overlaps( lo, hi, c.min, c.max ) ) << c.name;
    }
}

TEST( JobDispatcher, CroppedJobsCoverTheSelectedSubvolumesOnly )
{
    // Four unit boxes side by side along x: [i, i + 1].
    std::vector<Point> mins, maxs;
    for ( int i = 0; i < 4; i++ )
    {
        mins.push_back( Point( float( i ), 0, 0 ) );
        maxs.push_back( Point( float( i + 1 ), 1, 1 ) );
    }
    // Along x the crop runs from 1.5 to 3.0. Box 0 ends at 1, below 1.5, and is left out as well.
    const float crop_min[3] = { 1.5f, 0.2f, 0.2f };
    const float crop_max[3] = { 3.0f, 0.8f, 0.8f };
    JobDispatcher d;
    d.dispatchCropped( 2, 3, 4, mins, maxs, 1.0, 3, crop_min, crop_max );
    // Box 1 and box 2 meet the crop box; box 3 only touches it at x = 3.
    EXPECT_EQ( 2, d.selectedCount() );
    testing::internal::CaptureStderr();
    const std::vector<Handed> handed = Drain( d );
    testing::internal::GetCapturedStderr();
    // Selected subvolumes keep their own indices 1 and 2 rather than being renumbered from 0, and
    // the order is still step by step.
    EXPECT_EQ( ( std::vector<Handed>{ { 2, 1 }, { 2, 2 }, { 3, 1 }, { 3, 2 } } ), handed );

    const float away_min[3] = { 10, 10, 10 };
    const float away_max[3] = { 11, 11, 11 };
    // Reuses the dispatcher, so the count of 2 and the earlier jobs must both be cleared when
    // nothing is selected.
    d.dispatchCropped( 2, 3, 4, mins, maxs, 1.0, 3, away_min, away_max );
    EXPECT_EQ( 0, d.selectedCount() );
    EXPECT_TRUE( d.jobs().empty() );

    // A subvolume count beyond the corners given does not read past them.
    d.dispatchCropped( 0, 0, 9, mins, maxs, 1.0, 3, crop_min, crop_max );
    // Nine subvolumes are announced but only four have corners; boxes 1 and 2 are still found
    // among those four.
    EXPECT_EQ( 2, d.selectedCount() );
}

// A filter-backed file of n subvolumes whose assignment and division type the test chooses.
class FilterBackedFile : public FilterInformationFile
{
public:
    FilterBackedFile( int32_t n, int division, std::vector<bool> assigned ):
        m_division( division ), m_assigned( std::move( assigned ) )
    {
        // Set in the body because an inherited member cannot appear in the initializer list.
        m_subvolumeCount = n;
    }
    bool hasFilter() const override { return true; }
    // at() throws for an index beyond the given flags, so a wrong index fails the test instead of
    // reading stray memory.
    bool isSubvolumeAssigned( int index, int, int ) const override { return m_assigned.at( size_t( index ) ); }
    int filterParameterValue() const override { return m_division; }

private:
    int m_division;
    std::vector<bool> m_assigned;
};

class FilterBackedList : public FilterInformationList
{
public:
    void add( FilterInformationFile* file )
    {
        m_files.emplace_back( file );
        // Runs after the file is in the list, so that the totals include it.
        this->mergeTotals();
    }
    bool anyFilterMode() const override { return m_filter; }
    bool m_filter = true;
};

TEST( GlimJobDispatcher, WithoutAFilterBackedListDispatchesAsTheBase )
{
    FilterBackedList list;
    list.m_filter = false;
    // Both subvolumes are unassigned on purpose: if the flags were consulted, nothing would be
    // handed out.
    list.add( new FilterBackedFile( 2, 0, { false, false } ) );
    for ( const bool with_list : { false, true } )
    {
        GlimJobDispatcher d;
        // The first pass has no list at all, the second a list whose anyFilterMode() is false;
        // both must behave the same.
        if ( with_list ) d.setList( &list );
        d.dispatchAll( 0, 0, 2, 0, 1 );
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::vector<Handed> handed = Drain( d );
        EXPECT_EQ( "", testing::internal::GetCapturedStdout() );
        EXPECT_EQ( "Dispatched Job 0 0 \nDispatched Job 0 1 \nDispatched No Job \n",
                   testing::internal::GetCapturedStderr() );
        EXPECT_EQ( ( std::vector<Handed>{ { 0, 0 }, { 0, 1 } } ), handed );
    }
}

TEST( GlimJobDispatcher, FilterBackedListSkipsUnassignedSubvolumesAndWritesRankLines )
{
    // File 0: two subvolumes, the second not assigned; file 1: division type 1 takes everything.
    FilterBackedList list;
    list.add( new FilterBackedFile( 2, 0, { true, false } ) );
    // Subvolumes count on across files, so this file holds 2 and 3. Its flags are all false, which
    // shows that division type 1 overrides them.
    list.add( new FilterBackedFile( 2, 1, { false, false } ) );
    GlimJobDispatcher d;
    d.setList( &list );
    d.dispatchAll( 7, 7, 4, 0, 1 );
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::vector<Handed> handed = Drain( d );
    // Volume 1 is passed over without a line or a refusal. Job lines go to stdout in this mode,
    // while the closing refusal still goes to stderr.
    EXPECT_EQ( "[rank:0/1] Dispatched Job : step=7, volume=0\n"
               "[rank:0/1] Dispatched Job : step=7, volume=2\n"
               "[rank:0/1] Dispatched Job : step=7, volume=3\n",
               testing::internal::GetCapturedStdout() );
    EXPECT_EQ( "Dispatched No Job \n", testing::internal::GetCapturedStderr() );
    EXPECT_EQ( ( std::vector<Handed>{ { 7, 0 }, { 7, 2 }, { 7, 3 } } ), handed );
}

TEST( GlimJobDispatcher, SubvolumeOutsideTheListEndsTheDispatchAndKeepsTheRest )
{
    FilterBackedList list;
    list.add( new FilterBackedFile( 1, 1, { true } ) );
    GlimJobDispatcher d;
    d.setList( &list );
    // Subvolume 1 does not exist in the list.
    d.dispatchAll( 3, 3, 2, 0, 1 );
    int32_t step = -1, subvolume = -1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE( d.dispatch( 0, step, subvolume ) );
    // The failed lookup ends in a refusal rather than a skip, and is reported with file index -1.
    EXPECT_FALSE( d.dispatch( 0, step, subvolume ) );
    EXPECT_EQ( "[rank:0/1] Dispatched Job : step=3, volume=0\n"
               "[rank:0/1] Error : not found subvoule Job : fidx=-1, step=3, volume=1\n",
               testing::internal::GetCapturedStdout() );
    // Still the values of the first, successful call: the refused one wrote neither.
    EXPECT_EQ( 3, step );
    EXPECT_EQ( 0, subvolume );
}

} // namespace
