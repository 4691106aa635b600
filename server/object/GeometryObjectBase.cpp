#include "server/object/GeometryObjectBase.h"

namespace glim
{

bool MinMaxOfCoords( const float* coords, uint64_t count, qiv::Vector3<float>* min_coord, qiv::Vector3<float>* max_coord )
{
    if ( count < 3 ) return false;
    qiv::Vector3<float> lo( coords[0], coords[1], coords[2] );
    qiv::Vector3<float> hi( lo );
    for ( uint64_t i = 3; i + 3 <= count; i += 3 )
    {
        for ( int k = 0; k < 3; ++k )
        {
            const float v = coords[i + k];
            if ( v < lo[k] ) lo[k] = v;
            if ( v > hi[k] ) hi[k] = v;
        }
    }
    *min_coord = lo;
    *max_coord = hi;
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
