#include "core/qivml/ConnectionTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

ConnectionTag::ConnectionTag(): TagBase( "Connection" ) {}

ConnectionTag::~ConnectionTag() {}

bool ConnectionTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool ConnectionTag::write( TiXmlNode* parent )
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
