/*
 * When a root is configured, compares paths as text only after both have been resolved to absolute
 * form with links followed.
 */
#include "server/data/DataRoot.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace
{

bool Resolve( const char* path, std::string& resolved )
{
    char buffer[PATH_MAX];
    if ( !::realpath( path, buffer ) ) return false;
    resolved = buffer;
    return true;
}

} // end of namespace

bool DataRoot::Contains( const std::string& path )
{
    if ( path.find( '\0' ) != std::string::npos ) return false;
    const char* root = std::getenv( "GLIM_DATA_ROOT" );
    if ( !root || !*root ) return true;
    std::string base, target;
    if ( !Resolve( root, base ) || !Resolve( path.c_str(), target ) ) return false;
    if ( base == "/" || target == base ) return true;
    // The slash test keeps siblings out: with base "/data", the target "/data2/x" shares the
    // prefix but has '2' where '/' must stand.
    return target.size() > base.size() && target.compare( 0, base.size(), base ) == 0 && target[base.size()] == '/';
}

bool DataRoot::IsServableFile( const std::string& path )
{
    if ( path.find( '\0' ) != std::string::npos ) return false;
    // With an error_code, a failed lookup ends in false here instead of an exception.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status( path, error );
    return !error && std::filesystem::exists( status ) && !std::filesystem::is_directory( status ) &&
           DataRoot::Contains( path );
}
