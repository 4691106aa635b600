/*
 * Wraps the find, append and attribute steps of TagBase so that a failure becomes a message at the
 * site handed in and a false result. Derived elements call these steps from their own read and
 * write and pass the result on.
 */
#include "core/qivml/ElementTag.h"

#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

ElementTag::ElementTag( const std::string& name ): TagBase( name ) {}

ElementTag::~ElementTag() {}

bool ElementTag::findElement( const TiXmlNode* parent, const MessageSite& site )
{
    if ( !this->findNode( parent ) )
    {
        site.error().print( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool ElementTag::insertElement( TiXmlNode* parent, const TiXmlNode& element, const MessageSite& site )
{
    if ( !this->appendNode( parent, element ) )
    {
        site.error().print( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool ElementTag::insertElement( TiXmlNode* parent, const MessageSite& site )
{
    // The element is a temporary that ends with this statement, which works because the parent
    // receives a copy.
    return this->insertElement( parent, XMLElement( m_name ), site );
}

bool ElementTag::readRequiredReal( const char* attribute, float* value, const MessageSite& site ) const
{
    // Must start as false: the flag alone decides the result, so callers may rely on the value
    // only after true is returned.
    bool has = false;
    this->readReal( attribute, &has, value );
    if ( !has ) this->reportMissing( attribute, site );
    return has;
}

void ElementTag::reportMissing( const char* attribute, const MessageSite& site ) const
{
    site.error().print( "'%s' is not specified in <%s>.", attribute, m_name.c_str() );
}

} // end of namespace qivml

} // end of namespace qiv
