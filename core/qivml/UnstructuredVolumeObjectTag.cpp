/*
 * Carries the cell_type attribute between the XML element and a text with a presence flag.
 */
#include "core/qivml/UnstructuredVolumeObjectTag.h"

#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

UnstructuredVolumeObjectTag::UnstructuredVolumeObjectTag():
    ElementTag( "UnstructuredVolumeObject" ), m_has_cell_type( false )
{
}

UnstructuredVolumeObjectTag::~UnstructuredVolumeObjectTag() {}

bool UnstructuredVolumeObjectTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    // A missing attribute does not fail the read; readDocument() finds out through hasCellType().
    this->readText( "cell_type", &m_has_cell_type, &m_cell_type );
    return true;
}

bool UnstructuredVolumeObjectTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    // An element without a cell type is refused before anything is inserted under the parent.
    if ( !m_has_cell_type )
    {
        this->reportMissing( "cell_type", QIV_MESSAGE_SITE );
        return false;
    }
    element.SetAttribute( "cell_type", m_cell_type );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void UnstructuredVolumeObjectTag::setCellType( const std::string& value )
{
    // Without this flag write() reports the attribute as missing, whatever the text holds.
    m_has_cell_type = true;
    m_cell_type = value;
}

} // end of namespace qivml

} // end of namespace qiv
