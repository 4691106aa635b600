/*
 * Holds the non-template steps behind reading and writing a block of numbers. A read starts with
 * findElement(), which fills the attributes; a file name then leads to externalSource(), and its
 * absence to inlineText().
 */
#include "core/qivml/DataArrayElement.h"

namespace qiv
{

namespace qivml
{

DataArrayElement::DataArrayElement():
    TagBase( "DataArray" ), m_has_type( false ), m_has_file( false ), m_has_format( false )
{
}

DataArrayElement::~DataArrayElement() {}

bool DataArrayElement::read( const TiXmlNode* )
{
    return true;
}

bool DataArrayElement::write( TiXmlNode* )
{
    return true;
}

void DataArrayElement::setFile( const std::string& file )
{
    // This flag sends a write to an external file, and that write fails unless setFormat() has
    // been called too.
    m_has_file = true;
    m_file = file;
}

void DataArrayElement::setFormat( const std::string& format )
{
    m_has_format = true;
    m_format = format;
}

bool DataArrayElement::findElement( const MessageSite& site, const TiXmlNode* parent )
{
    if ( !this->findNode( parent ) )
    {
        site.error().print( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    this->readText( "type", &m_has_type, &m_type );
    this->readText( "file", &m_has_file, &m_file );
    this->readText( "format", &m_has_format, &m_format );
    return true;
}

bool DataArrayElement::externalSource( const MessageSite& site, std::string* path,
                                       DataArrayIO::ValueType* stored ) const
{
    // Checked before the type, so an element lacking both reports only the format, and neither
    // output is set.
    if ( m_format.empty() )
    {
        site.error().print( "'format' is not specified in <%s>.", m_name.c_str() );
        return false;
    }
    *path = this->externalPath();
    *stored = DataArrayIO::ValueTypeOfWord( m_type );
    if ( *stored == DataArrayIO::UnknownType )
    {
        site.error().print( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

std::string DataArrayElement::externalPath() const
{
    const TiXmlDocument* document = m_node ? m_node->GetDocument() : nullptr;
    // Yields null for a null document as well as for one of another class; the file name is then
    // empty.
    const XMLDocument* named = dynamic_cast<const XMLDocument*>( document );
    const std::string filename = named ? named->fileName() : std::string();
    return File( filename ).pathName( true ) + File::Separator() + m_file;
}

bool DataArrayElement::inlineText( std::string* text ) const
{
    const TiXmlElement* element = this->element();
    // Only the first child counts, so text that follows a comment or a nested element is not
    // found.
    if ( !element || !element->FirstChild() || !element->FirstChild()->ToText() ) return false;
    *text = element->FirstChild()->Value();
    return true;
}

// The result is always false, which lets callers end with "read || readFailed( site )" and report
// only on failure.
bool DataArrayElement::readFailed( const MessageSite& site ) const
{
    site.error().print( "Cannot read the data array in <%s>.", m_name.c_str() );
    return false;
}

} // end of namespace qivml

} // end of namespace qiv
