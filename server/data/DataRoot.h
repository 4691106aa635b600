#ifndef GLIM_DATA_DATA_ROOT_H
#define GLIM_DATA_DATA_ROOT_H

#include <string>

// The optional directory that confines every data path a viewer can name (GLIM_DATA_ROOT): the
// server serves any peer, so a request must not open files elsewhere on the machine.
class DataRoot
{
public:
    // True when GLIM_DATA_ROOT is unset or empty, or when the path exists and resolves (links
    // followed) to the root or below it.
    static bool Contains( const std::string& path );
    // An existing entry that is not a directory, inside the root when one is set. A path holding a
    // zero byte is refused: the file system would see only the text before it.
    static bool IsServableFile( const std::string& path );
};

#endif
