#include "server/data/DataRoot.h"

#include <climits>
#include <cstdlib>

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
    const char* root = std::getenv( "GLIM_DATA_ROOT" );
    if ( !root || !*root ) return true;
    std::string base, target;
    if ( !Resolve( root, base ) || !Resolve( path.c_str(), target ) ) return false;
    if ( base == "/" || target == base ) return true;
    return target.size() > base.size() && target.compare( 0, base.size(), base ) == 0 && target[base.size()] == '/';
}
