#ifndef GLIM_CELL_XORSHIFT128_H
#define GLIM_CELL_XORSHIFT128_H

#include <cstdint>

namespace glim
{

// xorshift128 with the published seeds. The cells and the samplers draw from it, so their sequences
// are fixed by the seeds when one thread draws.
class Xorshift128
{
public:
    constexpr Xorshift128(): m_x( 123456789u ), m_y( 362436069u ), m_z( 521288629u ), m_w( 88675123u ) {}

    uint32_t next()
    {
        const uint32_t t = m_x ^ ( m_x << 11 );
        m_x = m_y;
        m_y = m_z;
        m_z = m_w;
        m_w = m_w ^ ( m_w >> 19 ) ^ t ^ ( t >> 8 );
        return m_w;
    }

    // One of the 2^24 values k / 2^24 in [0, 1); the conversion is exact.
    float uniform() { return ToUniform( this->next() ); }

    static float ToUniform( uint32_t w ) { return static_cast<float>( w >> 8 ) * ( 1.0f / 16777216.0f ); }

private:
    uint32_t m_x;
    uint32_t m_y;
    uint32_t m_z;
    uint32_t m_w;
};

} // end of namespace glim

#endif
