#ifndef QIV_UTILITY_BYTE_READER_H
#define QIV_UTILITY_BYTE_READER_H

#include "core/utility/LittleEndian.h"

#include <cstdint>
#include <string>

namespace qiv
{

// Reads packed little-endian fields from a block of bytes that came from outside. Nothing is read
// past the block: a read that does not fit fails, leaves its output and the position unchanged and
// marks the reader failed, so that later reads fail too and the caller may check once at the end.
class ByteReader
{
public:
    enum Error
    {
        NoError = 0,
        Truncated, // a field runs past the end of the block
        BadCount   // a count or length is negative or larger than the bytes left could hold
    };

    ByteReader( const void* data, uint64_t size ):
        m_data( static_cast<const unsigned char*>( data ) ), m_size( data ? size : 0 ), m_position( 0 ), m_error( NoError )
    {
    }

    uint64_t size() const { return m_size; }
    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_size - m_position; }
    bool ok() const { return m_error == NoError; }
    Error error() const { return m_error; }

    // The next n bytes, or null (reader failed) when fewer remain; the position moves past them.
    const unsigned char* take( uint64_t n )
    {
        if ( m_error != NoError ) return nullptr;
        if ( n > this->remaining() ) return this->fail( Truncated ), nullptr;
        const unsigned char* p = m_data + m_position;
        m_position += n;
        return p;
    }

    bool skip( uint64_t n ) { return this->take( n ) != nullptr; }

    bool readBytes( void* out, uint64_t n )
    {
        const unsigned char* p = this->take( n );
        if ( !p ) return false;
        little_endian::LoadArray( static_cast<unsigned char*>( out ), p, n );
        return true;
    }

    template <typename T>
    bool read( T& value )
    {
        const unsigned char* p = this->take( sizeof( T ) );
        if ( !p ) return false;
        value = little_endian::Load<T>( p );
        return true;
    }

    // n numbers into out, which holds n.
    template <typename T>
    bool readArray( T* out, uint64_t n )
    {
        if ( n > this->remaining() / sizeof( T ) ) return this->fail( Truncated );
        const unsigned char* p = this->take( n * sizeof( T ) );
        if ( !p ) return false;
        little_endian::LoadArray( out, p, n );
        return true;
    }

    // An int64 count of items that take at least item_bytes each: refused when negative or when the
    // bytes left cannot hold that many, so that nothing is allocated for a count a peer made up.
    bool readCount( int64_t& count, uint64_t item_bytes )
    {
        int64_t n = 0;
        const uint64_t before = m_position;
        if ( !this->read( n ) ) return false;
        if ( n < 0 || ( item_bytes > 0 && static_cast<uint64_t>( n ) > this->remaining() / item_bytes ) )
        {
            m_position = before;
            return this->fail( n < 0 ? BadCount : Truncated );
        }
        count = n;
        return true;
    }

    // Marks the reader failed (the first error is kept); always false.
    bool fail( Error e )
    {
        if ( m_error == NoError ) m_error = e;
        return false;
    }

    // Path text: int64 n, n bytes, a terminating byte (9 + n bytes). whole, when given, tells whether
    // the text kept all n bytes (no zero byte among them).
    bool readPathText( std::string& text, bool* whole = nullptr ) { return this->readText( text, 0, whole ); }
    // Counted text: int64 n + 1, n bytes, a terminating byte; a count of 0 is the empty text in 8 bytes.
    bool readCountedText( std::string& text ) { return this->readText( text, 1, nullptr ); }

private:
    // The terminator is consumed but not checked; the text ends at an earlier zero byte.
    bool readText( std::string& text, int64_t terminator_in_count, bool* whole )
    {
        if ( whole ) *whole = true;
        const uint64_t before = m_position;
        int64_t count = 0;
        if ( !this->read( count ) ) return false;
        if ( count < 0 )
        {
            m_position = before;
            return this->fail( BadCount );
        }
        if ( terminator_in_count && count == 0 )
        {
            text.clear();
            return true;
        }
        const uint64_t stored = static_cast<uint64_t>( count ) + static_cast<uint64_t>( 1 - terminator_in_count );
        if ( stored > this->remaining() )
        {
            m_position = before;
            return this->fail( Truncated );
        }
        const unsigned char* p = this->take( stored );
        const uint64_t length = stored - 1;
        uint64_t n = 0;
        while ( n < length && p[n] != 0 ) ++n;
        text.assign( reinterpret_cast<const char*>( p ), static_cast<size_t>( n ) );
        if ( whole ) *whole = n == length;
        return true;
    }

    const unsigned char* m_data;
    uint64_t m_size;
    uint64_t m_position;
    Error m_error;
};

} // end of namespace qiv

#endif
