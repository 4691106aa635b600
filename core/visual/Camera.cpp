/*
 * Computes the camera's matrices from its stored settings. On update, the window's aspect ratio
 * and the projection type select and feed one of three static matrix builders, and the current
 * position, up vector and look-at point give the model-view matrix. The builders use no camera
 * state, so they can be called on their own.
 */
#include "core/visual/Camera.h"

#include "core/numeric/LookAtMatrix.h"

#include <cmath>

namespace qiv
{

Camera::Camera():
    XformControl(),
    m_projection_type( 0 ),
    m_field_of_view( 0.0f ),
    m_front( 0.0f ),
    m_back( 0.0f ),
    m_left( 0.0f ),
    m_right( 0.0f ),
    m_bottom( 0.0f ),
    m_top( 0.0f ),
    m_window_width( 0 ),
    m_window_height( 0 ),
    m_projection_matrix( Matrix44<double>::Identity() ),
    m_modelview_matrix( Matrix44<float>::Identity() )
{
    // A virtual call made here would not reach a derived override, so a derived class has to apply
    // its own defaults.
    Camera::initialize();
}

Camera::~Camera()
{
}

// Overwrites the settings held by this class, including the window size, but leaves both matrices
// as they were until update runs.
void Camera::initialize()
{
    m_projection_type = Perspective;
    m_init_position.set( 0.0f, 0.0f, 12.0f );
    m_init_up_vector.set( 0.0f, 1.0f, 0.0f );
    m_init_lookat.set( 0.0f, 0.0f, 0.0f );
    m_position.set( 0.0f, 0.0f, 12.0f );
    m_up_vector.set( 0.0f, 1.0f, 0.0f );
    m_lookat.set( 0.0f, 0.0f, 0.0f );
    m_field_of_view = 45.0f;
    m_front = 1.0f;
    m_back = 2000.0f;
    m_left = -5.0f;
    m_right = 5.0f;
    m_bottom = -5.0f;
    m_top = 5.0f;
    m_window_width = 512;
    m_window_height = 512;
}

void Camera::update()
{
    // An empty window has no shape; it is treated as square rather than giving non-finite matrices.
    float aspect = 1.0f;
    if ( m_window_width != 0 && m_window_height != 0 )
    {
        aspect = static_cast<float>( m_window_width ) / static_cast<float>( m_window_height );
    }

    if ( m_projection_type == Perspective )
    {
        m_projection_matrix = PerspectiveMatrix( m_field_of_view, aspect, m_front, m_back );
    }
    else
    {
        float l = m_left;
        float r = m_right;
        float b = m_bottom;
        float t = m_top;
        // The longer window side gets the wider range, so a unit has the same length in both
        // directions when the bounds are square. With bounds of -5 to 5, a 1024 x 512 window
        // (aspect 2) gives -10 to 10 across, and a 512 x 1024 window (aspect 0.5) gives -10 to 10
        // upwards.
        if ( aspect >= 1.0f )
        {
            l = m_left * aspect;
            r = m_right * aspect;
        }
        else
        {
            b = m_bottom / aspect;
            t = m_top / aspect;
        }
        if ( m_projection_type == Orthogonal ) m_projection_matrix = OrthogonalMatrix( l, r, b, t, m_front, m_back );
        else m_projection_matrix = FrustumMatrix( l, r, b, t, m_front, m_back );
    }

    m_modelview_matrix = LookAtMatrix( m_position, m_up_vector, m_lookat );
}

ColorImage Camera::snapshot()
{
    // No frame buffer to read back: the window's image is black.
    return ColorImage( m_window_width, m_window_height );
}

Matrix44<double> Camera::PerspectiveMatrix( double fovy, double aspect, double front, double back )
{
    const double pi = 3.14159265358979323846;
    // Half the vertical angle, in radians: 45 degrees gives a cotangent of about 2.414, and aspect
    // 2 halves that for x only. An angle of 0 would divide by zero.
    const double half = fovy / 2.0 * pi / 180.0;
    const double cot = std::cos( half ) / std::sin( half );
    const double depth = back - front;
    return Matrix44<double>( cot / aspect, 0.0, 0.0, 0.0,
                             0.0, cot, 0.0, 0.0,
                             0.0, 0.0, -( back + front ) / depth, -2.0 * front * back / depth,
                             0.0, 0.0, -1.0, 0.0 );
}

Matrix44<double> Camera::OrthogonalMatrix( double left, double right, double bottom, double top, double front, double back )
{
    // Maps the box to -1..1 on each axis, with z = -front going to -1 and z = -back to 1. The last
    // row keeps w at 1, so size does not depend on distance.
    return Matrix44<double>( 2.0 / ( right - left ), 0.0, 0.0, -( right + left ) / ( right - left ),
                             0.0, 2.0 / ( top - bottom ), 0.0, -( top + bottom ) / ( top - bottom ),
                             0.0, 0.0, -2.0 / ( back - front ), -( back + front ) / ( back - front ),
                             0.0, 0.0, 0.0, 1.0 );
}

Matrix44<double> Camera::FrustumMatrix( double left, double right, double bottom, double top, double front, double back )
{
    // The bounds are measured on the front plane, so moving front alters the view angle: a width
    // of 10 gives an x scale of 0.2 at front 1 and 0.4 at front 2.
    return Matrix44<double>( 2.0 * front / ( right - left ), 0.0, ( right + left ) / ( right - left ), 0.0,
                             0.0, 2.0 * front / ( top - bottom ), ( top + bottom ) / ( top - bottom ), 0.0,
                             0.0, 0.0, -( back + front ) / ( back - front ), -2.0 * front * back / ( back - front ),
                             0.0, 0.0, -1.0, 0.0 );
}

} // end of namespace qiv
