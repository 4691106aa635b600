/*
 * Finds or inserts the element that groups the opacity points or table, carrying no attributes of
 * its own; its children are handled by the caller through node().
 */
#include "core/qivml/OpacityMapTag.h"

namespace qiv
{

namespace qivml
{

OpacityMapTag::OpacityMapTag(): ElementTag( "OpacityMap" ) {}

OpacityMapTag::~OpacityMapTag() {}

bool OpacityMapTag::read( const TiXmlNode* parent )
{
    return this->findElement( parent, QIV_MESSAGE_SITE );
}

bool OpacityMapTag::write( TiXmlNode* parent )
{
    return this->insertElement( parent, QIV_MESSAGE_SITE );
}

} // end of namespace qivml

} // end of namespace qiv
