/*
 * Reads and writes the root element directly on the document: findNode or appendNode sets the
 * node, and a flag records whether a version exists, so an unset version is left out on writing.
 */
#include "core/xml/QIVMLTag.h"

#include "core/utility/Message.h"
#include "core/xml/XMLElement.h"

namespace qiv
{

namespace qivml
{

QIVMLTag::QIVMLTag(): TagBase( "QIVML" ), m_has_version( false ) {}

QIVMLTag::~QIVMLTag() {}

bool QIVMLTag::read( const TiXmlNode* )
{
    return true;
}

bool QIVMLTag::write( TiXmlNode* )
{
    return true;
}

bool QIVMLTag::read( const TiXmlDocument* document )
{
    if ( !this->findNode( document ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    // The result is ignored because the version is optional; a missing or empty attribute leaves
    // an earlier flag and version in place.
    this->readText( "version", &m_has_version, &m_version );
    return true;
}

bool QIVMLTag::write( TiXmlDocument* document )
{
    XMLElement element( m_name );
    if ( m_has_version ) element.SetAttribute( "version", m_version );
    if ( !this->appendNode( document, element ) )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool QIVMLTag::hasVersion() const
{
    return m_has_version;
}

const std::string& QIVMLTag::version() const
{
    return m_version;
}

void QIVMLTag::setVersion( const std::string& version )
{
    m_has_version = true;
    m_version = version;
}

} // end of namespace qivml

} // end of namespace qiv
