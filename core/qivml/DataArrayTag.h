#ifndef QIV_QIVML_DATA_ARRAY_TAG_H
#define QIV_QIVML_DATA_ARRAY_TAG_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArray.h"
#include "core/qivml/DataArrayElement.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/Tokenizer.h"

#include <cstddef>
#include <string>

namespace qiv
{

namespace qivml
{

// The DataArray element: a block of numbers held inline as the element's text or in an external
// ASCII or binary file beside the document. An empty array adds nothing. Make a fresh element for
// every read and write: reading never clears an attribute.
class DataArrayTag : public DataArrayElement
{
public:
    DataArrayTag();
    virtual ~DataArrayTag();

    using DataArrayElement::read;
    using DataArrayElement::write;

    // n values of the stored type.
    bool read( const TiXmlNode* parent, size_t n, AnyValueArray* values );
    // n values converted from the stored type into T.
    template <typename T>
    bool read( const TiXmlNode* parent, size_t n, ValueArray<T>* values );

    bool write( TiXmlNode* parent, const AnyValueArray& values, std::string directory );
    template <typename T>
    bool write( TiXmlNode* parent, const ValueArray<T>& values, std::string directory );

    bool read_data( size_t n, AnyValueArray* values );
    template <typename T>
    bool read_data( size_t n, ValueArray<T>* values );

private:
    // The data-array functions that the reads and writes call.
    struct Functions
    {
        template <typename T, typename Array>
        static bool ReadInternal( Array* values, size_t n, Tokenizer& tokenizer )
        {
            return DataArray::ReadInternalData<T>( values, n, tokenizer );
        }
        template <typename T, typename U>
        static bool ReadExternal( ValueArray<T>* values, size_t n, const std::string& path, const std::string& format )
        {
            return DataArray::ReadExternalData<T, U>( values, n, path, format );
        }
        template <typename T>
        static bool ReadExternal( AnyValueArray* values, size_t n, const std::string& path, const std::string& format )
        {
            return DataArray::ReadExternalData<T>( values, n, path, format );
        }
        template <typename Array>
        static bool WriteExternal( const Array& values, const std::string& path, const std::string& format )
        {
            return DataArray::WriteExternalData( values, path, format );
        }
    };
};

template <typename T>
bool DataArrayTag::read( const TiXmlNode* parent, size_t n, ValueArray<T>* values )
{
    return this->findElement( QIV_MESSAGE_SITE, parent ) && this->read_data<T>( n, values );
}

template <typename T>
bool DataArrayTag::read_data( size_t n, ValueArray<T>* values )
{
    return this->readData<Functions>( QIV_MESSAGE_SITE, n, values );
}

template <typename T>
bool DataArrayTag::write( TiXmlNode* parent, const ValueArray<T>& values, std::string directory )
{
    if ( values.size() == 0 ) return true;
    return this->writeData<Functions>( QIV_MESSAGE_SITE, parent, values, directory );
}

} // end of namespace qivml

} // end of namespace qiv

#endif
