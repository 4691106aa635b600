#include "core/qivml/OpacityMapValueTag.h"

#include "core/utility/Message.h"
#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

OpacityMapValueTag::OpacityMapValueTag(): TagBase( "OpacityMapValue" ), m_value( 0.0f ), m_opacity( 0.0f ) {}

OpacityMapValueTag::~OpacityMapValueTag() {}

bool OpacityMapValueTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return this->read( m_node->ToElement() );
}

bool OpacityMapValueTag::read( const TiXmlElement* element )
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
    bool has_opacity = false;
    this->readReal( "a", &has_opacity, &m_opacity );
    if ( !has_opacity )
    {
        QIV_ERROR( "'a' is not specified in <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool OpacityMapValueTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    element.SetAttribute( "s", String( m_value ).toStdString() );
    element.SetAttribute( "a", String( m_opacity ).toStdString() );
    if ( !this->appendNode( parent, element ) )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

void OpacityMapValueTag::setValue( float value, float opacity )
{
    m_value = value;
    m_opacity = opacity;
}

} // end of namespace qivml

} // end of namespace qiv
