/*
 * Writes a group of output files under temporary names in the target directory and gives them
 * their final names together. m_files pairs each leaf name with its temporary; open adds the pair,
 * and read, remove and later opens look it up. A caller opens, writes and closes each file before
 * commit, which renames them all, or discard, which deletes them.
 */
#include "filter/division/SubvolumeFileSet.h"

#include "filter/log/FilterLogger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace glim
{
namespace filter
{

namespace
{

bool HasSuffix( const std::string& s, const char* suffix )
{
    const size_t n = std::strlen( suffix );
    return s.size() >= n && s.compare( s.size() - n, n, suffix ) == 0;
}

} // end of namespace

// Rejects names that would lead out of the directory, and a zero byte, which would cut the path
// short in the C calls.
bool SubvolumeFileSet::plainLeaf( const std::string& leaf )
{
    return !leaf.empty() && leaf != "." && leaf != ".." && leaf.find( '/' ) == std::string::npos &&
           leaf.find( '\0' ) == std::string::npos;
}

const SubvolumeFileSet::Entry* SubvolumeFileSet::find( const std::string& leaf ) const
{
    for ( const Entry& e : m_files )
        if ( e.leaf == leaf ) return &e;
    return nullptr;
}

// A leaf already in the set reopens its temporary, and without append that empties it. Appending
// to a leaf that is not in the set fails.
std::FILE* SubvolumeFileSet::open( const std::string& leaf, bool append )
{
    if ( !plainLeaf( leaf ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", this->path( leaf ).c_str() );
        GLIM_FILTER_LOG( FilterLogger::Error, "The output name '%s' is not a file name in %s.\n", leaf.c_str(),
                         m_directory.c_str() );
        return nullptr;
    }
    std::FILE* file = nullptr;
    if ( const Entry* e = this->find( leaf ) )
        file = std::fopen( e->temporary.c_str(), append ? "ab" : "wb" );
    else if ( !append )
    {
        // A fresh name that nothing else holds: mkstemp creates it exclusively.
        std::string temporary = this->path( "." + leaf + ".XXXXXX" );
        // mkstemp replaces the X characters in the string itself, so temporary holds the real name
        // afterwards.
        const int fd = ::mkstemp( &temporary[0] );
        // umask reports the old mask only while setting a new one, hence the two calls; a mask of
        // 022 gives 0644.
        if ( fd >= 0 )
        {
            // The named file gets the permissions any new file would get, not the temporary's 0600.
            const mode_t mask = ::umask( 0 );
            ::umask( mask );
            ::fchmod( fd, 0666 & ~mask );
            file = ::fdopen( fd, "wb" );
            if ( file )
                m_files.push_back( { leaf, temporary } );
            else
            {
                ::close( fd );
                ::unlink( temporary.c_str() );
            }
        }
    }
    if ( !file ) GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", this->path( leaf ).c_str() );
    return file;
}

std::FILE* SubvolumeFileSet::read( const std::string& leaf )
{
    const Entry* e = this->find( leaf );
    std::FILE* file = e ? std::fopen( e->temporary.c_str(), "rb" ) : nullptr;
    if ( !file ) GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", this->path( leaf ).c_str() );
    return file;
}

void SubvolumeFileSet::remove( const std::string& leaf )
{
    for ( auto e = m_files.begin(); e != m_files.end(); ++e )
        if ( e->leaf == leaf )
        {
            std::remove( e->temporary.c_str() );
            m_files.erase( e );
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

bool SubvolumeFileSet::write( std::FILE* file, const void* data, size_t size, size_t count, const std::string& leaf )
{
    if ( count == 0 || std::fwrite( data, size, count, file ) == count ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "can not write %s.\n", this->path( leaf ).c_str() );
    return false;
}

bool SubvolumeFileSet::close( std::FILE* file, const std::string& leaf )
{
    // Read before fclose, after which the stream may not be touched. fclose can fail too, when it
    // flushes the last buffered data.
    const bool failed = std::ferror( file ) != 0;
    if ( std::fclose( file ) == 0 && !failed ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "can not write %s.\n", this->path( leaf ).c_str() );
    return false;
}

bool SubvolumeFileSet::commit()
{
    std::vector<std::string> renamed;
    bool ok = true;
    // The first pass renames everything except the ".gvi" files and the second only those, so a
    // ".gvi" file appears under its final name only once all the others are in place.
    for ( int last = 0; ok && last < 2; ++last )
        for ( const Entry& e : m_files )
        {
            if ( HasSuffix( e.leaf, ".gvi" ) != ( last == 1 ) ) continue;
            const std::string target = this->path( e.leaf );
            if ( std::rename( e.temporary.c_str(), target.c_str() ) != 0 )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "can not rename %s to %s (%s).\n", e.temporary.c_str(),
                                 target.c_str(), std::strerror( errno ) );
                ok = false;
                break;
            }
            renamed.push_back( target );
        }
    if ( !ok )
        for ( const std::string& p : renamed ) std::remove( p.c_str() );
    else
        m_files.clear();
    // After a success the list is empty and this does nothing; after a failure it deletes the
    // temporaries that were not renamed.
    this->discard();
    return ok;
}

void SubvolumeFileSet::discard()
{
    for ( const Entry& e : m_files ) std::remove( e.temporary.c_str() );
    m_files.clear();
}

} // end of namespace filter
} // end of namespace glim
