/*
 * Reads and writes an element that carries a type and two optional boxes, each stored as one
 * attribute of six numbers. Each value has a flag that a successful read or a setter raises and
 * that write consults. The type is optional when reading but required when writing.
 */
#include "core/qivml/ObjectTag.h"

#include "core/qivml/DataArrayIO.h"
#include "core/utility/Message.h"
#include "core/utility/String.h"
#include "core/utility/Tokenizer.h"
#include "core/xml/XMLElement.h"

#include <cstdlib>

namespace
{

// Lists the minimum corner and then the maximum corner, the order readBox expects. Corners (0, 0,
// 0) and (1, 2, 3) give "0 0 0 1 2 3".
std::string BoxText( const qiv::Vector3f& min_coord, const qiv::Vector3f& max_coord )
{
    std::string text;
    for ( int i = 0; i < 6; ++i )
    {
        const float value = i < 3 ? min_coord[i] : max_coord[i - 3];
        if ( i > 0 ) text += " ";
        text += qiv::String( value ).toStdString();
    }
    return text;
}

} // end of namespace

namespace qiv
{

namespace qivml
{

// The boxes start as -3 to 3 on each axis, but with their flags down, so write leaves them out
// until they are set or read.
ObjectTag::ObjectTag():
    ElementTag( "Object" ),
    m_has_type( false ),
    m_has_external_coord( false ),
    m_external_min_coord( -3.0f, -3.0f, -3.0f ),
    m_external_max_coord( 3.0f, 3.0f, 3.0f ),
    m_has_object_coord( false ),
    m_object_min_coord( -3.0f, -3.0f, -3.0f ),
    m_object_max_coord( 3.0f, 3.0f, 3.0f )
{
}

ObjectTag::~ObjectTag() {}

bool ObjectTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    this->readText( "type", &m_has_type, &m_type );
    // A bad external box stops the read before the object box is looked at.
    if ( !this->readBox( "external_coord", &m_has_external_coord, &m_external_min_coord, &m_external_max_coord ) )
    {
        return false;
    }
    // If this box is bad, the type and external box read before it stay stored although the read
    // fails.
    return this->readBox( "object_coord", &m_has_object_coord, &m_object_min_coord, &m_object_max_coord );
}

bool ObjectTag::readBox( const std::string& attribute, bool* has, Vector3f* min_coord, Vector3f* max_coord )
{
    const std::string text = XMLElement::AttributeValue( this->element(), attribute );
    // An absent or empty attribute is no error: the flag and corners keep what they held before.
    if ( text.empty() ) return true;

    // Only blanks and newlines separate numbers, so "1,2,3" is a single token, of which atof takes
    // just the 1.
    Tokenizer tokenizer( text, " \n" );
    // Collected here first, so that text with too few numbers leaves the flag and both corners
    // untouched. Numbers after the sixth are ignored.
    float values[6];
    for ( int i = 0; i < 6; ++i )
    {
        if ( tokenizer.isLast() )
        {
            QIV_ERROR( "6 components are required for '%s' in <%s>", attribute.c_str(), m_name.c_str() );
            return false;
        }
        // A token that is not a number becomes 0, and one beyond the float range becomes an
        // infinity; neither fails the read.
        values[i] = DataArrayIO::FromReal<float>( std::atof( tokenizer.token().c_str() ) );
    }
    *has = true;
    min_coord->set( values[0], values[1], values[2] );
    max_coord->set( values[3], values[4], values[5] );
    return true;
}

bool ObjectTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    // Checked before anything is appended, so a failed write leaves the parent as it was.
    if ( !m_has_type )
    {
        this->reportMissing( "type", QIV_MESSAGE_SITE );
        return false;
    }
    element.SetAttribute( "type", m_type );
    if ( m_has_external_coord )
    {
        element.SetAttribute( "external_coord", BoxText( m_external_min_coord, m_external_max_coord ) );
    }
    if ( m_has_object_coord )
    {
        element.SetAttribute( "object_coord", BoxText( m_object_min_coord, m_object_max_coord ) );
    }
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void ObjectTag::setType( const std::string& type )
{
    m_has_type = true;
    m_type = type;
}

void ObjectTag::setExternalCoord( const Vector3f& min_coord, const Vector3f& max_coord )
{
    m_has_external_coord = true;
    m_external_min_coord = min_coord;
    m_external_max_coord = max_coord;
}

void ObjectTag::setObjectCoord( const Vector3f& min_coord, const Vector3f& max_coord )
{
    m_has_object_coord = true;
    m_object_min_coord = min_coord;
    m_object_max_coord = max_coord;
}

} // end of namespace qivml

} // end of namespace qiv
