/*
 * Counts values into equal-width bins whose counters live in an array apart from the range and bin
 * number. Range and bin number may be set in either order, since each recomputes the width, but
 * the counters must be allocated before values are added.
 */
#include "server/object/FrequencyTable.h"

#include <algorithm>

namespace glim
{

FrequencyTable::FrequencyTable(): m_min_value( 0.0 ), m_max_value( 0.0 ), m_nbins( 0 ), m_width( 0.0 ), m_bin_counts() {}

const char* FrequencyTable::className() const { return "glim::FrequencyTable"; }

FrequencyTable::~FrequencyTable() { m_bin_counts.release(); }

void FrequencyTable::setRange( double minimum, double maximum )
{
    m_min_value = minimum;
    m_max_value = maximum;
    this->updateWidth();
}

void FrequencyTable::setNumberOfBins( uint64_t n )
{
    m_nbins = n;
    this->updateWidth();
}

void FrequencyTable::updateWidth()
{
    // Range 0 to 10 with 11 bins gives width 1, so only 10 reaches bin 10. One bin divides by
    // zero; the infinity or NaN ends up as bin 0 in add.
    m_width = m_nbins == 0 ? 0.0 : ( m_max_value - m_min_value ) / static_cast<double>( m_nbins - 1 );
}

void FrequencyTable::allocateBins()
{
    uint64_t* counts = m_bin_counts.allocate( m_nbins );
    for ( uint64_t i = 0; i < m_nbins; ++i ) counts[i] = 0;
}

void FrequencyTable::create( const qiv::ValueArray<float>& values )
{
    const uint64_t n = values.size();
    for ( uint64_t i = 0; i < n; ++i ) this->add( values[i] );
}

void FrequencyTable::addCounts( const FrequencyTable& other )
{
    uint64_t* counts = m_bin_counts.data();
    if ( !counts || !other.m_bin_counts.data() ) return;
    // Bins are matched by index alone, and the shorter array bounds the loop.
    const uint64_t n = std::min( m_bin_counts.size(), other.m_bin_counts.size() );
    for ( uint64_t i = 0; i < n; ++i ) counts[i] += other.m_bin_counts[i];
}

uint64_t FrequencyTable::binCount( uint64_t index ) const
{
    if ( index >= m_bin_counts.size() ) return 0;
    return m_bin_counts[index];
}

} // end of namespace glim
