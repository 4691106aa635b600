#include "core/qivml/DataArrayTag.h"

namespace qiv
{

namespace qivml
{

DataArrayTag::DataArrayTag():
    TagBase( "DataArray" ), m_has_type( false ), m_has_file( false ), m_has_format( false )
{
}

DataArrayTag::~DataArrayTag() {}

bool DataArrayTag::read( const TiXmlNode* )
{
    return true;
}

bool DataArrayTag::write( TiXmlNode* )
{
    return true;
}

void DataArrayTag::setFile( const std::string& file )
{
    m_has_file = true;
    m_file = file;
}

void DataArrayTag::setFormat( const std::string& format )
{
    m_has_format = true;
    m_format = format;
}

void DataArrayTag::readAttributes()
{
    this->readText( "type", &m_has_type, &m_type );
    this->readText( "file", &m_has_file, &m_file );
    this->readText( "format", &m_has_format, &m_format );
}

bool DataArrayTag::externalPath( std::string* path ) const
{
    const TiXmlDocument* document = m_node ? m_node->GetDocument() : nullptr;
    const XMLDocument* named = dynamic_cast<const XMLDocument*>( document );
    const std::string filename = named ? named->fileName() : std::string();
    *path = File( filename ).pathName( true ) + File::Separator() + m_file;
    return true;
}

bool DataArrayTag::inlineText( std::string* text ) const
{
    const TiXmlElement* element = this->element();
    if ( !element || !element->FirstChild() || !element->FirstChild()->ToText() ) return false;
    *text = element->FirstChild()->Value();
    return true;
}

bool DataArrayTag::read( const TiXmlNode* parent, size_t n, AnyValueArray* values )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    this->readAttributes();
    return this->read_data( n, values );
}

bool DataArrayTag::read_data( size_t n, AnyValueArray* values )
{
    const DataArrayIO::ValueType stored = DataArrayIO::ValueTypeOfWord( m_type );
    if ( !m_file.empty() )
    {
        if ( m_format.empty() )
        {
            QIV_ERROR( "'format' is not specified in <%s>.", m_name.c_str() );
            return false;
        }
        std::string path;
        if ( !this->externalPath( &path ) ) return false;
        if ( stored == DataArrayIO::UnknownType )
        {
            QIV_ERROR( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
            return false;
        }
        const bool read = DataArrayIO::Dispatch( stored, [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            return DataArray::ReadExternalData<T>( values, n, path, m_format );
        } );
        if ( !read )
        {
            QIV_ERROR( "Cannot read the data array in <%s>.", m_name.c_str() );
            return false;
        }
        return true;
    }

    std::string text;
    if ( !this->inlineText( &text ) )
    {
        QIV_ERROR( "No value in <%s>.", m_name.c_str() );
        return false;
    }
    if ( stored == DataArrayIO::UnknownType )
    {
        QIV_ERROR( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
        return false;
    }
    const char* delimiters = " ,\t\n";
    const uint64_t given = DataArrayIO::CountTokens( text.data(), text.data() + text.size(), delimiters );
    if ( given < n )
    {
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in <%s>.", given, n, m_name.c_str() );
        QIV_ERROR( "Cannot read the data array in <%s>.", m_name.c_str() );
        return false;
    }
    Tokenizer tokenizer( text, delimiters );
    const bool read = DataArrayIO::Dispatch( stored, [&]( auto tag ) {
        typedef typename decltype( tag )::type T;
        return DataArray::ReadInternalData<T>( values, n, tokenizer );
    } );
    if ( !read )
    {
        QIV_ERROR( "Cannot read the data array in <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

bool DataArrayTag::write( TiXmlNode* parent, const AnyValueArray& values, std::string directory )
{
    if ( values.size() == 0 ) return true;

    const std::string type = DataArray::DataTypeName( values );
    if ( DataArrayIO::ValueTypeOfWord( type ) == DataArrayIO::UnknownType )
    {
        QIV_ERROR( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
        return false;
    }
    XMLElement element( m_name );
    element.SetAttribute( "type", type );
    if ( m_has_file )
    {
        if ( !m_has_format )
        {
            QIV_ERROR( "'format' is not spcified in <%s>.", m_name.c_str() );
            return false;
        }
        element.SetAttribute( "file", m_file );
        element.SetAttribute( "format", m_format );
        if ( !parent || !parent->InsertEndChild( element ) )
        {
            QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
            return false;
        }
        return DataArray::WriteExternalData( values, directory + File::Separator() + m_file, m_format );
    }

    std::string text;
    DataArrayIO::Dispatch( DataArrayIO::ValueTypeOf( values ), [&]( auto tag ) {
        typedef typename decltype( tag )::type T;
        text = DataArrayIO::InlineText( values.dataAs<T>(), values.size() );
        return true;
    } );
    TiXmlNode* appended = parent ? parent->InsertEndChild( element ) : nullptr;
    if ( !appended )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return appended->InsertEndChild( TiXmlText( text ) ) != nullptr;
}

} // end of namespace qivml

} // end of namespace qiv
