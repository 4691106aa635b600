#ifndef QIV_NUMERIC_LOOK_AT_MATRIX_H
#define QIV_NUMERIC_LOOK_AT_MATRIX_H

#include "core/numeric/Matrix44.h"
#include "core/numeric/Vector3.h"

namespace qiv
{

// Viewing matrix of a camera at eye looking at target: rotation rows s, u, -f and the eye mapped to the
// origin. All in single precision.
inline Matrix44<float> LookAtMatrix( const Vector3<float>& eye, const Vector3<float>& up, const Vector3<float>& target )
{
    const Vector3<float> u0 = up.normalized();
    Vector3<float> f = target - eye;
    Vector3<float> s = f.cross( u0 );
    Vector3<float> u = s.cross( f );
    f.normalize();
    s.normalize();
    u.normalize();
    return Matrix44<float>( s.x(), s.y(), s.z(), -s.dot( eye ),
                            u.x(), u.y(), u.z(), -u.dot( eye ),
                            -f.x(), -f.y(), -f.z(), f.dot( eye ),
                            0.0f, 0.0f, 0.0f, 1.0f );
}

} // end of namespace qiv

#endif
