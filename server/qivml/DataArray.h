#ifndef GLIM_QIVML_DATA_ARRAY_H
#define GLIM_QIVML_DATA_ARRAY_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayIO.h"
#include "core/utility/Message.h"
#include "core/utility/Tokenizer.h"

#include <cinttypes>
#include <cstddef>
#include <string>

namespace glim
{

namespace qivml
{

// The subvolume files' own data-array functions: the numbers of a DataArray element between value
// arrays and inline text or external ASCII and binary files. True on success, false after a report.
namespace DataArray
{

template <typename T>
bool ReadInternalData( qiv::ValueArray<T>* data, size_t n, qiv::Tokenizer& tokenizer )
{
    T* values = nullptr;
    if ( !qiv::qivml::DataArrayIO::AllocateZeroed( data, n, &values ) )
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
        values[i] = qiv::qivml::DataArrayIO::FromToken<T>( tokenizer.token().c_str() );
    }
    return true;
}

template <typename T>
bool ReadInternalData( qiv::AnyValueArray* data, size_t n, qiv::Tokenizer& tokenizer )
{
    T* values = nullptr;
    if ( !qiv::qivml::DataArrayIO::AllocateZeroed( data, n, &values ) )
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
        values[i] = qiv::qivml::DataArrayIO::FromToken<T>( tokenizer.token().c_str() );
    }
    return true;
}

// T is the type in memory, U the type stored in the file.
template <typename T, typename U>
bool ReadExternalData( qiv::ValueArray<T>* data, size_t n, const std::string& filename, const std::string& format )
{
    namespace io = qiv::qivml::DataArrayIO;
    const io::Outcome outcome = io::ReadExternal<T, U>( data, n, filename, format );
    switch ( outcome.status )
    {
    case io::Succeeded: return true;
    case io::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case io::CannotOpen: QIV_ERROR( "Cannot open '%s'.", filename.c_str() ); break;
    case io::NoArrayMemory: QIV_ERROR( "Cannot allocate memory for the external data." ); break;
    case io::NoBufferMemory: QIV_ERROR( "Cannot allocate memory." ); break;
    case io::TooFewValues:
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in '%s'.", outcome.given, n, filename.c_str() );
        break;
    default: QIV_ERROR( "Cannot read '%s'.", filename.c_str() ); break;
    }
    return false;
}

template <typename T>
bool ReadExternalData( qiv::AnyValueArray* data, size_t n, const std::string& filename, const std::string& format )
{
    namespace io = qiv::qivml::DataArrayIO;
    const io::Outcome outcome = io::ReadExternal<T, T>( data, n, filename, format );
    switch ( outcome.status )
    {
    case io::Succeeded: return true;
    case io::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case io::CannotOpen: QIV_ERROR( "Cannot open '%s'.", filename.c_str() ); break;
    case io::NoArrayMemory: QIV_ERROR( "Cannot allocate memory for the external data." ); break;
    case io::NoBufferMemory: QIV_ERROR( "Cannot allocate memory for reading the external data." ); break;
    case io::TooFewValues:
        QIV_ERROR( "Only %" PRIu64 " of %zu values are given in '%s'.", outcome.given, n, filename.c_str() );
        break;
    default: QIV_ERROR( "Cannot read '%s'.", filename.c_str() ); break;
    }
    return false;
}

template <typename T>
bool WriteExternalData( const qiv::ValueArray<T>& data, const std::string& filename, const std::string& format )
{
    namespace io = qiv::qivml::DataArrayIO;
    const io::Outcome outcome = io::WriteExternal( data.data(), data.size(), filename, format );
    switch ( outcome.status )
    {
    case io::Succeeded: return true;
    case io::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case io::CannotOpen: QIV_ERROR( "Cannot open file '%s'.", filename.c_str() ); break;
    case io::CannotClose: QIV_ERROR( "Cannot close '%s'.", filename.c_str() ); break;
    default: QIV_ERROR( "Cannot write '%s'.", filename.c_str() ); break;
    }
    return false;
}

bool WriteExternalData( const qiv::AnyValueArray& data, const std::string& filename, const std::string& format );

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace glim

#endif
