#include "core/qivml/ColorMapTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

ColorMapTag::ColorMapTag(): TagBase( "ColorMap" ) {}

ColorMapTag::~ColorMapTag() {}

bool ColorMapTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool ColorMapTag::write( TiXmlNode* parent )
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
