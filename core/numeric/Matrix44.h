/*
 * Sixteen values held inside the object make up a 4x4 matrix that can serve as a transform of
 * points in space. Transforms start from Translation, Scaling or a 3x3 linear part and are chained
 * by multiplication, where the right-hand factor acts on the point first. transform() applies the
 * matrix to four values, and transformPoint() wraps it for a point with w = 1. Both determinant()
 * and invert() rest on the private cofactor(), which reads the current elements, so inversion
 * gathers every cofactor before it writes.
 */
#ifndef QIV_NUMERIC_MATRIX44_H
#define QIV_NUMERIC_MATRIX44_H

#include "core/numeric/Matrix33.h"
#include "core/numeric/Vector3.h"

#include <ostream>

namespace qiv
{

// Row-major 4x4 matrix: element (r, c) is the (4r + c)-th. Points are column vectors (M x p), so a
// transform's translation lies in column 3.
template <typename T>
class Matrix44
{
public:
    typedef T value_type;

    // Zero matrix; Identity() for the unit matrix.
    Matrix44(): m_elements{} {}

    Matrix44( T e00, T e01, T e02, T e03, T e10, T e11, T e12, T e13, T e20, T e21, T e22, T e23, T e30, T e31,
              T e32, T e33 ):
        m_elements{ e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33 }
    {
    }

    explicit Matrix44( const T elements[16] )
    {
        for ( int i = 0; i < 16; ++i ) m_elements[i] = elements[i];
    }

    // Widening or narrowing copy, element by element.
    template <typename U>
    explicit Matrix44( const Matrix44<U>& other )
    {
        for ( int i = 0; i < 16; ++i ) m_elements[i] = static_cast<T>( other[i] );
    }

    // Linear part m, zero translation, (3,3) = 1.
    explicit Matrix44( const Matrix33<T>& m ):
        m_elements{ m[0], m[1], m[2], T( 0 ), m[3], m[4], m[5], T( 0 ), m[6], m[7], m[8], T( 0 ), T( 0 ), T( 0 ), T( 0 ), T( 1 ) }
    {
    }

    static Matrix44 Identity() { return Matrix44( 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 ); }
    static Matrix44 Zero() { return Matrix44(); }
    // The offsets go to elements 3, 7 and 11. Order matters when chaining: Translation(1, 0, 0) *
    // Scaling(2, 2, 2) takes (3, 0, 0) to (7, 0, 0), the reverse product to (8, 0, 0).
    static Matrix44 Translation( T x, T y, T z ) { return Matrix44( 1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1 ); }
    static Matrix44 Scaling( T x, T y, T z ) { return Matrix44( x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 ); }

    void setIdentity() { *this = Identity(); }
    void setZero() { *this = Zero(); }

    // Flat row-major access, no range check.
    T& operator[]( int i ) { return m_elements[i]; }
    const T& operator[]( int i ) const { return m_elements[i]; }
    T& operator()( int r, int c ) { return m_elements[4 * r + c]; }
    const T& operator()( int r, int c ) const { return m_elements[4 * r + c]; }

    T* data() { return m_elements; }
    const T* data() const { return m_elements; }

    // Upper-left 3x3 block.
    Matrix33<T> linear() const
    {
        // Skips elements 3, 7 and 11 and the whole last row, so translation and any perspective
        // part are dropped.
        const T* m = m_elements;
        return Matrix33<T>( m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10] );
    }

    Matrix44 transposed() const
    {
        // Filled as a separate matrix: swapping indices straight into this one would overwrite
        // elements still to be read.
        Matrix44 t;
        for ( int r = 0; r < 4; ++r )
        {
            for ( int c = 0; c < 4; ++c ) t( c, r ) = ( *this )( r, c );
        }
        return t;
    }

    Matrix44& transpose() { return *this = this->transposed(); }

    T determinant() const
    {
        T d = T( 0 );
        // cofactor() already carries the alternating sign, so the terms are simply added.
        for ( int c = 0; c < 4; ++c ) d = d + m_elements[c] * this->cofactor( 0, c );
        return d;
    }

    // Adjugate by cofactors, determinant by expansion along row 0, one reciprocal. No singularity test.
    Matrix44& invert()
    {
        // Kept apart from the elements because cofactor() reads them; writing results as they come
        // would spoil the later cofactors.
        T cof[16];
        for ( int r = 0; r < 4; ++r )
        {
            for ( int c = 0; c < 4; ++c ) cof[4 * r + c] = this->cofactor( r, c );
        }
        T d = T( 0 );
        // The first four entries of cof belong to row 0, so the determinant needs no further
        // minors.
        for ( int c = 0; c < 4; ++c ) d = d + m_elements[c] * cof[c];
        // Taken in T, unlike the 3x3 inverse, which divides in double. The determinant is not
        // handed out either: a caller that must rule out a zero calls determinant() beforehand.
        const T inv = T( 1 ) / d;
        for ( int r = 0; r < 4; ++r )
        {
            // The swapped index makes the transpose of the cofactors. For Translation(1, 2, 3),
            // element (0, 3) takes cofactor (3, 0), which is -1, over a determinant of 1: the
            // inverse moves x back by 1.
            for ( int c = 0; c < 4; ++c ) m_elements[4 * r + c] = cof[4 * c + r] * inv;
        }
        return *this;
    }

    Matrix44 inverted() const
    {
        Matrix44 m( *this );
        return m.invert();
    }

    Matrix44& operator*=( const Matrix44& other )
    {
        // Into a temporary: other may be this matrix.
        Matrix44 result;
        for ( int r = 0; r < 4; ++r )
        {
            for ( int c = 0; c < 4; ++c )
            {
                // Starts from the first product, then adds k = 1 to 3 in order; regrouping the sum
                // can change floating-point results in the last bits.
                T sum = ( *this )( r, 0 ) * other( 0, c );
                for ( int k = 1; k < 4; ++k ) sum = sum + ( *this )( r, k ) * other( k, c );
                result( r, c ) = sum;
            }
        }
        return *this = result;
    }

    Matrix44& operator+=( const Matrix44& other )
    {
        for ( int i = 0; i < 16; ++i ) m_elements[i] += other.m_elements[i];
        return *this;
    }
    Matrix44& operator-=( const Matrix44& other )
    {
        for ( int i = 0; i < 16; ++i ) m_elements[i] -= other.m_elements[i];
        return *this;
    }
    // By value, so a factor that is an element of this matrix keeps its old value throughout the
    // loop.
    Matrix44& operator*=( T s )
    {
        for ( int i = 0; i < 16; ++i ) m_elements[i] *= s;
        return *this;
    }

    friend Matrix44 operator*( Matrix44 a, const Matrix44& b ) { return a *= b; }
    friend Matrix44 operator+( Matrix44 a, const Matrix44& b ) { return a += b; }
    friend Matrix44 operator-( Matrix44 a, const Matrix44& b ) { return a -= b; }
    friend Matrix44 operator*( Matrix44 a, T s ) { return a *= s; }
    friend Matrix44 operator*( T s, Matrix44 a ) { return a *= s; }

    // (x, y, z, w) = M x (v, w); out receives four values.
    void transform( const T in[4], T out[4] ) const
    {
        // in and out must not overlap: out[0] is written before rows 1 to 3 have read in[0].
        for ( int r = 0; r < 4; ++r )
        {
            const T* m = m_elements + 4 * r;
            out[r] = m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3];
        }
    }

    // M x (p, 1) without the division by w (affine use).
    Vector3<T> transformPoint( const Vector3<T>& p ) const
    {
        // The 1 is what brings in column 3, the translation. The resulting w is dropped, so a
        // matrix whose last row is not (0, 0, 0, 1) needs transform() and a division by out[3].
        const T in[4] = { p[0], p[1], p[2], T( 1 ) };
        T out[4];
        this->transform( in, out );
        return Vector3<T>( out[0], out[1], out[2] );
    }

    // Element by element and exact, so an inverse multiplied back may differ from Identity() by
    // rounding alone.
    friend bool operator==( const Matrix44& a, const Matrix44& b )
    {
        for ( int i = 0; i < 16; ++i )
        {
            if ( !( a.m_elements[i] == b.m_elements[i] ) ) return false;
        }
        return true;
    }
    friend bool operator!=( const Matrix44& a, const Matrix44& b ) { return !( a == b ); }

private:
    // Signed 3x3 minor without row r and column c.
    T cofactor( int r, int c ) const
    {
        T m[9];
        int k = 0;
        // Collects the nine remaining elements in row order: r = 0, c = 3 leaves elements 4, 5, 6,
        // 8, 9, 10, 12, 13, 14. The expansion below counts on that order.
        for ( int i = 0; i < 4; ++i )
        {
            if ( i == r ) continue;
            for ( int j = 0; j < 4; ++j )
            {
                if ( j == c ) continue;
                m[k++] = m_elements[4 * i + j];
            }
        }
        const T minor = m[0] * ( m[4] * m[8] - m[5] * m[7] ) - m[1] * ( m[3] * m[8] - m[5] * m[6] ) +
                        m[2] * ( m[3] * m[7] - m[4] * m[6] );
        // Checkerboard sign: (0, 0) keeps the minor, (0, 1) and (3, 0) negate it.
        return ( ( r + c ) % 2 == 0 ) ? minor : -minor;
    }

    // Row-major and contiguous, as data() hands it out; code that expects column-major order needs
    // transposed() first.
    T m_elements[16];
};

template <typename T>
inline std::ostream& operator<<( std::ostream& os, const Matrix44<T>& m )
{
    for ( int r = 0; r < 4; ++r )
    {
        os << m( r, 0 ) << " " << m( r, 1 ) << " " << m( r, 2 ) << " " << m( r, 3 );
        if ( r < 3 ) os << "\n";
    }
    return os;
}

typedef Matrix44<float> Matrix44f;
typedef Matrix44<double> Matrix44d;

} // end of namespace qiv

#endif
