#ifndef GLIM_FILTER_AVS_UCD_BINARY_FILE_H
#define GLIM_FILTER_AVS_UCD_BINARY_FILE_H

#include "filter/model/FilterFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// A UCD binary file read record by record: bare records, or records framed by a 4-byte marker before
// and after (whose values are skipped unchecked). Words are 4 bytes, little-endian unless `swap`.
// Every read and skip is checked against the file's size, so a short file fails instead of
// leaving what was not read; offsets are 64-bit.
class UcdBinaryFile
{
public:
    bool open( const std::string& path );
    // The first word of the file, then back to the start.
    bool firstWord( int32_t& word );

    int64_t size() const { return m_size; }
    int64_t left() const { return m_size - m_position; }

    bool markers = false;
    bool swap = false;

    bool bytes( void* data, int64_t n );
    bool skip( int64_t n );
    // The record framing: a marker when the file has them.
    bool mark() { return !markers || this->skip( 4 ); }
    // The bytes a record of n content bytes takes.
    int64_t recordBytes( int64_t n ) const { return n + ( markers ? 8 : 0 ); }

    bool record( void* data, int64_t n ) { return this->mark() && this->bytes( data, n ) && this->mark(); }
    bool intRecord( int32_t& value );
    bool floatRecord( float& value );
    // One record of n words, read `chunk` words at a time.
    bool wordRecord( void* words, int64_t n, int64_t chunk );
    // n records of `size` content bytes each, handed to `take(record, index)` in order; unframed,
    // they are the items of one record whose markers the caller reads.
    template <typename Take>
    bool records( int64_t n, int64_t size, Take take, bool framed = true );

    uint32_t word( const unsigned char* p ) const
    {
        uint32_t w;
        std::memcpy( &w, p, 4 );
        return swap ? __builtin_bswap32( w ) : w;
    }
    int32_t intAt( const unsigned char* p ) const { return static_cast<int32_t>( this->word( p ) ); }
    float floatAt( const unsigned char* p ) const
    {
        const uint32_t w = this->word( p );
        float f;
        std::memcpy( &f, &w, 4 );
        return f;
    }
    void swapWords( void* words, int64_t n ) const;

private:
    FilterFile m_file;
    int64_t m_size = 0;
    int64_t m_position = 0;
    std::vector<unsigned char> m_buffer;
};

template <typename Take>
bool UcdBinaryFile::records( int64_t n, int64_t size, Take take, bool framed_items )
{
    const bool marked = markers && framed_items;
    const int64_t framed = marked ? this->recordBytes( size ) : size;
    if ( n < 0 || size < 0 || ( framed > 0 && n > this->left() / framed ) ) return false;
    const int64_t per_chunk = framed > 0 ? std::max<int64_t>( 1, ( int64_t( 1 ) << 20 ) / framed ) : n;
    for ( int64_t first = 0; first < n; first += per_chunk )
    {
        const int64_t count = std::min( per_chunk, n - first );
        m_buffer.resize( static_cast<size_t>( count * framed ) );
        if ( !this->bytes( m_buffer.data(), count * framed ) ) return false;
        const unsigned char* p = m_buffer.data() + ( marked ? 4 : 0 );
        for ( int64_t i = 0; i < count; ++i, p += framed ) take( p, first + i );
    }
    return true;
}

} // end of namespace filter
} // end of namespace glim

#endif
