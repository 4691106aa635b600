#ifndef GLIM_PARTICLE_VALUE_DENSITY_MAP_H
#define GLIM_PARTICLE_VALUE_DENSITY_MAP_H

#include "core/numeric/ValueArray.h"

#include <cstdint>

namespace glim
{

// Density of a node value read from a sampler's density map, indexed over the colour map's range
// [minimum, maximum] (not the opacity map's): f = (v - minimum) x (R - 1) / (maximum - minimum) in single
// precision, truncated and held within the R entries. A NaN position takes the last entry, so a zero-width
// range still reads inside the table. A map without entries gives density 0.
class ValueDensityMap
{
public:
    ValueDensityMap( const qiv::ValueArray<float>& densities, uint64_t resolution, float minimum, float maximum ):
        m_densities( densities.data() ),
        m_last( 0 ),
        m_minimum( minimum ),
        m_scale( 0.0f ),
        m_empty( true )
    {
        // The map may be shorter than the resolution claims (a failed allocation leaves it empty).
        const uint64_t n = resolution < densities.size() ? resolution : densities.size();
        m_last = n > 0 ? n - 1 : 0;
        m_empty = ( n == 0 );
        m_scale = static_cast<float>( resolution - ( resolution > 0 ? 1 : 0 ) ) / ( maximum - minimum );
    }

    uint64_t index( const float value ) const
    {
        const float f = ( value - m_minimum ) * m_scale;
        if ( f != f ) return m_last;
        if ( f < 0.0f ) return 0;
        // The float of 2^64 and above cannot be converted; they are past every table.
        if ( !( f < 18446744073709551616.0f ) ) return m_last;
        const uint64_t i = static_cast<uint64_t>( f );
        return i > m_last ? m_last : i;
    }

    float density( const float value ) const { return m_empty ? 0.0f : m_densities[this->index( value )]; }

private:
    const float* m_densities;
    uint64_t m_last;
    float m_minimum;
    float m_scale;
    bool m_empty;
};

} // end of namespace glim

#endif
