#include "core/qivml/OpacityMapTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

OpacityMapTag::OpacityMapTag(): TagBase( "OpacityMap" ) {}

OpacityMapTag::~OpacityMapTag() {}

bool OpacityMapTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool OpacityMapTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    if ( !this->appendNode( parent, element ) )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

} // end of namespace qivml

} // end of namespace qiv
