/*
 * Checks a table that counts float values into equally wide bins between a minimum and a maximum.
 * A table needs its range and number of bins set, then its counters allocated, before values are
 * counted by array or one at a time. Counts add up over repeated calls and can be merged from
 * partial tables. The tests also cover rounding at bin edges, counters that are absent or too few,
 * and the shared ownership of the counter array.
 */
#include "server/object/FrequencyTable.h"

#include "core/numeric/ValueArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Allocation comes last because the counters are sized from the number of bins set at that moment.
glim::FrequencyTable MakeTable( double minimum, double maximum, uint64_t nbins )
{
    glim::FrequencyTable t;
    t.setRange( minimum, maximum );
    t.setNumberOfBins( nbins );
    t.allocateBins();
    return t;
}

} // namespace

TEST( FrequencyTable, DefaultState )
{
    const glim::FrequencyTable t;
    EXPECT_STREQ( "glim::FrequencyTable", t.className() );
    EXPECT_EQ( 0u, t.numberOfBins() );
    EXPECT_EQ( 0.0, t.minValue() );
    EXPECT_EQ( 0.0, t.maxValue() );
    EXPECT_EQ( 0u, t.binCounts().size() );
    // Bin 0 does not exist yet; reading it gives 0 instead of touching an empty array.
    EXPECT_EQ( 0u, t.binCount( 0 ) );
}

// Expected bins worked out by hand or with numpy from the width (max - min) / (N - 1).
TEST( FrequencyTable, CreateTable )
{
    struct Case
    {
        std::string name;
        float minimum, maximum; // widened from float as the samplers do
        uint64_t nbins;
        std::vector<float> values;
        std::map<uint64_t, uint64_t> expected; // every other bin 0
    };
    // In the 16-bin case the width is 3.75 / 15 = 0.25, so 0.0 gives 1.5 / 0.25 = 6 and 0.49999
    // gives just under 8, hence bin 7. Dividing by N - 1 leaves the last bin to the maximum
    // itself. With equal ends the width is 0 and matching values go to bin 0. With infinite ends
    // the quotient is NaN, and those values land in bin 0 too.
    const std::vector<Case> cases = {
        { "unit width", 0, 255, 256, { 0, 0.5f, 1, 254.9f, 255 }, { { 0, 2 }, { 1, 1 }, { 254, 1 }, { 255, 1 } } },
        { "ends inclusive, outside skipped", -1, 1, 3,
          { -1, std::nextafter( -1.0f, -2.0f ), std::nextafter( 1.0f, 2.0f ), 1, 0 }, { { 0, 1 }, { 1, 1 }, { 2, 1 } } },
        { "equal ends", 3, 3, 256, { 3, 2.9f, 3.1f, 3 }, { { 0, 2 } } },
        { "one bin", -2, 5, 1, { -2, 0, 5, 5.5f, -3 }, { { 0, 3 } } },
        { "one bin, equal ends", 1, 1, 1, { 1, 2 }, { { 0, 1 } } },
        { "empty input", 0, 1, 8, {}, {} },
        { "NaN and infinities skipped", 0, 1, 4, { kNaN, kInf, -kInf, 0.5f }, { { 1, 1 } } },
        { "inverted range counts nothing", 5, 1, 4, { 1, 3, 5 }, {} },
        { "numpy, 16 bins", -1.5f, 2.25f, 16,
          { -1.5f, -1.6f, 2.25f, 2.3f, 0.0f, 0.25f, 1.0f, -1.25f, kNaN, kInf, -kInf, 2.0f, 0.49999f },
          { { 0, 1 }, { 1, 1 }, { 6, 1 }, { 7, 2 }, { 10, 1 }, { 14, 1 }, { 15, 1 } } },
        // The quotient of the maximum rounds to 254.99999999999997 here: it lands one bin early.
        { "maximum in bin N - 2", -7.116808f, 2.3697379f, 256, { 2.3697379f, -7.116808f }, { { 0, 1 }, { 254, 1 } } },
        { "infinite range", -kInf, kInf, 4, { 0, 1e30f }, { { 0, 2 } } },
    };
    for ( const Case& c : cases )
    {
        glim::FrequencyTable t = MakeTable( c.minimum, c.maximum, c.nbins );
        t.create( qiv::ValueArray<float>( c.values ) );
        // Stops the test on a wrong size, since the loop below relies on one counter per bin.
        ASSERT_EQ( c.nbins, t.binCounts().size() ) << c.name;
        for ( uint64_t b = 0; b < c.nbins; ++b )
        {
            const auto it = c.expected.find( b );
            // A bin absent from the map is expected to be 0, so stray counts in unlisted bins are
            // caught as well.
            EXPECT_EQ( it == c.expected.end() ? 0u : it->second, t.binCount( b ) ) << c.name << ", bin " << b;
        }
    }
}

TEST( FrequencyTable, CountsAccumulateUntilReallocated )
{
    glim::FrequencyTable t = MakeTable( 0, 255, 256 );
    const qiv::ValueArray<float> values( std::vector<float>{ 0, 0.5f, 1, 254.9f, 255 } );
    t.create( values );
    // The second pass adds to the first: 0 and 0.5 both fall in bin 0, so it holds 2 x 2 = 4.
    t.create( values );
    EXPECT_EQ( 4u, t.binCount( 0 ) );
    EXPECT_EQ( 2u, t.binCount( 1 ) );
    EXPECT_EQ( 2u, t.binCount( 255 ) );

    // allocateBins is the only reset; a holder of the old counters keeps them.
    const qiv::ValueArray<uint64_t> old = t.binCounts();
    // The table takes a new array instead of zeroing the old one in place, which leaves the local
    // handle as the sole holder of the old counts.
    t.allocateBins();
    EXPECT_EQ( 0u, t.binCount( 0 ) );
    EXPECT_EQ( 4u, old[0] );
    EXPECT_EQ( 1u, old.useCount() );
}

TEST( FrequencyTable, MissingCountersNeverWrittenOutside )
{
    const qiv::ValueArray<float> values( std::vector<float>{ 0, 0.5f, 1 } );

    // No bins: N - 1 would wrap to the largest number.
    glim::FrequencyTable none = MakeTable( 0, 1, 0 );
    none.create( values );
    EXPECT_EQ( 0u, none.binCounts().size() );

    // Bins never allocated.
    glim::FrequencyTable unallocated;
    unallocated.setRange( 0, 1 );
    unallocated.setNumberOfBins( 4 );
    unallocated.create( values );
    EXPECT_EQ( 0u, unallocated.binCount( 3 ) );

    // N raised after allocation: nothing counted until the counters are made again.
    glim::FrequencyTable raised = MakeTable( 0, 1, 2 );
    // There are now 256 bins but still two counters. Counting is refused as a whole; even the
    // value 0, whose bin 0 exists, is not counted.
    raised.setNumberOfBins( 256 );
    raised.create( values );
    EXPECT_EQ( 0u, raised.binCount( 0 ) );
    EXPECT_EQ( 0u, raised.binCount( 1 ) );
    raised.allocateBins();
    raised.create( values );
    EXPECT_EQ( 1u, raised.binCount( 0 ) );
    // 0.5 divided by the width 1 / 255 is 127.5, which is cut down to bin 127.
    EXPECT_EQ( 1u, raised.binCount( 127 ) );
    EXPECT_EQ( 1u, raised.binCount( 255 ) );

    // Reading past the counters gives 0.
    EXPECT_EQ( 0u, raised.binCount( 256 ) );
    // The largest index has to be compared as it is; adding 1 to it first would wrap to 0 and pass
    // a bounds check.
    EXPECT_EQ( 0u, raised.binCount( std::numeric_limits<uint64_t>::max() ) );
}

TEST( FrequencyTable, ArrayOfTablesReleasedByLastHolder )
{
    // Every element's counters are freed exactly once (leak and double-free checks of the sanitizer build).
    qiv::ValueArray<uint64_t> survivor;
    {
        qiv::ValueArray<glim::FrequencyTable> tables( 3 );
        for ( uint64_t i = 0; i < tables.size(); ++i )
        {
            EXPECT_EQ( 0u, tables[i].numberOfBins() );
            tables[i].setRange( 0, 1 );
            tables[i].setNumberOfBins( 256 );
            tables[i].allocateBins();
        }
        // The value 1 is the maximum of the range, so it goes to the last bin, 255.
        tables[1].create( qiv::ValueArray<float>( std::vector<float>{ 1 } ) );
        survivor = tables[1].binCounts();
        qiv::ValueArray<glim::FrequencyTable> other( tables );
        // The second array keeps the tables alive, so the counters of table 1 still have two
        // holders: that table and the survivor. Leaving the block removes the table's hold.
        tables.release();
        EXPECT_EQ( 256u, other[2].numberOfBins() );
        EXPECT_EQ( 2u, survivor.useCount() );
    }
    EXPECT_EQ( 1u, survivor.useCount() );
    EXPECT_EQ( 1u, survivor[255] );
}

// Partial tables of the same range summed bin by bin give the table of all the values at once,
// whatever way the values are split; tables without counters add nothing and take nothing.
TEST( FrequencyTable, PartialTablesSumToTheWholeTable )
{
    const std::vector<float> all{ -0.5f, 0.0f, 0.1f, 0.5f, 0.5f, 0.99f, 1.0f, 1.5f,
                                  std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.75f };
    const auto make = []( const std::vector<float>& values ) {
        glim::FrequencyTable t;
        t.setRange( 0.0, 1.0 );
        t.setNumberOfBins( 256 );
        t.allocateBins();
        t.create( qiv::ValueArray<float>( values ) );
        return t;
    };
    const glim::FrequencyTable whole = make( all );
    // Splits 0 and all.size() make one part empty, and split 1 gives a first part holding just
    // -0.5, which is outside the range and counts nothing.
    for ( size_t split : { size_t( 0 ), size_t( 1 ), size_t( 5 ), all.size() } )
    {
        glim::FrequencyTable sum = make( {} );
        // Counting no values still leaves 256 allocated zero counters, which the sum needs: a
        // table without counters would ignore what is added.
        sum.addCounts( make( std::vector<float>( all.begin(), all.begin() + split ) ) );
        sum.addCounts( make( std::vector<float>( all.begin() + split, all.end() ) ) );
        for ( uint64_t i = 0; i < 256; ++i ) EXPECT_EQ( whole.binCount( i ), sum.binCount( i ) ) << split << " " << i;
    }

    glim::FrequencyTable empty;
    glim::FrequencyTable sum = make( all );
    sum.addCounts( empty );
    empty.addCounts( whole );
    EXPECT_EQ( 0u, empty.binCount( 0 ) );
    for ( uint64_t i = 0; i < 256; ++i ) EXPECT_EQ( whole.binCount( i ), sum.binCount( i ) );

    // Merging goes by bin index up to the smaller number of counters. The range of this table is
    // never set, and the counts are added all the same, so matching ranges are up to the caller.
    glim::FrequencyTable fewer;
    fewer.setNumberOfBins( 2 );
    fewer.allocateBins();
    fewer.addCounts( whole );
    EXPECT_EQ( whole.binCount( 0 ), fewer.binCount( 0 ) );
    EXPECT_EQ( whole.binCount( 1 ), fewer.binCount( 1 ) );
    EXPECT_EQ( 0u, fewer.binCount( 2 ) );
}

// Values on and beside every bin edge, from ranges of several sizes: each lands in the bin of the
// quotient (value - minimum) / width as rounded, also where the rounding carries it across an edge.
TEST( FrequencyTable, ValuesAtBinEdgesLandInTheQuotientsBin )
{
    struct Range
    {
        float minimum, maximum;
        uint64_t nbins;
    };
    const Range ranges[] = { { 0, 1, 256 },      { -7.116808f, 2.3697379f, 256 }, { -1.5f, 2.25f, 16 },
                             { 1e-30f, 3e-30f, 7 }, { -3e38f, 3e38f, 256 },       { 1000, 1000.1f, 1000 },
                             { 0, 1, 2 } };
    for ( const Range& r : ranges )
    {
        // The arithmetic runs in double: 3e38 - (-3e38) = 6e38 would overflow a float. Near 1000,
        // floats are about 0.00006 apart and the bins about 0.0001 wide, so rounding matters
        // there.
        const double minimum = r.minimum, maximum = r.maximum;
        // Each range listed has at least two bins, so the divisor is never 0.
        const double width = ( maximum - minimum ) / static_cast<double>( r.nbins - 1 );
        std::vector<float> values;
        for ( uint64_t k = 0; k < r.nbins; ++k )
        {
            const float edge = static_cast<float>( minimum + width * static_cast<double>( k ) );
            float below = edge, above = edge;
            // Adds the edge itself twice, then its first and second float neighbours on both
            // sides, six values per edge.
            for ( int step = 0; step < 3; ++step )
            {
                values.push_back( below );
                values.push_back( above );
                below = std::nextafter( below, -kInf );
                above = std::nextafter( above, kInf );
            }
        }
        std::vector<uint64_t> expected( r.nbins, 0 );
        for ( const float value : values )
        {
            const double v = value;
            // The neighbours of the outermost edges can lie beyond the range and are not counted.
            if ( !( v >= minimum && v <= maximum ) ) continue;
            const double q = ( v - minimum ) / width;
            const uint64_t last = r.nbins - 1;
            // The quotient is cut down to a whole bin, with the last bin as upper limit and bin 0
            // as lower limit.
            ++expected[q >= static_cast<double>( last ) ? last : q > 0.0 ? static_cast<uint64_t>( q ) : 0];
        }
        glim::FrequencyTable t = MakeTable( r.minimum, r.maximum, r.nbins );
        // Values go in one at a time here, so this path is held to the same rule as counting a
        // whole array.
        for ( const float value : values ) t.add( value );
        for ( uint64_t b = 0; b < r.nbins; ++b ) EXPECT_EQ( expected[b], t.binCount( b ) ) << r.minimum << " bin " << b;
    }
}
