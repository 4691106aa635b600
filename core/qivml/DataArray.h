#ifndef QIV_QIVML_DATA_ARRAY_H
#define QIV_QIVML_DATA_ARRAY_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayFunctions.h"
#include "core/qivml/DataArrayIO.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/Tokenizer.h"

#include <cstddef>
#include <string>

namespace qiv
{

namespace qivml
{

// Moving the numbers of a DataArray element between value arrays and inline text or external ASCII
// and binary files. Each function returns true on success and false after reporting why.
namespace DataArray
{

template <typename T>
std::string DataTypeName( const ValueArray<T>& )
{
    return DataArrayIO::TypeWord( DataArrayIO::ValueTypeOf( typeid( T ) ) );
}

std::string DataTypeName( const AnyValueArray& array );

template <typename T>
bool ReadInternalData( ValueArray<T>* data, size_t n, Tokenizer& tokenizer )
{
    return DataArrayFunctions::ReadInternal<T>( QIV_MESSAGE_SITE, data, n, tokenizer );
}

template <typename T>
bool ReadInternalData( AnyValueArray* data, size_t n, Tokenizer& tokenizer )
{
    return DataArrayFunctions::ReadInternal<T>( QIV_MESSAGE_SITE, data, n, tokenizer );
}

// T is the type in memory, U the type stored in the file.
template <typename T, typename U>
bool ReadExternalData( ValueArray<T>* data, size_t n, const std::string& filename, const std::string& format )
{
    return DataArrayFunctions::ReadExternal<T, U>( QIV_MESSAGE_SITE, data, n, filename, format );
}

template <typename T>
bool ReadExternalData( AnyValueArray* data, size_t n, const std::string& filename, const std::string& format )
{
    return DataArrayFunctions::ReadExternal<T, T>( QIV_MESSAGE_SITE, data, n, filename, format );
}

template <typename T>
bool WriteExternalData( const ValueArray<T>& data, const std::string& filename, const std::string& format )
{
    return DataArrayFunctions::WriteExternal( QIV_MESSAGE_SITE, data, filename, format );
}

bool WriteExternalData( const AnyValueArray& data, const std::string& filename, const std::string& format );

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace qiv

#endif
