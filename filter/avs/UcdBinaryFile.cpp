#include "filter/avs/UcdBinaryFile.h"

#include <sys/stat.h>

#include <algorithm>

namespace glim
{
namespace filter
{

bool UcdBinaryFile::open( const std::string& path )
{
    m_size = m_position = 0;
    if ( !m_file.open( path, "rb" ) ) return false;
    struct stat status;
    if ( fstat( fileno( m_file.get() ), &status ) != 0 || !S_ISREG( status.st_mode ) )
    {
        m_file.close();
        return false;
    }
    std::setvbuf( m_file.get(), nullptr, _IOFBF, 1 << 20 );
    m_size = static_cast<int64_t>( status.st_size );
    return true;
}

bool UcdBinaryFile::firstWord( int32_t& value )
{
    unsigned char w[4];
    if ( !this->bytes( w, 4 ) ) return false;
    value = this->intAt( w );
    m_position = 0;
    return fseeko( m_file.get(), 0, SEEK_SET ) == 0;
}

bool UcdBinaryFile::bytes( void* data, int64_t n )
{
    if ( n < 0 || n > this->left() ) return false;
    if ( n == 0 ) return true;
    if ( std::fread( data, 1, static_cast<size_t>( n ), m_file.get() ) != static_cast<size_t>( n ) ) return false;
    m_position += n;
    return true;
}

bool UcdBinaryFile::skip( int64_t n )
{
    if ( n < 0 || n > this->left() ) return false;
    if ( n == 0 ) return true;
    if ( fseeko( m_file.get(), static_cast<off_t>( n ), SEEK_CUR ) != 0 ) return false;
    m_position += n;
    return true;
}

bool UcdBinaryFile::intRecord( int32_t& value )
{
    unsigned char w[4];
    if ( !this->record( w, 4 ) ) return false;
    value = this->intAt( w );
    return true;
}

bool UcdBinaryFile::floatRecord( float& value )
{
    unsigned char w[4];
    if ( !this->record( w, 4 ) ) return false;
    value = this->floatAt( w );
    return true;
}

bool UcdBinaryFile::wordRecord( void* words, int64_t n, int64_t chunk )
{
    if ( n < 0 || chunk <= 0 || n > this->left() / 4 ) return false;
    if ( !this->mark() ) return false;
    unsigned char* p = static_cast<unsigned char*>( words );
    for ( int64_t first = 0; first < n; first += chunk )
    {
        const int64_t count = std::min( chunk, n - first );
        if ( !this->bytes( p + 4 * first, 4 * count ) ) return false;
    }
    this->swapWords( words, n );
    return this->mark();
}

void UcdBinaryFile::swapWords( void* words, int64_t n ) const
{
    if ( !swap ) return;
    unsigned char* p = static_cast<unsigned char*>( words );
    for ( int64_t i = 0; i < n; ++i, p += 4 )
    {
        uint32_t w;
        std::memcpy( &w, p, 4 );
        w = __builtin_bswap32( w );
        std::memcpy( p, &w, 4 );
    }
}

} // end of namespace filter
} // end of namespace glim
