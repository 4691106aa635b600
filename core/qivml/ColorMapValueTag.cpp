#include "core/qivml/ColorMapValueTag.h"

#include "core/utility/Message.h"
#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

#include <cstdlib>

namespace
{

// A decimal integer as atoi reads it, kept in its low eight bits (300 gives 44).
unsigned char Byte( const std::string& text )
{
    const long long number = std::strtoll( text.c_str(), nullptr, 10 );
    return static_cast<unsigned char>( static_cast<unsigned long long>( number ) & 0xFFu );
}

} // end of namespace

namespace qiv
{

namespace qivml
{

ColorMapValueTag::ColorMapValueTag(): TagBase( "ColorMapValue" ), m_value( 0.0f ), m_color( 0, 0, 0 ) {}

ColorMapValueTag::~ColorMapValueTag() {}

bool ColorMapValueTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return this->read( m_node->ToElement() );
}

bool ColorMapValueTag::read( const TiXmlElement* element )
{
    // The document belongs to the caller, who reads through the tag.
    m_node = const_cast<TiXmlElement*>( element );

    bool has_value = false;
    this->readReal( "s", &has_value, &m_value );
    if ( !has_value )
    {
        QIV_ERROR( "'s' is not specified in <%s>.", m_name.c_str() );
        return false;
    }

    const char* names[] = { "r", "g", "b" };
    std::string texts[3];
    for ( int i = 0; i < 3; ++i )
    {
        texts[i] = XMLElement::AttributeValue( element, names[i] );
        if ( texts[i].empty() )
        {
            QIV_ERROR( "'%s' is not specified in <%s>.", names[i], m_name.c_str() );
            return false;
        }
    }
    m_color.set( Byte( texts[0] ), Byte( texts[1] ), Byte( texts[2] ) );
    return true;
}

bool ColorMapValueTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    element.SetAttribute( "s", String( m_value ).toStdString() );
    element.SetAttribute( "r", String( m_color.r() ).toStdString() );
    element.SetAttribute( "g", String( m_color.g() ).toStdString() );
    element.SetAttribute( "b", String( m_color.b() ).toStdString() );
    if ( !this->appendNode( parent, element ) )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

void ColorMapValueTag::setValue( float value, const RGBColor& color )
{
    m_value = value;
    m_color = color;
}

} // end of namespace qivml

} // end of namespace qiv
