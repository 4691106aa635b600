/*
 * Arithmetic on three numbers kept in one array inside the object, so a vector owns no heap memory
 * and copies by value. The compound operators change the object in place, and the two-vector and
 * scalar operators run them on a copy of their vector operand. Dot and cross products stay in the
 * element type, while length() sums and takes the root in double, and normalize() scales by the
 * inverse of that length.
 */
#ifndef QIV_NUMERIC_VECTOR3_H
#define QIV_NUMERIC_VECTOR3_H

#include <cmath>
#include <ostream>

namespace qiv
{

// Three-component value vector (x, y, z).
template <typename T>
class Vector3
{
public:
    typedef T value_type;

    Vector3(): m_elements{ T( 0 ), T( 0 ), T( 0 ) } {}
    Vector3( T x, T y, T z ): m_elements{ x, y, z } {}
    // The parameter is really a pointer, so its size is not checked: it must point to at least
    // three readable elements.
    explicit Vector3( const T elements[3] ): m_elements{ elements[0], elements[1], elements[2] } {}

    // Goes through the public accessors because Vector3<U> is a separate class whose array is
    // private here. Explicit, since the cast may lose precision or range, as from double to float.
    template <typename U>
    explicit Vector3( const Vector3<U>& other ):
        m_elements{ static_cast<T>( other.x() ), static_cast<T>( other.y() ), static_cast<T>( other.z() ) }
    {
    }

    void set( T x, T y, T z )
    {
        m_elements[0] = x;
        m_elements[1] = y;
        m_elements[2] = z;
    }

    T& x() { return m_elements[0]; }
    T& y() { return m_elements[1]; }
    T& z() { return m_elements[2]; }
    const T& x() const { return m_elements[0]; }
    const T& y() const { return m_elements[1]; }
    const T& z() const { return m_elements[2]; }

    // No range check: callers pass 0, 1 or 2.
    T& operator[]( int i ) { return m_elements[i]; }
    const T& operator[]( int i ) const { return m_elements[i]; }

    T* data() { return m_elements; }
    const T* data() const { return m_elements; }

    T dot( const Vector3& other ) const
    {
        return m_elements[0] * other.m_elements[0] + m_elements[1] * other.m_elements[1] +
               m_elements[2] * other.m_elements[2];
    }

    // The order of the operands sets the sign: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and
    // swapping them gives (0, 0, -1).
    Vector3 cross( const Vector3& other ) const
    {
        return Vector3( m_elements[1] * other.m_elements[2] - m_elements[2] * other.m_elements[1],
                        m_elements[2] * other.m_elements[0] - m_elements[0] * other.m_elements[2],
                        m_elements[0] * other.m_elements[1] - m_elements[1] * other.m_elements[0] );
    }

    // Needs no square root and stays in T: (3, 4, 0) gives 25 where length() gives 5.
    T length2() const { return this->dot( *this ); }

    double length() const
    {
        double sum = 0.0;
        for ( int i = 0; i < 3; ++i ) sum += static_cast<double>( m_elements[i] * m_elements[i] );
        return std::sqrt( sum );
    }

    // Squares in the element type, summed in double; a zero (or NaN) length scales by 0, so a zero
    // vector stays zero instead of turning into NaN.
    Vector3& normalize()
    {
        const double len = this->length();
        // For (0, 3, 4) the length is 5 and the scale 0.2, which gives about (0, 0.6, 0.8).
        const T scale = ( len > 0.0 ) ? static_cast<T>( 1.0 / len ) : T( 0 );
        m_elements[0] = m_elements[0] * scale;
        m_elements[1] = m_elements[1] * scale;
        m_elements[2] = m_elements[2] * scale;
        return *this;
    }

    Vector3 normalized() const
    {
        Vector3 v( *this );
        return v.normalize();
    }

    Vector3& operator+=( const Vector3& o )
    {
        for ( int i = 0; i < 3; ++i ) m_elements[i] += o.m_elements[i];
        return *this;
    }
    Vector3& operator-=( const Vector3& o )
    {
        for ( int i = 0; i < 3; ++i ) m_elements[i] -= o.m_elements[i];
        return *this;
    }
    // The factor is taken by value, so v *= v[0] scales all three elements by the old v[0] even
    // though the first step overwrites it.
    Vector3& operator*=( T s )
    {
        for ( int i = 0; i < 3; ++i ) m_elements[i] *= s;
        return *this;
    }
    Vector3& operator/=( T s )
    {
        for ( int i = 0; i < 3; ++i ) m_elements[i] /= s;
        return *this;
    }

    Vector3 operator-() const { return Vector3( -m_elements[0], -m_elements[1], -m_elements[2] ); }

    friend Vector3 operator+( Vector3 a, const Vector3& b ) { return a += b; }
    friend Vector3 operator-( Vector3 a, const Vector3& b ) { return a -= b; }
    friend Vector3 operator*( Vector3 a, T s ) { return a *= s; }
    friend Vector3 operator*( T s, Vector3 a ) { return a *= s; }
    friend Vector3 operator/( Vector3 a, T s ) { return a /= s; }

    // Exact comparison without a tolerance; a vector with a NaN element is not equal even to
    // itself.
    friend bool operator==( const Vector3& a, const Vector3& b )
    {
        return a.m_elements[0] == b.m_elements[0] && a.m_elements[1] == b.m_elements[1] &&
               a.m_elements[2] == b.m_elements[2];
    }
    friend bool operator!=( const Vector3& a, const Vector3& b ) { return !( a == b ); }

private:
    T m_elements[3];
};

template <typename T>
inline std::ostream& operator<<( std::ostream& os, const Vector3<T>& v )
{
    return os << v.x() << " " << v.y() << " " << v.z();
}

typedef Vector3<float> Vector3f;
typedef Vector3<double> Vector3d;

} // end of namespace qiv

#endif
