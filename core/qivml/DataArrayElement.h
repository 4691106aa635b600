#ifndef QIV_QIVML_DATA_ARRAY_ELEMENT_H
#define QIV_QIVML_DATA_ARRAY_ELEMENT_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArray.h"
#include "core/qivml/DataArrayIO.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/File.h"
#include "core/utility/Tokenizer.h"
#include "core/xml/TagBase.h"
#include "core/xml/XMLDocument.h"
#include "core/xml/XMLElement.h"

#include <cinttypes>
#include <cstddef>
#include <string>

namespace qiv
{

namespace qivml
{

// What the DataArray elements of the core library and of the product share: the attributes and the
// steps of reading and writing a block of numbers, inline as the element's text or in an external
// ASCII or binary file beside the document. Each element keeps its own operations; they run these
// steps with their own message site, so that every element reports in its own name, and with
// Functions, the group of data-array functions that the element calls:
//   Functions::ReadInternal<T>( array, n, tokenizer )
//   Functions::ReadExternal<T, U>( typed array, n, path, format ), ReadExternal<T>( untyped array, ... )
//   Functions::WriteExternal( array, path, format )
class DataArrayElement : public TagBase
{
public:
    ~DataArrayElement() override;

    // Only the reads and writes of the elements, which know the count and the array, do anything.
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
    // Directory of the document that holds the element, then the file text.
    std::string externalPath() const;

protected:
    DataArrayElement();

    // The element under the parent, with its attributes read; false (reported) when there is none.
    bool findElement( const MessageSite& site, const TiXmlNode* parent );

    // n values converted from the stored type into T.
    template <typename Functions, typename T>
    bool readData( const MessageSite& site, size_t n, ValueArray<T>* values );
    // n values of the stored type.
    template <typename Functions>
    bool readData( const MessageSite& site, size_t n, AnyValueArray* values );

    // Adds the element, empty arrays too.
    template <typename Functions, typename T>
    bool writeData( const MessageSite& site, TiXmlNode* parent, const ValueArray<T>& values,
                    const std::string& directory );
    template <typename Functions>
    bool writeData( const MessageSite& site, TiXmlNode* parent, const AnyValueArray& values,
                    const std::string& directory );

private:
    // The path of the external file and its stored type; false (reported) without a format or a known type.
    bool externalSource( const MessageSite& site, std::string* path, DataArrayIO::ValueType* stored ) const;
    // The text of an inline element; false when the node has no text as its first child.
    bool inlineText( std::string* text ) const;
    // At least n inline values, then read( tokenizer ); false (reported) otherwise.
    template <typename Read>
    bool readInline( const MessageSite& site, const std::string& text, size_t n, const char* delimiters,
                     Read&& read ) const;
    // The element with its type word, appended to the parent, then the external file or the inline text.
    template <typename Functions, typename Array, typename Text>
    bool writeElement( const MessageSite& site, TiXmlNode* parent, const std::string& type, const Array& values,
                       const std::string& directory, Text&& inline_text ) const;
    bool readFailed( const MessageSite& site ) const;

    bool m_has_type;
    std::string m_type;
    bool m_has_file;
    std::string m_file;
    bool m_has_format;
    std::string m_format;
};

template <typename Functions, typename T>
bool DataArrayElement::readData( const MessageSite& site, size_t n, ValueArray<T>* values )
{
    if ( !m_file.empty() )
    {
        std::string path;
        DataArrayIO::ValueType stored = DataArrayIO::UnknownType;
        if ( !this->externalSource( site, &path, &stored ) ) return false;
        const bool read = DataArrayIO::Dispatch( stored, [&]( auto tag ) {
            typedef typename decltype( tag )::type U;
            return Functions::template ReadExternal<T, U>( values, n, path, m_format );
        } );
        return read || this->readFailed( site );
    }

    std::string text;
    if ( !this->inlineText( &text ) )
    {
        site.error().print( "No value in <%s>.", m_name.c_str() );
        return false;
    }
    // Commas do not separate inline values of a typed array.
    return this->readInline( site, text, n, " \n", [&]( Tokenizer& tokenizer ) {
        return Functions::template ReadInternal<T>( values, n, tokenizer );
    } );
}

template <typename Functions>
bool DataArrayElement::readData( const MessageSite& site, size_t n, AnyValueArray* values )
{
    if ( !m_file.empty() )
    {
        std::string path;
        DataArrayIO::ValueType stored = DataArrayIO::UnknownType;
        if ( !this->externalSource( site, &path, &stored ) ) return false;
        const bool read = DataArrayIO::Dispatch( stored, [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            return Functions::template ReadExternal<T>( values, n, path, m_format );
        } );
        return read || this->readFailed( site );
    }

    std::string text;
    if ( !this->inlineText( &text ) )
    {
        site.error().print( "No value in <%s>.", m_name.c_str() );
        return false;
    }
    const DataArrayIO::ValueType stored = DataArrayIO::ValueTypeOfWord( m_type );
    if ( stored == DataArrayIO::UnknownType )
    {
        site.error().print( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
        return false;
    }
    return this->readInline( site, text, n, " ,\t\n", [&]( Tokenizer& tokenizer ) {
        return DataArrayIO::Dispatch( stored, [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            return Functions::template ReadInternal<T>( values, n, tokenizer );
        } );
    } );
}

template <typename Functions, typename T>
bool DataArrayElement::writeData( const MessageSite& site, TiXmlNode* parent, const ValueArray<T>& values,
                                  const std::string& directory )
{
    return this->writeElement<Functions>( site, parent, DataArray::DataTypeName( values ), values, directory, [&]() {
        return DataArrayIO::InlineText( values.data(), values.size() );
    } );
}

template <typename Functions>
bool DataArrayElement::writeData( const MessageSite& site, TiXmlNode* parent, const AnyValueArray& values,
                                  const std::string& directory )
{
    // An array that was never allocated has no element type, hence no type word: nothing is added.
    const std::string type = DataArray::DataTypeName( values );
    if ( DataArrayIO::ValueTypeOfWord( type ) == DataArrayIO::UnknownType )
    {
        site.error().print( "'type' is not specified or unknown data type in <%s>.", m_name.c_str() );
        return false;
    }
    return this->writeElement<Functions>( site, parent, type, values, directory, [&]() {
        std::string text;
        DataArrayIO::Dispatch( DataArrayIO::ValueTypeOf( values ), [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            text = DataArrayIO::InlineText( values.dataAs<T>(), values.size() );
            return true;
        } );
        return text;
    } );
}

template <typename Read>
bool DataArrayElement::readInline( const MessageSite& site, const std::string& text, size_t n, const char* delimiters,
                                   Read&& read ) const
{
    const uint64_t given = DataArrayIO::CountTokens( text.data(), text.data() + text.size(), delimiters );
    if ( given < n )
    {
        site.error().print( "Only %" PRIu64 " of %zu values are given in <%s>.", given, n, m_name.c_str() );
        return this->readFailed( site );
    }
    Tokenizer tokenizer( text, delimiters );
    return read( tokenizer ) || this->readFailed( site );
}

template <typename Functions, typename Array, typename Text>
bool DataArrayElement::writeElement( const MessageSite& site, TiXmlNode* parent, const std::string& type,
                                     const Array& values, const std::string& directory, Text&& inline_text ) const
{
    XMLElement element( m_name );
    element.SetAttribute( "type", type );
    if ( m_has_file )
    {
        if ( !m_has_format )
        {
            site.error().print( "'format' is not spcified in <%s>.", m_name.c_str() );
            return false;
        }
        element.SetAttribute( "file", m_file );
        element.SetAttribute( "format", m_format );
        if ( !parent || !parent->InsertEndChild( element ) )
        {
            site.error().print( "Cannot insert <%s>.", m_name.c_str() );
            return false;
        }
        return Functions::WriteExternal( values, directory + File::Separator() + m_file, m_format );
    }

    TiXmlNode* appended = parent ? parent->InsertEndChild( element ) : nullptr;
    if ( !appended )
    {
        site.error().print( "Cannot insert <%s>.", m_name.c_str() );
        return false;
    }
    return appended->InsertEndChild( TiXmlText( inline_text() ) ) != nullptr;
}

} // end of namespace qivml

} // end of namespace qiv

#endif
