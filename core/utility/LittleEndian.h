#ifndef QIV_UTILITY_LITTLE_ENDIAN_H
#define QIV_UTILITY_LITTLE_ENDIAN_H

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qiv
{

// Packed little-endian numbers (integers and IEEE 754 floats) at any byte address. On a
// little-endian host a load or store is one copy; arrays are copied in one block.
namespace little_endian
{

template <typename T>
inline void Store( unsigned char* p, T value )
{
    static_assert( std::is_arithmetic<T>::value, "numbers only" );
#if defined( __BYTE_ORDER__ ) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy( p, &value, sizeof( T ) );
#else
    unsigned char bytes[sizeof( T )];
    std::memcpy( bytes, &value, sizeof( T ) );
    for ( size_t i = 0; i < sizeof( T ); ++i ) p[i] = bytes[sizeof( T ) - 1 - i];
#endif
}

template <typename T>
inline T Load( const unsigned char* p )
{
    static_assert( std::is_arithmetic<T>::value, "numbers only" );
    T value;
#if defined( __BYTE_ORDER__ ) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy( &value, p, sizeof( T ) );
#else
    unsigned char bytes[sizeof( T )];
    for ( size_t i = 0; i < sizeof( T ); ++i ) bytes[i] = p[sizeof( T ) - 1 - i];
    std::memcpy( &value, bytes, sizeof( T ) );
#endif
    return value;
}

template <typename T>
inline void StoreArray( unsigned char* p, const T* values, uint64_t n )
{
#if defined( __BYTE_ORDER__ ) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if ( n > 0 ) std::memcpy( p, values, static_cast<size_t>( n ) * sizeof( T ) );
#else
    for ( uint64_t i = 0; i < n; ++i ) Store( p + i * sizeof( T ), values[i] );
#endif
}

template <typename T>
inline void LoadArray( T* values, const unsigned char* p, uint64_t n )
{
#if defined( __BYTE_ORDER__ ) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if ( n > 0 ) std::memcpy( values, p, static_cast<size_t>( n ) * sizeof( T ) );
#else
    for ( uint64_t i = 0; i < n; ++i ) values[i] = Load<T>( p + i * sizeof( T ) );
#endif
}

} // end of namespace little_endian

} // end of namespace qiv

#endif
