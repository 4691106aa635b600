/*
 * Moves the label, vector length and value range between a Value element and the members, each
 * with a flag that tells whether it is present. Reading accepts missing attributes and leaves the
 * judgement to the caller, whereas writing insists on the vector length.
 */
#include "core/qivml/ValueTag.h"

#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

ValueTag::ValueTag():
    ElementTag( "Value" ),
    m_has_label( false ),
    m_has_veclen( false ),
    m_has_min_value( false ),
    m_has_max_value( false ),
    m_veclen( 0 ),
    m_min_value( 0.0 ),
    m_max_value( 0.0 )
{
}

ValueTag::~ValueTag() {}

bool ValueTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    // Only a missing element fails the read. Missing attributes are left for the caller to detect
    // through the has...() methods.
    this->readText( "label", &m_has_label, &m_label );
    this->readCount( "veclen", &m_has_veclen, &m_veclen );
    this->readReal( "min_value", &m_has_min_value, &m_min_value );
    this->readReal( "max_value", &m_has_max_value, &m_max_value );
    return true;
}

bool ValueTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    // Checked before the insertion, so a refused write leaves the parent without a partial
    // element.
    if ( !m_has_veclen )
    {
        this->reportMissing( "veclen", QIV_MESSAGE_SITE );
        return false;
    }
    if ( m_has_label ) element.SetAttribute( "label", m_label );
    element.SetAttribute( "veclen", String( m_veclen ).toStdString() );
    if ( m_has_min_value ) element.SetAttribute( "min_value", String( m_min_value ).toStdString() );
    if ( m_has_max_value ) element.SetAttribute( "max_value", String( m_max_value ).toStdString() );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void ValueTag::setLabel( const std::string& value )
{
    m_has_label = true;
    m_label = value;
}

void ValueTag::setVeclen( uint64_t value )
{
    // Setting 0 also counts as present: write() tests the flag, not the number.
    m_has_veclen = true;
    m_veclen = value;
}

void ValueTag::setMinValue( double value )
{
    m_has_min_value = true;
    m_min_value = value;
}

void ValueTag::setMaxValue( double value )
{
    m_has_max_value = true;
    m_max_value = value;
}

} // end of namespace qivml

} // end of namespace qiv
