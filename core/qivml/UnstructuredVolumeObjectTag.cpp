#include "core/qivml/UnstructuredVolumeObjectTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

UnstructuredVolumeObjectTag::UnstructuredVolumeObjectTag():
    TagBase( "UnstructuredVolumeObject" ), m_has_cell_type( false )
{
}

UnstructuredVolumeObjectTag::~UnstructuredVolumeObjectTag() {}

bool UnstructuredVolumeObjectTag::read( const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    this->readText( "cell_type", &m_has_cell_type, &m_cell_type );
    return true;
}

bool UnstructuredVolumeObjectTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    if ( !m_has_cell_type )
    {
        QIV_ERROR( "'cell_type' is not specified in <%s>.", m_name.c_str() );
        return false;
    }
    element.SetAttribute( "cell_type", m_cell_type );
    if ( !this->appendNode( parent, element ) )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

void UnstructuredVolumeObjectTag::setCellType( const std::string& value )
{
    m_has_cell_type = true;
    m_cell_type = value;
}

} // end of namespace qivml

} // end of namespace qiv
