#ifndef GLIM_QIVML_DATA_ARRAY_H
#define GLIM_QIVML_DATA_ARRAY_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayFunctions.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/Tokenizer.h"

#include <cstddef>
#include <string>

namespace glim
{

namespace qivml
{

// The subvolume files' own data-array functions: the numbers of a DataArray element between value
// arrays and inline text or external ASCII and binary files. True on success, false after a report.
// They work as the core library's functions do and report in their own name.
namespace DataArray
{

template <typename T>
bool ReadInternalData( qiv::ValueArray<T>* data, size_t n, qiv::Tokenizer& tokenizer )
{
    return qiv::qivml::DataArrayFunctions::ReadInternal<T>( QIV_MESSAGE_SITE, data, n, tokenizer );
}

template <typename T>
bool ReadInternalData( qiv::AnyValueArray* data, size_t n, qiv::Tokenizer& tokenizer )
{
    return qiv::qivml::DataArrayFunctions::ReadInternal<T>( QIV_MESSAGE_SITE, data, n, tokenizer );
}

// T is the type in memory, U the type stored in the file.
template <typename T, typename U>
bool ReadExternalData( qiv::ValueArray<T>* data, size_t n, const std::string& filename, const std::string& format )
{
    return qiv::qivml::DataArrayFunctions::ReadExternal<T, U>( QIV_MESSAGE_SITE, data, n, filename, format );
}

template <typename T>
bool ReadExternalData( qiv::AnyValueArray* data, size_t n, const std::string& filename, const std::string& format )
{
    return qiv::qivml::DataArrayFunctions::ReadExternal<T, T>( QIV_MESSAGE_SITE, data, n, filename, format );
}

template <typename T>
bool WriteExternalData( const qiv::ValueArray<T>& data, const std::string& filename, const std::string& format )
{
    return qiv::qivml::DataArrayFunctions::WriteExternal( QIV_MESSAGE_SITE, data, filename, format );
}

bool WriteExternalData( const qiv::AnyValueArray& data, const std::string& filename, const std::string& format );

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace glim

#endif
