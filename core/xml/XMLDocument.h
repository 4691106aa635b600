#ifndef QIV_XML_XML_DOCUMENT_H
#define QIV_XML_XML_DOCUMENT_H

#include <tinyxml.h>

#include <string>

namespace qiv
{

// XML document read from and written to a named file. The name of the file it was read from lets
// data arrays in external files be found beside it.
class XMLDocument : public TiXmlDocument
{
public:
    XMLDocument();
    virtual ~XMLDocument();

    virtual const char* className() const;

    bool read( const std::string& filename );
    bool write( const std::string& filename ) const;

    const std::string& fileName() const;

    // The library's description, except that a file that cannot be opened reads "Failed to open file.".
    const char* ErrorDesc() const;

private:
    std::string m_file_name;
};

} // end of namespace qiv

#endif
