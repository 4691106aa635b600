/*
 * Turns fuzz input bytes into real files, for readers that take a path. One static object makes
 * the process's temporary directory on first use, and every path built here starts from it. An
 * input of several files is first cut at its separator lines, then each part is written under a
 * fixed name that the next input overwrites. Failing to make the directory or write a file aborts.
 */
#include "fuzz/common/FuzzFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{

struct Scratch
{
    std::string path;

    Scratch()
    {
        const char* base = std::getenv( "TMPDIR" );
        std::string pattern = std::string( base && *base ? base : "/tmp" ) + "/glim-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, so it needs a writable copy with its own terminator.
        std::vector<char> name( pattern.begin(), pattern.end() );
        name.push_back( '\0' );
        if ( !::mkdtemp( name.data() ) )
        {
            std::perror( "glim fuzz: mkdtemp" );
            std::abort();
        }
        path = name.data();
    }

    ~Scratch()
    {
        // With an error code remove_all reports failure instead of throwing, which would end the
        // process from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all( path, ignored );
    }
};

} // end of namespace

namespace glim_fuzz
{

const std::string& ScratchDirectory()
{
    // Destroyed on normal exit only: an abort skips static destructors and leaves the directory
    // behind.
    static const Scratch scratch;
    return scratch.path;
}

std::string WriteScratchFile( const std::string& name, const uint8_t* data, size_t size )
{
    const std::string path = ScratchDirectory() + "/" + name;
    // A new file each time: rewriting one in place makes some file systems flush it at close.
    ::unlink( path.c_str() );
    FILE* file = std::fopen( path.c_str(), "wb" );
    const bool written = file && ( size == 0 || std::fwrite( data, 1, size, file ) == size );
    // fclose comes before the test of written, so the file is closed even after a short write; it
    // also reports errors in flushing buffered bytes.
    if ( !file || std::fclose( file ) != 0 || !written )
    {
        std::perror( path.c_str() );
        std::abort();
    }
    return path;
}

std::string WriteScratchFile( const std::string& name, const std::string& bytes )
{
    return WriteScratchFile( name, reinterpret_cast<const uint8_t*>( bytes.data() ), bytes.size() );
}

const char* const FileSeparator = "\n--file--\n";

void SplitInput( const uint8_t* data, size_t size, std::string* parts, size_t count )
{
    const std::string input( reinterpret_cast<const char*>( data ), size );
    const std::string separator( FileSeparator );
    size_t at = 0;
    for ( size_t i = 0; i < count; ++i )
    {
        const size_t stop = i + 1 < count ? input.find( separator, at ) : std::string::npos;
        // For "a", a separator and "b" with count 4, at goes 0, 11, 12: parts 0 and 1 get "a" and
        // "b", parts 2 and 3 are cleared of old content.
        if ( at >= input.size() )
        {
            parts[i].clear();
            continue;
        }
        parts[i] = input.substr( at, stop == std::string::npos ? std::string::npos : stop - at );
        at = stop == std::string::npos ? input.size() : stop + separator.size();
    }
}

std::string WriteDocumentWithDataFiles( const uint8_t* data, size_t size, const std::string& name )
{
    std::string parts[4];
    SplitInput( data, size, parts, 4 );
    // Missing parts are written as empty files, so no data of an earlier input remains.
    WriteScratchFile( "a.dat", parts[1] );
    WriteScratchFile( "b.dat", parts[2] );
    WriteScratchFile( "c.dat", parts[3] );
    return WriteScratchFile( name, parts[0] );
}

void DropFilterLogs()
{
    const std::string logs = ScratchDirectory() + "/no_logs/filter";
    setenv( "FILTER_LOGFILE", logs.c_str(), 1 );
    setenv( "FILTER_ERRFILE", logs.c_str(), 1 );
}

} // end of namespace glim_fuzz
