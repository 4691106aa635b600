#ifndef GLIM_QIVML_DATA_ARRAY_TAG_H
#define GLIM_QIVML_DATA_ARRAY_TAG_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayElement.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/Tokenizer.h"
#include "server/qivml/DataArray.h"

#include <cstddef>
#include <string>

namespace glim
{

namespace qivml
{

// The subvolume files' own DataArray element. It reads and writes as the core library's element does,
// except that an empty array is written too (an element with an empty text, or an empty file).
// Make a fresh element for every read and write: reading never clears an attribute.
class DataArrayTag : public qiv::qivml::DataArrayElement
{
public:
    DataArrayTag();
    virtual ~DataArrayTag();

    using qiv::qivml::DataArrayElement::read;
    using qiv::qivml::DataArrayElement::write;

    // Finds the element under the parent and reads its attributes, before read_data.
    bool find( const TiXmlNode* parent );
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
    // The data-array functions that the reads and writes call: the product's own.
    struct Functions
    {
        template <typename T, typename Array>
        static bool ReadInternal( Array* values, size_t n, qiv::Tokenizer& tokenizer )
        {
            return DataArray::ReadInternalData<T>( values, n, tokenizer );
        }
        template <typename T, typename U>
        static bool ReadExternal( qiv::ValueArray<T>* values, size_t n, const std::string& path,
                                  const std::string& format )
        {
            return DataArray::ReadExternalData<T, U>( values, n, path, format );
        }
        template <typename T>
        static bool ReadExternal( qiv::AnyValueArray* values, size_t n, const std::string& path,
                                  const std::string& format )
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
bool DataArrayTag::read( const TiXmlNode* parent, size_t n, qiv::ValueArray<T>* values )
{
    return this->findElement( QIV_MESSAGE_SITE, parent ) && this->read_data<T>( n, values );
}

template <typename T>
bool DataArrayTag::read_data( size_t n, qiv::ValueArray<T>* values )
{
    return this->readData<Functions>( QIV_MESSAGE_SITE, n, values );
}

template <typename T>
bool DataArrayTag::write( TiXmlNode* parent, const qiv::ValueArray<T>& values, const std::string& directory )
{
    return this->writeData<Functions>( QIV_MESSAGE_SITE, parent, values, directory );
}

} // end of namespace qivml

} // end of namespace glim

#endif
