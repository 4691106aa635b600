#include "core/xml/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>

namespace qiv
{

FileText::Status FileText::Load( const std::string& path, std::string* text )
{
    // Without blocking: opening a pipe would wait for a writer before the type could be checked.
    const int fd = ::open( path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC );
    if ( fd < 0 ) return CannotOpen;
    struct stat status;
    FILE* file = nullptr;
    if ( ::fstat( fd, &status ) != 0 || !S_ISREG( status.st_mode ) || status.st_size < 0 ||
         !( file = ::fdopen( fd, "rb" ) ) )
    {
        ::close( fd );
        return CannotOpen;
    }
    const uint64_t size = static_cast<uint64_t>( status.st_size );
    Status result = Read;
    try
    {
        if ( size >= text->max_size() ) throw std::bad_alloc();
        text->assign( static_cast<size_t>( size ), '\0' );
        // A file that shrank since fstat reads short and fails; one that grew is read to its size then.
        if ( size > 0 && std::fread( &( *text )[0], 1, static_cast<size_t>( size ), file ) != size ) result = CannotRead;
    }
    catch ( const std::bad_alloc& )
    {
        result = NoMemory;
    }
    std::fclose( file );
    if ( result != Read ) text->clear();
    return result;
}

} // end of namespace qiv
