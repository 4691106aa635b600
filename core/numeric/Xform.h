#ifndef QIV_NUMERIC_XFORM_H
#define QIV_NUMERIC_XFORM_H

#include "core/numeric/Matrix33.h"
#include "core/numeric/Matrix44.h"
#include "core/numeric/Vector3.h"

namespace qiv
{

// A 4x4 transform (linear part in the upper-left block, translation in column 3) with its rotation and
// per-axis scaling kept apart.
class Xform : public Matrix44<float>
{
public:
    Xform(): Matrix44<float>( Matrix44<float>::Identity() ), m_rotation( Matrix33<float>::Identity() ), m_scaling( 1.0f, 1.0f, 1.0f ) {}

    virtual const char* className() const { return "qiv::Xform"; }
    virtual ~Xform() {}

    Matrix44<float>& matrix() { return *this; }
    const Matrix44<float>& matrix() const { return *this; }

    Matrix33<float>& rotation() { return m_rotation; }
    const Matrix33<float>& rotation() const { return m_rotation; }

    Vector3<float>& scaling() { return m_scaling; }
    const Vector3<float>& scaling() const { return m_scaling; }

    Vector3<float> translation() const
    {
        const Matrix44<float>& m = *this;
        return Vector3<float>( m( 0, 3 ), m( 1, 3 ), m( 2, 3 ) );
    }

    // Back to the identity transform.
    void setIdentity()
    {
        Matrix44<float>::setIdentity();
        m_rotation.setIdentity();
        m_scaling.set( 1.0f, 1.0f, 1.0f );
    }

    // Turns the transform by r in world space: applied after the existing transform, translation included.
    void rotate( const Matrix33<float>& r )
    {
        Matrix44<float> turned( r );
        turned *= static_cast<const Matrix44<float>&>( *this );
        static_cast<Matrix44<float>&>( *this ) = turned;
        Matrix33<float> rotation( r );
        rotation *= m_rotation;
        m_rotation = rotation;
    }

    // Rows 0 to 2 (translation included) times the per-axis factor; the scaling records it.
    void scale( const Vector3<float>& s )
    {
        Matrix44<float>& m = *this;
        for ( int r = 0; r < 3; ++r )
        {
            for ( int c = 0; c < 4; ++c ) m( r, c ) = m( r, c ) * s[r];
            m_scaling[r] = m_scaling[r] * s[r];
        }
    }

    // Adds t to the translation column.
    void translate( const Vector3<float>& t )
    {
        Matrix44<float>& m = *this;
        for ( int r = 0; r < 3; ++r ) m( r, 3 ) = m( r, 3 ) + t[r];
    }

private:
    Matrix33<float> m_rotation;
    Vector3<float> m_scaling;
};

} // end of namespace qiv

#endif
