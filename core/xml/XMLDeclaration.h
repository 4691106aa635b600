/*
 * A TinyXML declaration node that takes its three texts as std::string and reports its own class
 * name.
 */
#ifndef QIV_XML_XML_DECLARATION_H
#define QIV_XML_XML_DECLARATION_H

#include <tinyxml.h>

#include <string>

namespace qiv
{

class XMLDeclaration : public TiXmlDeclaration
{
public:
    XMLDeclaration( const std::string& version, const std::string& encoding, const std::string& standalone );
    virtual ~XMLDeclaration();

    virtual const char* className() const;
};

} // end of namespace qiv

#endif
