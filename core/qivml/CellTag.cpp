/*
 * Reads and writes an element with an optional cell count; a flag beside the number tells an
 * absent count from a count of 0.
 */
#include "core/qivml/CellTag.h"

#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

CellTag::CellTag():
    ElementTag( "Cell" ), m_has_ncells( false ), m_ncells( 0 )
{
}

CellTag::~CellTag() {}

bool CellTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    this->readCount( "ncells", &m_has_ncells, &m_ncells );
    return true;
}

bool CellTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    // Without a count the element is still inserted, only without this attribute.
    if ( m_has_ncells ) element.SetAttribute( "ncells", String( m_ncells ).toStdString() );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void CellTag::setNCells( uint64_t value )
{
    m_has_ncells = true;
    m_ncells = value;
}

} // end of namespace qivml

} // end of namespace qiv
