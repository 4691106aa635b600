#include "core/qivml/CoordTag.h"

namespace qiv
{

namespace qivml
{

CoordTag::CoordTag(): ElementTag( "Coord" ) {}

CoordTag::~CoordTag() {}

bool CoordTag::read( const TiXmlNode* parent )
{
    return this->findElement( parent, QIV_MESSAGE_SITE );
}

bool CoordTag::write( TiXmlNode* parent )
{
    return this->insertElement( parent, QIV_MESSAGE_SITE );
}

} // end of namespace qivml

} // end of namespace qiv
