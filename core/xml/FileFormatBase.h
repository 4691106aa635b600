#ifndef QIV_XML_FILE_FORMAT_BASE_H
#define QIV_XML_FILE_FORMAT_BASE_H

#include <string>

namespace qiv
{

// Base of every file-format class: the name of the file last read or written and a success flag that
// the classes reading in their constructor set.
class FileFormatBase
{
public:
    FileFormatBase();
    virtual const char* className() const;
    virtual ~FileFormatBase();
    virtual bool read( const std::string& filename ) = 0;
    virtual bool write( const std::string& filename ) = 0;

    const std::string& fileName() const;
    bool succeeded() const;

protected:
    std::string m_file_name;
    bool m_is_success;
};

} // end of namespace qiv

#endif
