/*
 * Opens a regular file inside the data root, remembers its size, and serves blocks of words from
 * it after checking them against that size. A block that is not fully there is filled up with
 * zeros and reported as false. Format builds strings of any length and needs no open file.
 */
#include "server/data/SubvolumeDataFile.h"

#include "server/data/DataRoot.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstring>
#include <limits>
#include <vector>

namespace glim
{

namespace
{

const uint64_t WordSize = 4;

} // end of namespace

SubvolumeDataFile::SubvolumeDataFile(): m_file( nullptr ), m_size( 0 ) {}

SubvolumeDataFile::~SubvolumeDataFile() { this->close(); }

bool SubvolumeDataFile::open( const std::string& path )
{
    // Lets one object be opened again without leaking the earlier handle; a failed open leaves it
    // closed.
    this->close();
    if ( !DataRoot::Contains( path ) ) return false;
    m_file = std::fopen( path.c_str(), "rb" );
    if ( !m_file ) return false;
    struct stat status;
    // Opening a directory for reading can succeed, so the type is checked. Asking the open handle
    // rather than the path describes the very file that will be read.
    if ( ::fstat( ::fileno( m_file ), &status ) != 0 || !S_ISREG( status.st_mode ) )
    {
        this->close();
        return false;
    }
    m_size = static_cast<uint64_t>( status.st_size );
    return true;
}

void SubvolumeDataFile::close()
{
    if ( m_file ) std::fclose( m_file );
    m_file = nullptr;
    m_size = 0;
}

bool SubvolumeDataFile::holds( uint64_t offset, uint64_t count ) const
{
    if ( offset > m_size ) return false;
    // Dividing the remaining bytes avoids the overflow that count * 4 could have. With size 10 and
    // offset 4, 6 bytes remain: one word fits, two do not.
    return count <= ( m_size - offset ) / WordSize;
}

bool SubvolumeDataFile::read( uint64_t offset, uint64_t count, void* data )
{
    if ( count == 0 ) return true;
    const uint64_t bytes = count * WordSize;
    size_t done = 0;
    // The offset must also fit the signed off_t, or the cast for the seek would change it.
    if ( m_file && this->holds( offset, count ) && offset <= static_cast<uint64_t>( std::numeric_limits<off_t>::max() ) &&
         ::fseeko( m_file, static_cast<off_t>( offset ), SEEK_SET ) == 0 )
    {
        done = std::fread( data, 1, static_cast<size_t>( bytes ), m_file );
    }
    if ( done == bytes ) return true;
    // Starts at the first byte not read, which may lie within a word.
    std::memset( static_cast<char*>( data ) + done, 0, static_cast<size_t>( bytes - done ) );
    return false;
}

std::string SubvolumeDataFile::Format( const char* format, ... )
{
    va_list args;
    va_start( args, format );
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy( again, args );
    const int n = std::vsnprintf( nullptr, 0, format, args );
    va_end( args );
    // The measured length leaves out the closing null, hence the one more. An error or an empty
    // result gives an empty string.
    std::vector<char> text( n > 0 ? static_cast<size_t>( n ) + 1 : 1, '\0' );
    if ( n > 0 ) std::vsnprintf( text.data(), text.size(), format, again );
    va_end( again );
    return std::string( text.data() );
}

} // end of namespace glim
