#ifndef QIV_QIVML_DATA_ARRAY_H
#define QIV_QIVML_DATA_ARRAY_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayIO.h"
#include "core/utility/Message.h"
#include "core/utility/Tokenizer.h"

#include <cinttypes>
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
    T* values = nullptr;
    if ( !DataArrayIO::AllocateZeroed( data, n, &values ) )
    {
        QIV_ERROR( "Cannot allocate memory for the internal data." );
        return false;
    }
    for ( size_t i = 0; i < n; ++i )
    {
        if ( tokenizer.isLast() )
        {
            QIV_ERROR( "Only %zu of %zu values are given in the internal data.", i, n );
            return false;
        }
        values[i] = DataArrayIO::FromToken<T>( tokenizer.token().c_str() );
    }
    return true;
}

template <typename T>
bool ReadInternalData( AnyValueArray* data, size_t n, Tokenizer& tokenizer )
{
    T* values = nullptr;
    if ( !DataArrayIO::AllocateZeroed( data, n, &values ) )
    {
        QIV_ERROR( "Cannot allocate memory for the internal data." );
        return false;
    }
    for ( size_t i = 0; i < n; ++i )
    {
        if ( tokenizer.isLast() )
        {
            QIV_ERROR( "Only %zu of %zu values are given in the internal data.", i, n );
            return false;
        }
        values[i] = DataArrayIO::FromToken<T>( tokenizer.token().c_str() );
    }
    return true;
}

// T is the type in memory, U the type stored in the file.
template <typename T, typename U>
bool ReadExternalData( ValueArray<T>* data, size_t n, const std::string& filename, const std::string& format )
{
    const DataArrayIO::Outcome outcome = DataArrayIO::ReadExternal<T, U>( data, n, filename, format );
    switch ( outcome.status )
    {
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: QIV_ERROR( "Cannot open '%s'.", filename.c_str() ); break;
    case DataArrayIO::NoArrayMemory: QIV_ERROR( "Cannot allocate memory for the external data." ); break;
    case DataArrayIO::NoBufferMemory: QIV_ERROR( "Cannot allocate memory." ); break;
    case DataArrayIO::TooFewValues:
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in '%s'.", outcome.given, n, filename.c_str() );
        break;
    default: QIV_ERROR( "Cannot read '%s'.", filename.c_str() ); break;
    }
    return false;
}

template <typename T>
bool ReadExternalData( AnyValueArray* data, size_t n, const std::string& filename, const std::string& format )
{
    const DataArrayIO::Outcome outcome = DataArrayIO::ReadExternal<T, T>( data, n, filename, format );
    switch ( outcome.status )
    {
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: QIV_ERROR( "Cannot open '%s'.", filename.c_str() ); break;
    case DataArrayIO::NoArrayMemory: QIV_ERROR( "Cannot allocate memory for the external data." ); break;
    case DataArrayIO::NoBufferMemory: QIV_ERROR( "Cannot allocate memory for reading the external data." ); break;
    case DataArrayIO::TooFewValues:
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in '%s'.", outcome.given, n, filename.c_str() );
        break;
    default: QIV_ERROR( "Cannot read '%s'.", filename.c_str() ); break;
    }
    return false;
}

template <typename T>
bool WriteExternalData( const ValueArray<T>& data, const std::string& filename, const std::string& format )
{
    const DataArrayIO::Outcome outcome = DataArrayIO::WriteExternal( data.data(), data.size(), filename, format );
    switch ( outcome.status )
    {
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: QIV_ERROR( "Cannot open file '%s'.", filename.c_str() ); break;
    case DataArrayIO::CannotClose: QIV_ERROR( "Cannot close '%s'.", filename.c_str() ); break;
    default: QIV_ERROR( "Cannot write '%s'.", filename.c_str() ); break;
    }
    return false;
}

bool WriteExternalData( const AnyValueArray& data, const std::string& filename, const std::string& format );

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace qiv

#endif
