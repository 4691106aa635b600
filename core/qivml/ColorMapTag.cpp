#include "core/qivml/ColorMapTag.h"

namespace qiv
{

namespace qivml
{

ColorMapTag::ColorMapTag(): ElementTag( "ColorMap" ) {}

ColorMapTag::~ColorMapTag() {}

bool ColorMapTag::read( const TiXmlNode* parent )
{
    return this->findElement( parent, QIV_MESSAGE_SITE );
}

bool ColorMapTag::write( TiXmlNode* parent )
{
    return this->insertElement( parent, QIV_MESSAGE_SITE );
}

} // end of namespace qivml

} // end of namespace qiv
