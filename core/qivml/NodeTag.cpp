/*
 * Reads and writes an element with an optional node count, where a flag kept beside the number
 * tells whether a count is present.
 */
#include "core/qivml/NodeTag.h"

#include "core/utility/String.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

NodeTag::NodeTag():
    ElementTag( "Node" ), m_has_nnodes( false ), m_nnodes( 0 )
{
}

NodeTag::~NodeTag() {}

bool NodeTag::read( const TiXmlNode* parent )
{
    if ( !this->findElement( parent, QIV_MESSAGE_SITE ) ) return false;
    // A missing count does not fail the read, so callers check hasNNodes() before using nnodes().
    this->readCount( "nnodes", &m_has_nnodes, &m_nnodes );
    return true;
}

bool NodeTag::write( TiXmlNode* parent )
{
    XMLElement element( m_name );
    // The flag is tested, not the number, so a count explicitly set to 0 is still written.
    if ( m_has_nnodes ) element.SetAttribute( "nnodes", String( m_nnodes ).toStdString() );
    return this->insertElement( parent, element, QIV_MESSAGE_SITE );
}

void NodeTag::setNNodes( uint64_t value )
{
    m_has_nnodes = true;
    m_nnodes = value;
}

} // end of namespace qivml

} // end of namespace qiv
