/*
 * Nine values held inside the object make up a 3x3 matrix, with its arithmetic, inverse,
 * comparison and text output. The operators that return a new matrix copy their left operand and
 * run the compound form on the copy, and inverted() does the same with invert(). Transposing goes
 * the other way: transpose() assigns what transposed() built. Products, transposes and inverses
 * read all the old elements they need before the first is overwritten, so the in-place forms are
 * built around that order. Indices are unchecked throughout.
 */
#ifndef QIV_NUMERIC_MATRIX33_H
#define QIV_NUMERIC_MATRIX33_H

#include "core/numeric/Vector3.h"

#include <ostream>

namespace qiv
{

// Row-major 3x3 matrix: element (r, c) is the (3r + c)-th.
template <typename T>
class Matrix33
{
public:
    typedef T value_type;

    // Zero matrix; Identity() for the unit matrix.
    Matrix33(): m_elements{} {}

    Matrix33( T e00, T e01, T e02, T e10, T e11, T e12, T e20, T e21, T e22 ):
        m_elements{ e00, e01, e02, e10, e11, e12, e20, e21, e22 }
    {
    }

    // The parameter is a plain pointer despite the [9], so the caller must supply at least nine
    // values, in row-major order.
    explicit Matrix33( const T elements[9] )
    {
        for ( int i = 0; i < 9; ++i ) m_elements[i] = elements[i];
    }

    // Rows r0, r1, r2.
    Matrix33( const Vector3<T>& r0, const Vector3<T>& r1, const Vector3<T>& r2 ):
        m_elements{ r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2] }
    {
    }

    // Explicit because going from double to float rounds. Elements are read through operator[], as
    // Matrix33<U> is a different class whose private array is out of reach here.
    template <typename U>
    explicit Matrix33( const Matrix33<U>& other )
    {
        for ( int i = 0; i < 9; ++i ) m_elements[i] = static_cast<T>( other[i] );
    }

    static Matrix33 Identity() { return Matrix33( 1, 0, 0, 0, 1, 0, 0, 0, 1 ); }
    static Matrix33 Zero() { return Matrix33(); }

    void setIdentity() { *this = Identity(); }
    void setZero() { *this = Zero(); }

    // Flat row-major access, no range check.
    T& operator[]( int i ) { return m_elements[i]; }
    const T& operator[]( int i ) const { return m_elements[i]; }
    // (1, 2) is element 5. A column of 3 is not caught: (0, 3) lands on element 3, which is (1,
    // 0).
    T& operator()( int r, int c ) { return m_elements[3 * r + c]; }
    const T& operator()( int r, int c ) const { return m_elements[3 * r + c]; }

    T* data() { return m_elements; }
    const T* data() const { return m_elements; }

    Vector3<T> row( int r ) const { return Vector3<T>( m_elements[3 * r], m_elements[3 * r + 1], m_elements[3 * r + 2] ); }
    Vector3<T> column( int c ) const { return Vector3<T>( m_elements[c], m_elements[3 + c], m_elements[6 + c] ); }

    Matrix33 transposed() const
    {
        const T* m = m_elements;
        return Matrix33( m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8] );
    }

    // The transposed copy is complete before the assignment, so no element is lost to an earlier
    // write.
    Matrix33& transpose() { return *this = this->transposed(); }

    // Expansion along row 0. Rows (1, 2, 3), (0, 1, 4), (5, 6, 0) give 1 x (-24) - 2 x (-20) + 3 x
    // (-5) = 1.
    T determinant() const
    {
        const T* m = m_elements;
        return m[0] * ( m[4] * m[8] - m[5] * m[7] ) - m[1] * ( m[3] * m[8] - m[5] * m[6] ) +
               m[2] * ( m[3] * m[7] - m[4] * m[6] );
    }

    // Adjugate times 1/d, the reciprocal taken in double. No singularity test: d = 0 gives non-finite
    // elements, and callers that need a regular matrix test the determinant themselves.
    Matrix33& invert( T* determinant = nullptr )
    {
        const T* m = m_elements;
        // Cofactors with their signs folded into the order of the subtraction. All nine, and the
        // determinant, must be taken before the first write below, since m points at the elements
        // being replaced.
        const T c00 = m[4] * m[8] - m[5] * m[7];
        const T c01 = m[5] * m[6] - m[3] * m[8];
        const T c02 = m[3] * m[7] - m[4] * m[6];
        const T c10 = m[2] * m[7] - m[1] * m[8];
        const T c11 = m[0] * m[8] - m[2] * m[6];
        const T c12 = m[1] * m[6] - m[0] * m[7];
        const T c20 = m[1] * m[5] - m[2] * m[4];
        const T c21 = m[2] * m[3] - m[0] * m[5];
        const T c22 = m[0] * m[4] - m[1] * m[3];
        const T d = this->determinant();
        // Stored even when it is zero, so a caller can test it after the call; the old elements
        // are gone by then, unless inverted() was used.
        if ( determinant ) *determinant = d;
        const T r = static_cast<T>( 1.0 / static_cast<double>( d ) );
        m_elements[0] = c00 * r;
        // Row and column swap here: cofactor (1, 0) goes to element (0, 1). For rows (1, 2, 0),
        // (0, 1, 0), (0, 0, 1), c10 is -2 and d is 1, so element 1 becomes -2.
        m_elements[1] = c10 * r;
        m_elements[2] = c20 * r;
        m_elements[3] = c01 * r;
        m_elements[4] = c11 * r;
        m_elements[5] = c21 * r;
        m_elements[6] = c02 * r;
        m_elements[7] = c12 * r;
        m_elements[8] = c22 * r;
        return *this;
    }

    Matrix33 inverted( T* determinant = nullptr ) const
    {
        Matrix33 m( *this );
        return m.invert( determinant );
    }

    Matrix33& operator*=( const Matrix33& other )
    {
        // Into a temporary: other may be this matrix.
        Matrix33 result;
        for ( int r = 0; r < 3; ++r )
        {
            for ( int c = 0; c < 3; ++c )
            {
                // The three products are added in a fixed order; with floating-point elements
                // another order can change the last bits.
                T sum = ( *this )( r, 0 ) * other( 0, c );
                sum = sum + ( *this )( r, 1 ) * other( 1, c );
                sum = sum + ( *this )( r, 2 ) * other( 2, c );
                result( r, c ) = sum;
            }
        }
        return *this = result;
    }

    Matrix33& operator+=( const Matrix33& other )
    {
        for ( int i = 0; i < 9; ++i ) m_elements[i] += other.m_elements[i];
        return *this;
    }
    Matrix33& operator-=( const Matrix33& other )
    {
        for ( int i = 0; i < 9; ++i ) m_elements[i] -= other.m_elements[i];
        return *this;
    }
    // The factor is taken by value, so m *= m[0] scales all nine by the old m[0], though that
    // element changes first.
    Matrix33& operator*=( T s )
    {
        for ( int i = 0; i < 9; ++i ) m_elements[i] *= s;
        return *this;
    }

    friend Matrix33 operator*( Matrix33 a, const Matrix33& b ) { return a *= b; }
    friend Matrix33 operator+( Matrix33 a, const Matrix33& b ) { return a += b; }
    friend Matrix33 operator-( Matrix33 a, const Matrix33& b ) { return a -= b; }
    friend Matrix33 operator*( Matrix33 a, T s ) { return a *= s; }
    friend Matrix33 operator*( T s, Matrix33 a ) { return a *= s; }

    // Matrix times column vector.
    friend Vector3<T> operator*( const Matrix33& m, const Vector3<T>& v )
    {
        return Vector3<T>( m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                           m[6] * v[0] + m[7] * v[1] + m[8] * v[2] );
    }

    // Exact comparison without tolerance: a NaN element makes a matrix unequal even to itself,
    // while 0 and -0 compare equal.
    friend bool operator==( const Matrix33& a, const Matrix33& b )
    {
        for ( int i = 0; i < 9; ++i )
        {
            if ( !( a.m_elements[i] == b.m_elements[i] ) ) return false;
        }
        return true;
    }
    friend bool operator!=( const Matrix33& a, const Matrix33& b ) { return !( a == b ); }

private:
    // Row after row without gaps; data(), operator[] and the array constructor all expose this
    // order.
    T m_elements[9];
};

// One line per row, with no line break after the last.
template <typename T>
inline std::ostream& operator<<( std::ostream& os, const Matrix33<T>& m )
{
    for ( int r = 0; r < 3; ++r )
    {
        os << m( r, 0 ) << " " << m( r, 1 ) << " " << m( r, 2 );
        if ( r < 2 ) os << "\n";
    }
    return os;
}

typedef Matrix33<float> Matrix33f;
typedef Matrix33<double> Matrix33d;

} // end of namespace qiv

#endif
