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

    // The library's description, except that a file that cannot be opened reads "Failed to open file."
    // and one that is not UTF-8 text says so.
    const char* ErrorDesc() const;

    // Well-formed UTF-8 (no truncated or overlong sequence, no surrogate, nothing above U+10FFFF)
    // without a NUL byte. The parser steps over the bytes a lead byte announces, so a sequence cut
    // short at the end would make it read past the text; such a file is refused before parsing.
    static bool IsWellFormedText( const std::string& text );

private:
    std::string m_file_name;
    bool m_not_text;
};

} // end of namespace qiv

#endif
