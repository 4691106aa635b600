/*
 * Declares a camera that keeps its settings apart from the matrices derived from them. Setters
 * only store a value, without checking it or recomputing anything. Callers therefore change what
 * they need, call update once, and then read the matrices, which stay stale until that call.
 */
#ifndef QIV_VISUAL_CAMERA_H
#define QIV_VISUAL_CAMERA_H

#include "core/numeric/Matrix44.h"
#include "core/numeric/Vector3.h"
#include "core/numeric/XformControl.h"
#include "core/visual/ColorImage.h"

#include <cstdint>

namespace qiv
{

// The viewer's camera. Nothing here draws: update computes the projection and model-view matrices
// into the camera, and snapshot returns a black image of the window size.
class Camera : public XformControl
{
public:
    enum ProjectionType
    {
        Perspective = 0,
        Orthogonal = 1,
        Frustum = 2 // any value other than 0 and 1
    };

    Camera();
    ~Camera() override;

    const char* className() const override { return "qiv::Camera"; }

    virtual void initialize();
    virtual void update();
    // The image takes its size from the current window fields and does not depend on update having
    // run.
    virtual ColorImage snapshot();

    // Takes effect in the projection at the next update, through the ratio of the two sizes.
    void setWindowSize( uint64_t width, uint64_t height )
    {
        m_window_width = width;
        m_window_height = height;
    }

    int32_t projectionType() const { return m_projection_type; }
    const Vector3<float>& initPosition() const { return m_init_position; }
    const Vector3<float>& initUpVector() const { return m_init_up_vector; }
    const Vector3<float>& initLookAt() const { return m_init_lookat; }
    const Vector3<float>& position() const { return m_position; }
    const Vector3<float>& upVector() const { return m_up_vector; }
    const Vector3<float>& lookAt() const { return m_lookat; }
    float fieldOfView() const { return m_field_of_view; }
    float front() const { return m_front; }
    float back() const { return m_back; }
    float left() const { return m_left; }
    float right() const { return m_right; }
    float bottom() const { return m_bottom; }
    float top() const { return m_top; }
    uint64_t windowWidth() const { return m_window_width; }
    uint64_t windowHeight() const { return m_window_height; }

    // Takes a plain integer, so values outside the enum are stored too; update handles them as
    // Frustum.
    void setProjectionType( int32_t type ) { m_projection_type = type; }
    // Changes only the stored initial value; the current position, which update reads, does not
    // move. The same holds for the initial up vector and look-at point.
    void setInitPosition( const Vector3<float>& p ) { m_init_position = p; }
    void setInitUpVector( const Vector3<float>& u ) { m_init_up_vector = u; }
    void setInitLookAt( const Vector3<float>& l ) { m_init_lookat = l; }
    void setPosition( const Vector3<float>& p ) { m_position = p; }
    void setUpVector( const Vector3<float>& u ) { m_up_vector = u; }
    void setLookAt( const Vector3<float>& l ) { m_lookat = l; }
    void setFieldOfView( float fov ) { m_field_of_view = fov; }
    void setFront( float f ) { m_front = f; }
    void setBack( float b ) { m_back = b; }
    void setLeft( float l ) { m_left = l; }
    void setRight( float r ) { m_right = r; }
    void setBottom( float b ) { m_bottom = b; }
    void setTop( float t ) { m_top = t; }
    void setWindowWidth( uint64_t w ) { m_window_width = w; }
    void setWindowHeight( uint64_t h ) { m_window_height = h; }

    // Results of the last update (identity before the first).
    const Matrix44<double>& projectionMatrix() const { return m_projection_matrix; }
    const Matrix44<float>& modelViewMatrix() const { return m_modelview_matrix; }

    // The standard projection matrices, row-major, for column vectors.
    static Matrix44<double> PerspectiveMatrix( double fovy, double aspect, double front, double back );
    static Matrix44<double> OrthogonalMatrix( double left, double right, double bottom, double top, double front, double back );
    static Matrix44<double> FrustumMatrix( double left, double right, double bottom, double top, double front, double back );

private:
    int32_t m_projection_type;
    Vector3<float> m_init_position;
    Vector3<float> m_init_up_vector;
    Vector3<float> m_init_lookat;
    Vector3<float> m_position;
    Vector3<float> m_up_vector;
    Vector3<float> m_lookat;
    // Full vertical angle in degrees, read only for the perspective projection.
    float m_field_of_view;
    // Distances in front of the eye, not z coordinates. They must differ, because each projection
    // divides by back - front.
    float m_front;
    float m_back;
    // Bounds for the orthogonal and frustum projections; perspective ignores them. Opposite bounds
    // must differ, as their difference is a divisor. Update stretches local copies to the window
    // shape, so repeated updates do not accumulate.
    float m_left;
    float m_right;
    float m_bottom;
    float m_top;
    // If either size is zero, update uses an aspect ratio of 1.
    uint64_t m_window_width;
    uint64_t m_window_height;

    // Written together by update, so after it returns both describe the same settings.
    Matrix44<double> m_projection_matrix;
    Matrix44<float> m_modelview_matrix;
};

} // end of namespace qiv

#endif
