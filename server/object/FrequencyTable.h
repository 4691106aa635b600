#ifndef GLIM_OBJECT_FREQUENCY_TABLE_H
#define GLIM_OBJECT_FREQUENCY_TABLE_H

#include "core/numeric/ValueArray.h"

#include <cstdint>

namespace glim
{

// Histogram of a transfer-function variable over [minimum, maximum], both ends inclusive. The bin
// width is (maximum - minimum) / (N - 1), so the last bin holds only values that reach the maximum.
class FrequencyTable
{
public:
    FrequencyTable();
    virtual const char* className() const;
    virtual ~FrequencyTable();

    // No check that minimum <= maximum: an inverted range counts nothing.
    void setRange( double minimum, double maximum );
    // Stores N only; allocateBins() makes the counters.
    void setNumberOfBins( uint64_t n );
    uint64_t numberOfBins() const { return m_nbins; }

    double minValue() const { return m_min_value; }
    double maxValue() const { return m_max_value; }

    // A fresh array of N zero counters; the previous array is released (other holders keep it).
    void allocateBins();

    // Adds the in-range values to the counters; never clears them. Out-of-range and NaN values are
    // skipped silently.
    void create( const qiv::ValueArray<float>& values );
    // The same for one value: counting values one by one gives the counts of create over all of them.
    void add( float value );

    // Adds another table's counters bin by bin (partial tables of the same range, summed). Bins the
    // other table lacks add nothing.
    void addCounts( const FrequencyTable& other );

    // 0 for an index outside the counters.
    uint64_t binCount( uint64_t index ) const;

    const qiv::ValueArray<uint64_t>& binCounts() const { return m_bin_counts; }

private:
    // The bin width as add computes it, kept with the range and N it comes from.
    void updateWidth();

    double m_min_value;
    double m_max_value;
    uint64_t m_nbins;
    double m_width;
    qiv::ValueArray<uint64_t> m_bin_counts;
};

} // end of namespace glim

#endif
