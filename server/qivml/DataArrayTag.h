#ifndef GLIM_QIVML_DATA_ARRAY_TAG_H
#define GLIM_QIVML_DATA_ARRAY_TAG_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArray.h"
#include "server/qivml/DataArray.h"
#include "core/utility/File.h"
#include "core/utility/Message.h"
#include "core/utility/Tokenizer.h"
#include "core/xml/TagBase.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"

#include <cstddef>
#include <string>

namespace glim
{

namespace qivml
{

// The subvolume files' own DataArray element. It reads and writes as the core library's element does,
// except that an empty array is written too (an element with an empty text, or an empty file).
// Make a fresh element for every read and write: reading never clears an attribute.
class DataArrayTag : public qiv::qivml::TagBase
{
public:
    DataArrayTag();
    virtual ~DataArrayTag();

    // Only the reads and writes below, which know the count and the array, do anything.
    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    void setFile( const std::string& file );
    void setFormat( const std::string& format );

    bool hasType() const { return m_has_type; }
    const std::string& type() const { return m_type; }
    bool hasFile() const { return m_has_file; }
    const std::string& file() const { return m_file; }
    bool hasFormat() const { return m_has_format; }
    const std::string& format() const { return m_format; }

    // n values of the stored type.
    bool read( const TiXmlNode* parent, size_t n, qiv::AnyValueArray* values );
    // n values converted from the stored type into T.
    template <typename T>
    bool read( const TiXmlNode* parent, size_t n, qiv::ValueArray<T>* values );

    bool write( TiXmlNode* parent, const qiv::AnyValueArray& values, const std::string& directory );
    template <typename T>
    bool write( TiXmlNode* parent, const qiv::ValueArray<T>& values, const std::string& directory );

    bool read_data( size_t n, qiv::AnyValueArray* values );
    template <typename T>
    bool read_data( size_t n, qiv::ValueArray<T>* values );

private:
    void readAttributes();
    // Directory of the document that holds the node, then the file text; false (reported) when the
    // file text would lead out of that directory.
    bool externalPath( std::string* path ) const;
    // The text of an inline element; false when the node has no text as its first child.
    bool inlineText( std::string* text ) const;

    bool m_has_type;
    std::string m_type;
    bool m_has_file;
    std::string m_file;
    bool m_has_format;
    std::string m_format;
};

template <typename T>
bool DataArrayTag::read( const TiXmlNode* parent, size_t n, qiv::ValueArray<T>* values )
{
    if ( !this->findNode( parent ) )
    {
        QIV_ERROR( "Cannot find <%s>.", m_name.c_str() );
        return false;
    }
    this->readAttributes();
    return this->read_data<T>( n, values );
}

template <typename T>
bool DataArrayTag::read_data( size_t n, qiv::ValueArray<T>* values )
{
    if ( !m_file.empty() )
    {
        if ( m_format.empty() )
        {
            QIV_ERROR( "'format' is not specified in <%s>.", m_name.c_str() );
            return false;
        }
        std::string path;
        if ( !this->externalPath( &path ) ) return false;

        const qiv::qivml::DataArrayIO::ValueType stored = qiv::qivml::DataArrayIO::ValueTypeOfWord( m_type );
        if ( stored == qiv::qivml::DataArrayIO::UnknownType )
        {
            QIV_ERROR( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
            return false;
        }
        const bool read = qiv::qivml::DataArrayIO::Dispatch( stored, [&]( auto tag ) {
            typedef typename decltype( tag )::type U;
            return DataArray::ReadExternalData<T, U>( values, n, path, m_format );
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
    // Commas do not separate inline values of a typed array.
    const char* delimiters = " \n";
    const uint64_t given = qiv::qivml::DataArrayIO::CountTokens( text.data(), text.data() + text.size(), delimiters );
    if ( given < n )
    {
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in <%s>.", given, n, m_name.c_str() );
        QIV_ERROR( "Cannot read the data array in <%s>.", m_name.c_str() );
        return false;
    }
    qiv::Tokenizer tokenizer( text, delimiters );
    if ( !DataArray::ReadInternalData<T>( values, n, tokenizer ) )
    {
        QIV_ERROR( "Cannot read the data array in <%s>.", m_name.c_str() );
        return false;
    }
    return true;
}

template <typename T>
bool DataArrayTag::write( TiXmlNode* parent, const qiv::ValueArray<T>& values, const std::string& directory )
{
    qiv::XMLElement element( m_name );
    element.SetAttribute( "type", qiv::qivml::DataArray::DataTypeName( values ) );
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
        return DataArray::WriteExternalData<T>( values, directory + qiv::File::Separator() + m_file, m_format );
    }

    TiXmlNode* appended = parent ? parent->InsertEndChild( element ) : nullptr;
    if ( !appended )
    {
        QIV_ERROR( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    const std::string text = qiv::qivml::DataArrayIO::InlineText( values.data(), values.size() );
    return appended->InsertEndChild( TiXmlText( text ) ) != nullptr;
}

} // end of namespace qivml

} // end of namespace glim

#endif
