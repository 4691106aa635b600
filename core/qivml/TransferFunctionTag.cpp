/*
 * Maps the transfer function element to members, pairing each optional attribute with a flag that
 * tells an absent one from a zero. Reading fills the flags, the setters raise them, and writing
 * emits just the flagged attributes.
 */
#include "core/qivml/TransferFunctionTag.h"

#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

TransferFunctionTag::TransferFunctionTag():
    ElementTag( "TransferFunction" ),
    m_has_file( false ),
    m_has_resolution( false ),
    m_resolution( 0 ),
    m_has_min_value( false ),
    m_min_value( 0.0f ),
    m_has_max_value( false ),
    m_max_value( 0.0f )
{
}

TransferFunctionTag::~TransferFunctionTag() {}

bool TransferFunctionTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    // None of these results is checked: read succeeds once the element is found, and the caller
    // must consult the flags for what it requires.
    this->readCount( "resolution", &m_has_resolution, &m_resolution );
    this->readReal( "min_value", &m_has_min_value, &m_min_value );
    this->readReal( "max_value", &m_has_max_value, &m_max_value );
    this->readText( "file", &m_has_file, &m_file );
    return true;
}

bool TransferFunctionTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    if ( m_has_resolution ) element.SetAttribute( "resolution", String( m_resolution ).toStdString() );
    if ( m_has_min_value ) element.SetAttribute( "min_value", String( m_min_value ).toStdString() );
    if ( m_has_max_value ) element.SetAttribute( "max_value", String( m_max_value ).toStdString() );
    if ( m_has_file ) element.SetAttribute( "file", m_file );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

// Raising the flag makes even a resolution of 0 appear in the output.
void TransferFunctionTag::setResolution( uint64_t resolution )
{
    m_has_resolution = true;
    m_resolution = resolution;
}

// Both ends are flagged together, although reading accepts either alone.
void TransferFunctionTag::setRange( float min_value, float max_value )
{
    m_has_min_value = true;
    m_min_value = min_value;
    m_has_max_value = true;
    m_max_value = max_value;
}

} // end of namespace qivml

} // end of namespace qiv
