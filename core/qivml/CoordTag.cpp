#include "core/qivml/CoordTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

CoordTag::CoordTag(): TagBase( "Coord" ) {}

CoordTag::~CoordTag() {}

bool CoordTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool CoordTag::write( TiXmlNode* parent )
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
