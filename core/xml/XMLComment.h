/*
 * A TinyXML comment node that is built from a std::string and reports its class name.
 */
#ifndef QIV_XML_XML_COMMENT_H
#define QIV_XML_XML_COMMENT_H

#include <tinyxml.h>

#include <string>

namespace qiv
{

class XMLComment : public TiXmlComment
{
public:
    explicit XMLComment( const std::string& text );
    virtual ~XMLComment();

    virtual const char* className() const;
};

} // end of namespace qiv

#endif
