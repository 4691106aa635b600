/*
 * Adds to TinyXML's element a null-tolerant attribute lookup; because it returns a string, a
 * missing attribute and an empty one look the same to callers.
 */
#include "core/xml/XMLElement.h"

namespace qiv
{

XMLElement::XMLElement( const std::string& name ): TiXmlElement( name ) {}

XMLElement::~XMLElement() {}

const char* XMLElement::className() const
{
    return "qiv::XMLElement";
}

std::string XMLElement::AttributeValue( const TiXmlElement* element, const std::string& name )
{
    if ( !element ) return std::string();
    const char* value = element->Attribute( name.c_str() );
    return value ? std::string( value ) : std::string();
}

} // end of namespace qiv
