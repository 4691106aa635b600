/*
 * Keeps an object's two boxes and derives from them the centres and per-axis scaling that relate
 * one to the other. Each box setter marks its box as set and recomputes the derived values at
 * once, so between two setter calls they mix the new box with the previous or default other one.
 */
#include "server/object/ObjectBase.h"

#include <cmath>

namespace glim
{

// The scaling starts at zero, not at the 1 that two equal default cubes would give, and stays so
// until a box is set.
ObjectBase::ObjectBase():
    qiv::XformControl(),
    m_name( "unknown" ),
    m_min_object_coord( -3.0f, -3.0f, -3.0f ),
    m_max_object_coord( 3.0f, 3.0f, 3.0f ),
    m_min_external_coord( -3.0f, -3.0f, -3.0f ),
    m_max_external_coord( 3.0f, 3.0f, 3.0f ),
    m_has_min_max_object_coords( false ),
    m_has_min_max_external_coords( false ),
    m_object_center( 0.0f, 0.0f, 0.0f ),
    m_external_center( 0.0f, 0.0f, 0.0f ),
    m_normalize_scaling( 0.0f, 0.0f, 0.0f ),
    m_flag( true )
{
}

ObjectBase::~ObjectBase() {}

void ObjectBase::setMinMaxObjectCoords( const qiv::Vector3<float>& min_coord, const qiv::Vector3<float>& max_coord )
{
    m_min_object_coord = min_coord;
    m_max_object_coord = max_coord;
    m_has_min_max_object_coords = true;
    this->updateNormalizeParameters();
}

void ObjectBase::setMinMaxExternalCoords( const qiv::Vector3<float>& min_coord, const qiv::Vector3<float>& max_coord )
{
    m_min_external_coord = min_coord;
    m_max_external_coord = max_coord;
    m_has_min_max_external_coords = true;
    this->updateNormalizeParameters();
}

void ObjectBase::updateNormalizeParameters()
{
    m_object_center = ( m_min_object_coord + m_max_object_coord ) * 0.5f;
    m_external_center = ( m_min_external_coord + m_max_external_coord ) * 0.5f;

    float e[3];
    float r[3];
    for ( int i = 0; i < 3; ++i )
    {
        e[i] = m_max_object_coord[i] - m_min_object_coord[i];
        const float external = m_max_external_coord[i] - m_min_external_coord[i];
        // Object extent 0 to 2 in an external extent -3 to 3 gives ratio 3. A zero extent yields
        // infinity or NaN here, which is why the flat test below comes before an axis uses its own
        // ratio.
        r[i] = external / e[i];
    }
    // A flat axis takes the larger ratio of the other two; its own ratio divides by ~0.
    const auto flat = []( float extent ) { return std::fabs( static_cast<double>( extent ) ) < 1.0e-6; };
    const float sx = flat( e[0] ) ? ( r[1] > r[2] ? r[1] : r[2] ) : r[0];
    const float sy = flat( e[1] ) ? ( r[0] > r[2] ? r[0] : r[2] ) : r[1];
    const float sz = flat( e[2] ) ? ( r[0] > r[1] ? r[0] : r[1] ) : r[2];
    m_normalize_scaling.set( sx, sy, sz );
}

} // end of namespace glim
