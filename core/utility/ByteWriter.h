#ifndef QIV_UTILITY_BYTE_WRITER_H
#define QIV_UTILITY_BYTE_WRITER_H

#include "core/utility/LittleEndian.h"

#include <cstdint>
#include <string>

namespace qiv
{

// Writes packed little-endian fields into a buffer of known capacity. A write that does not fit
// writes nothing and marks the writer failed; later writes then fail too.
class ByteWriter
{
public:
    ByteWriter( void* data, uint64_t capacity ):
        m_data( static_cast<unsigned char*>( data ) ), m_capacity( data ? capacity : 0 ), m_position( 0 ), m_failed( false )
    {
    }

    uint64_t capacity() const { return m_capacity; }
    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_capacity - m_position; }
    bool ok() const { return !m_failed; }

    // Room for the next n bytes, or null (writer failed); the position moves past them.
    unsigned char* take( uint64_t n )
    {
        if ( m_failed || n > this->remaining() )
        {
            m_failed = true;
            return nullptr;
        }
        unsigned char* p = m_data + m_position;
        m_position += n;
        return p;
    }

    bool writeBytes( const void* bytes, uint64_t n )
    {
        unsigned char* p = this->take( n );
        if ( !p ) return false;
        little_endian::StoreArray( p, static_cast<const unsigned char*>( bytes ), n );
        return true;
    }

    template <typename T>
    bool write( T value )
    {
        unsigned char* p = this->take( sizeof( T ) );
        if ( !p ) return false;
        little_endian::Store( p, value );
        return true;
    }

    template <typename T>
    bool writeArray( const T* values, uint64_t n )
    {
        if ( n > this->remaining() / sizeof( T ) )
        {
            m_failed = true;
            return false;
        }
        unsigned char* p = this->take( n * sizeof( T ) );
        if ( !p ) return false;
        little_endian::StoreArray( p, values, n );
        return true;
    }

    // Path text: int64 n, the n bytes, a zero byte.
    bool writePathText( const std::string& text ) { return this->writeText( text, 0 ); }
    // Counted text: int64 n + 1, the n bytes, a zero byte.
    bool writeCountedText( const std::string& text ) { return this->writeText( text, 1 ); }

    // Bytes a text of n bytes takes in either form.
    static uint64_t TextSize( uint64_t n ) { return 9 + n; }

private:
    bool writeText( const std::string& text, int64_t terminator_in_count )
    {
        if ( TextSize( text.size() ) > this->remaining() )
        {
            m_failed = true;
            return false;
        }
        this->write( static_cast<int64_t>( text.size() ) + terminator_in_count );
        this->writeBytes( text.data(), text.size() );
        return this->write( static_cast<unsigned char>( 0 ) );
    }

    unsigned char* m_data;
    uint64_t m_capacity;
    uint64_t m_position;
    bool m_failed;
};

} // end of namespace qiv

#endif
