#ifndef QIV_XML_XML_ELEMENT_H
#define QIV_XML_XML_ELEMENT_H

#include <tinyxml.h>

#include <string>

namespace qiv
{

class XMLElement : public TiXmlElement
{
public:
    explicit XMLElement( const std::string& name );
    virtual ~XMLElement();

    virtual const char* className() const;

    // Empty when the element is null or has no such attribute.
    static std::string AttributeValue( const TiXmlElement* element, const std::string& name );
};

} // end of namespace qiv

#endif
