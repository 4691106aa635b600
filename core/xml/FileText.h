#ifndef QIV_XML_FILE_TEXT_H
#define QIV_XML_FILE_TEXT_H

#include <string>

namespace qiv
{

// The whole of a regular file in memory. Only regular files are read: a directory, a device or a
// pipe has no size to check and could hand over endless or meaningless bytes.
class FileText
{
public:
    enum Status
    {
        Read = 0,
        CannotOpen = 1, // missing, unreadable or not a regular file
        CannotRead = 2,
        NoMemory = 3
    };

    static Status Load( const std::string& path, std::string* text );
};

} // end of namespace qiv

#endif
