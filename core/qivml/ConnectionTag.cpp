/*
 * Finds or inserts an element for which no attributes are handled here; the inherited helpers do
 * the work under this file's message site.
 */
#include "core/qivml/ConnectionTag.h"

namespace qiv
{

namespace qivml
{

ConnectionTag::ConnectionTag(): ElementTag( "Connection" ) {}

ConnectionTag::~ConnectionTag() {}

bool ConnectionTag::read( const TiXmlNode* parent )
{
    return this->findElement( parent, QIV_MESSAGE_SITE );
}

bool ConnectionTag::write( TiXmlNode* parent )
{
    return this->insertElement( parent, QIV_MESSAGE_SITE );
}

} // end of namespace qivml

} // end of namespace qiv
