#include "server/object/GeometryObjectBase.h"

#include <cstring>

namespace glim
{

// Four triples at a time in three vectors of four lanes, each lane keeping one axis: the box of a
// volume is computed at every import, and a scalar scan costs as much as reading the coordinates.
bool MinMaxOfCoords( const float* coords, uint64_t count, qiv::Vector3<float>* min_coord, qiv::Vector3<float>* max_coord )
{
    if ( count < 3 ) return false;
    typedef float Lanes __attribute__( ( vector_size( 16 ) ) );
    const float x = coords[0];
    const float y = coords[1];
    const float z = coords[2];
    Lanes lo[3] = { { x, y, z, x }, { y, z, x, y }, { z, x, y, z } };
    Lanes hi[3] = { lo[0], lo[1], lo[2] };
    const uint64_t end = count - count % 3;
    uint64_t i = 3;
    // The three vectors are named, not indexed, so that they stay in registers.
    Lanes lo0 = lo[0], lo1 = lo[1], lo2 = lo[2];
    Lanes hi0 = hi[0], hi1 = hi[1], hi2 = hi[2];
    for ( ; i + 12 <= end; i += 12 )
    {
        Lanes v0;
        Lanes v1;
        Lanes v2;
        std::memcpy( &v0, coords + i, sizeof( v0 ) );
        std::memcpy( &v1, coords + i + 4, sizeof( v1 ) );
        std::memcpy( &v2, coords + i + 8, sizeof( v2 ) );
        lo0 = v0 < lo0 ? v0 : lo0;
        hi0 = v0 > hi0 ? v0 : hi0;
        lo1 = v1 < lo1 ? v1 : lo1;
        hi1 = v1 > hi1 ? v1 : hi1;
        lo2 = v2 < lo2 ? v2 : lo2;
        hi2 = v2 > hi2 ? v2 : hi2;
    }
    lo[0] = lo0, lo[1] = lo1, lo[2] = lo2;
    hi[0] = hi0, hi[1] = hi1, hi[2] = hi2;
    qiv::Vector3<float> l( x, y, z );
    qiv::Vector3<float> h( l );
    for ( int c = 0; c < 3; ++c )
    {
        for ( int lane = 0; lane < 4; ++lane )
        {
            const int k = ( 4 * c + lane ) % 3;
            if ( lo[c][lane] < l[k] ) l[k] = lo[c][lane];
            if ( hi[c][lane] > h[k] ) h[k] = hi[c][lane];
        }
    }
    for ( ; i + 3 <= end; i += 3 )
    {
        for ( int k = 0; k < 3; ++k )
        {
            const float v = coords[i + k];
            if ( v < l[k] ) l[k] = v;
            if ( v > h[k] ) h[k] = v;
        }
    }
    *min_coord = l;
    *max_coord = h;
    return true;
}

GeometryObjectBase::GeometryObjectBase(): ObjectBase() {}

GeometryObjectBase::~GeometryObjectBase() { this->clear(); }

void GeometryObjectBase::updateMinMaxCoords()
{
    // Without vertices there is no box to compute: the boxes stay as they are.
    qiv::Vector3<float> lo;
    qiv::Vector3<float> hi;
    if ( !MinMaxOfCoords( m_coords.data(), m_coords.size(), &lo, &hi ) ) return;
    this->setMinMaxObjectCoords( lo, hi );
    if ( !this->hasMinMaxExternalCoords() ) this->setMinMaxExternalCoords( lo, hi );
}

void GeometryObjectBase::clear()
{
    m_coords.release();
    m_colors.release();
    m_normals.release();
}

} // end of namespace glim
