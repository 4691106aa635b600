#ifndef GLIM_TESTS_PROTOCOL_WIRE_BYTES_H
#define GLIM_TESTS_PROTOCOL_WIRE_BYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Expected wire bytes spelled out field by field, byte by byte, without the code under test.
struct WireBytes
{
    std::vector<unsigned char> bytes;

    WireBytes& raw( const std::string& s )
    {
        bytes.insert( bytes.end(), s.begin(), s.end() );
        return *this;
    }
    WireBytes& u8( unsigned v )
    {
        bytes.push_back( static_cast<unsigned char>( v ) );
        return *this;
    }
    WireBytes& le( uint64_t v, int n )
    {
        for ( int i = 0; i < n; ++i ) bytes.push_back( static_cast<unsigned char>( v >> ( 8 * i ) ) );
        return *this;
    }
    WireBytes& i32( int32_t v ) { return le( static_cast<uint32_t>( v ), 4 ); }
    WireBytes& i64( int64_t v ) { return le( static_cast<uint64_t>( v ), 8 ); }
    WireBytes& f32( float f )
    {
        uint32_t v;
        std::memcpy( &v, &f, 4 );
        return le( v, 4 );
    }
    // int64 n, the bytes, a zero byte
    WireBytes& path( const std::string& s ) { return i64( static_cast<int64_t>( s.size() ) ).raw( s ).u8( 0 ); }
    // int64 n + 1, the bytes, a zero byte
    WireBytes& counted( const std::string& s ) { return i64( static_cast<int64_t>( s.size() ) + 1 ).raw( s ).u8( 0 ); }
    WireBytes& append( const WireBytes& other )
    {
        bytes.insert( bytes.end(), other.bytes.begin(), other.bytes.end() );
        return *this;
    }
    size_t size() const { return bytes.size(); }
};

// "VQMP /1.0", two zero bytes, the size and the kind.
inline WireBytes RequestHead( int32_t size, int32_t kind )
{
    return WireBytes().raw( "VQMP /1.0" ).u8( 0 ).u8( 0 ).i32( size ).i32( kind );
}

#endif
