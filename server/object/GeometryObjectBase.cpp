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
    for ( ; i + 12 <= end; i += 12 )
    {
        for ( int c = 0; c < 3; ++c )
        {
            Lanes v;
            std::memcpy( &v, coords + i + 4 * c, sizeof( v ) );
            lo[c] = v < lo[c] ? v : lo[c];
            hi[c] = v > hi[c] ? v : hi[c];
        }
    }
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
