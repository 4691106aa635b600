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

// Inline: the samplers count two values for every cell.
inline void FrequencyTable::add( const float value )
{
    // Without bins, or with N raised after the counters were made, every index could miss the
    // counters: count nothing rather than write outside them.
    if ( m_nbins == 0 || m_bin_counts.size() < m_nbins || !m_bin_counts.data() ) return;

    const uint64_t last = m_nbins - 1;
    const double v = static_cast<double>( value );
    if ( !( v >= m_min_value && v <= m_max_value ) ) return;
    const double q = ( v - m_min_value ) / m_width;
    // A NaN quotient comes from 0/0 (minimum = maximum, or one bin over an empty range) or infinite
    // ends: bin 0. The clamp keeps the conversion defined; in range it changes nothing.
    uint64_t index = 0;
    if ( q >= static_cast<double>( last ) ) index = last;
    else if ( q > 0.0 ) index = static_cast<uint64_t>( q );
    ++m_bin_counts.data()[index];
}

} // end of namespace glim

#endif
