/*
 * Carries one value and its colour between the fields and the attributes s, r, g and b. Reading
 * from a parent finds the element first, then hands it to the overload that parses the attributes;
 * writing builds a new element from the fields.
 */
#include "core/qivml/ColorMapValueTag.h"

#include "core/qivml/ByteValue.h"
#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

ColorMapValueTag::ColorMapValueTag(): ElementTag( "ColorMapValue" ), m_value( 0.0f ), m_color( 0, 0, 0 ) {}

ColorMapValueTag::~ColorMapValueTag() {}

bool ColorMapValueTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    return this->read( m_node->ToElement() );
}

bool ColorMapValueTag::read( const TiXmlElement* element )
{
    // The document belongs to the caller, who reads through the tag.
    m_node = const_cast<TiXmlElement*>( element );

    if ( !this->readRequiredReal( "s", &m_value, QIV_MESSAGE_SITE ) ) return false;

    const char* names[] = { "r", "g", "b" };
    std::string texts[3];
    // All three texts are collected before the colour is set, so a missing channel leaves m_color
    // unchanged.
    for ( int i = 0; i < 3; ++i )
    {
        texts[i] = XMLElement::AttributeValue( element, names[i] );
        if ( texts[i].empty() )
        {
            this->reportMissing( names[i], QIV_MESSAGE_SITE );
            return false;
        }
    }
    // Numbers outside 0 to 255 wrap instead of failing: "256" becomes 0 and "-1" becomes 255. Text
    // that does not start with a number gives 0.
    m_color.set( ByteValue( texts[0] ), ByteValue( texts[1] ), ByteValue( texts[2] ) );
    return true;
}

bool ColorMapValueTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    element.SetAttribute( "s", String( m_value ).toStdString() );
    element.SetAttribute( "r", String( m_color.r() ).toStdString() );
    element.SetAttribute( "g", String( m_color.g() ).toStdString() );
    element.SetAttribute( "b", String( m_color.b() ).toStdString() );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void ColorMapValueTag::setValue( float value, const RGBColor& color )
{
    m_value = value;
    m_color = color;
}

} // end of namespace qivml

} // end of namespace qiv
