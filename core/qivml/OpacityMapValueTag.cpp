/*
 * Converts one opacity control point between its two members and the attributes "s" (value) and
 * "a" (opacity). Reading by parent locates the element and hands it to the overload that parses an
 * element directly, so both routes apply the same attribute checks.
 */
#include "core/qivml/OpacityMapValueTag.h"

#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

OpacityMapValueTag::OpacityMapValueTag(): ElementTag( "OpacityMapValue" ), m_value( 0.0f ), m_opacity( 0.0f ) {}

OpacityMapValueTag::~OpacityMapValueTag() {}

bool OpacityMapValueTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    return this->read( m_node->ToElement() );
}

bool OpacityMapValueTag::read( const TiXmlElement* element )
{
    // The document belongs to the caller, who reads through the tag.
    m_node = const_cast<TiXmlElement*>( element );

    // The && stops at the first failure: without a usable "s", "a" is not read and m_opacity keeps
    // its earlier number.
    return this->readRequiredReal( "s", &m_value, QIV_MESSAGE_SITE ) &&
           this->readRequiredReal( "a", &m_opacity, QIV_MESSAGE_SITE );
}

bool OpacityMapValueTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    element.SetAttribute( "s", String( m_value ).toStdString() );
    element.SetAttribute( "a", String( m_opacity ).toStdString() );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void OpacityMapValueTag::setValue( float value, float opacity )
{
    m_value = value;
    m_opacity = opacity;
}

} // end of namespace qivml

} // end of namespace qiv
