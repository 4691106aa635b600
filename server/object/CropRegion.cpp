/*
 * Restricts points in object space to one shape, whose meaning depends on a type code and six
 * numbers. The point test reads type and numbers directly; the bounding box is derived from both
 * and cached. Because only storing the parameters recomputes that box, the type has to be set
 * first, then the parameters.
 */
#include "server/object/CropRegion.h"

namespace
{

inline float Square( float a )
{
    return a * a;
}

inline bool Between( float low, float value, float high )
{
    return low <= value && value <= high;
}

} // end of namespace

CropRegion::CropRegion():
    m_parameters{ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    m_type( NoCrop ),
    m_max{ 0.0f, 0.0f, 0.0f },
    m_min{ 0.0f, 0.0f, 0.0f }
{
}

void CropRegion::setType( int type )
{
    m_type = type;
}

// Reads six floats whatever the type, so a sphere's caller must also supply all six although only
// the first four are used.
void CropRegion::setParameters( const float* parameters )
{
    for ( int i = 0; i < NumberOfParameters; ++i )
    {
        m_parameters[i] = parameters[i];
    }
    this->updateBoundingBox();
}

bool CropRegion::isEnabled() const
{
    return m_type != NoCrop;
}

bool CropRegion::isInside( const float* point ) const
{
    const float x = point[0];
    const float y = point[1];
    const float z = point[2];
    const float* p = m_parameters;

    // Every comparison is written so that a NaN coordinate fails it.
    switch ( m_type )
    {
    case Box:
        // The first three numbers are the lower corner and the last three the upper one; faces
        // count as inside, and a swapped pair on an axis lets no point through.
        return Between( p[0], x, p[3] ) && Between( p[1], y, p[4] ) && Between( p[2], z, p[5] );
    case Sphere:
        // Squared distances avoid a square root: radius 2 around the origin keeps (0, 0, 2)
        // because 4 <= 4.
        return Square( p[1] - y ) + Square( p[0] - x ) + Square( p[2] - z ) <= Square( p[3] );
    case PillarZ:
    {
        // The centre is that of the base, not the middle: p[2] = 1 with height p[4] = 2 keeps z
        // from 1 to 3, both ends included.
        const float top = p[2] + p[4];
        return Square( p[1] - y ) + Square( p[0] - x ) <= Square( p[3] ) && Between( p[2], z, top );
    }
    case PillarX:
    {
        const float top = p[0] + p[4];
        return Square( p[2] - z ) + Square( p[1] - y ) <= Square( p[3] ) && Between( p[0], x, top );
    }
    case PillarY:
    {
        const float top = p[1] + p[4];
        return Square( p[2] - z ) + Square( p[0] - x ) <= Square( p[3] ) && Between( p[1], y, top );
    }
    default:
        return true;
    }
}

void CropRegion::updateBoundingBox()
{
    const float* p = m_parameters;
    switch ( m_type )
    {
    case Sphere:
        m_max[0] = p[0] + p[3];
        m_max[1] = p[1] + p[3];
        m_max[2] = p[2] + p[3];
        m_min[0] = p[0] - p[3];
        m_min[1] = p[1] - p[3];
        m_min[2] = p[2] - p[3];
        break;
    case PillarZ:
        m_max[0] = p[0] + p[3];
        m_max[1] = p[1] + p[3];
        m_max[2] = p[2] + p[4];
        m_min[0] = p[0] - p[3];
        m_min[1] = p[1] - p[3];
        m_min[2] = p[2];
        break;
    case PillarX:
        m_max[0] = p[0] + p[4];
        m_max[1] = p[1] + p[3];
        m_max[2] = p[2] + p[3];
        m_min[0] = p[0];
        m_min[1] = p[1] - p[3];
        m_min[2] = p[2] - p[3];
        break;
    case PillarY:
        m_max[0] = p[0] + p[3];
        m_max[1] = p[1] + p[4];
        m_max[2] = p[2] + p[3];
        m_min[0] = p[0] - p[3];
        m_min[1] = p[1];
        m_min[2] = p[2] - p[3];
        break;
    default:
        // The box formula serves the box, no crop and any unknown type.
        m_max[0] = p[3];
        m_max[1] = p[4];
        m_max[2] = p[5];
        m_min[0] = p[0];
        m_min[1] = p[1];
        m_min[2] = p[2];
        break;
    }
}
