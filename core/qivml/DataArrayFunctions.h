#ifndef QIV_QIVML_DATA_ARRAY_FUNCTIONS_H
#define QIV_QIVML_DATA_ARRAY_FUNCTIONS_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataArrayIO.h"
#include "core/qivml/MessageSite.h"
#include "core/utility/Tokenizer.h"

#include <cinttypes>
#include <cstddef>
#include <string>
#include <type_traits>

namespace qiv
{

namespace qivml
{

// The bodies of the data-array functions, shared by the core library's group and the product's: each
// reports at the site of the group function that calls it. True on success, false after a report.
namespace DataArrayFunctions
{

// Array is a ValueArray<T> or an AnyValueArray.
template <typename T, typename Array>
bool ReadInternal( const MessageSite& site, Array* data, size_t n, Tokenizer& tokenizer )
{
    T* values = nullptr;
    if ( !DataArrayIO::AllocateZeroed( data, n, &values ) )
    {
        site.error().print( "Cannot allocate memory for the internal data." );
        return false;
    }
    for ( size_t i = 0; i < n; ++i )
    {
        if ( tokenizer.isLast() )
        {
            site.error().print( "Only %zu of %zu values are given in the internal data.", i, n );
            return false;
        }
        values[i] = DataArrayIO::FromToken<T>( tokenizer.token().c_str() );
    }
    return true;
}

// T is the type in memory, U the type stored in the file.
template <typename T, typename U, typename Array>
bool ReadExternal( const MessageSite& site, Array* data, size_t n, const std::string& filename,
                   const std::string& format )
{
    const DataArrayIO::Outcome outcome = DataArrayIO::ReadExternal<T, U>( data, n, filename, format );
    switch ( outcome.status )
    {
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: site.error().print( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: site.error().print( "Cannot open '%s'.", filename.c_str() ); break;
    case DataArrayIO::NoArrayMemory: site.error().print( "Cannot allocate memory for the external data." ); break;
    case DataArrayIO::NoBufferMemory:
        // The reads into an untyped array say what the memory was for; the typed ones do not.
        if constexpr ( std::is_same<Array, AnyValueArray>::value )
            site.error().print( "Cannot allocate memory for reading the external data." );
        else
            site.error().print( "Cannot allocate memory." );
        break;
    case DataArrayIO::TooFewValues:
        site.error().print( "Only %" PRIu64 " of %zu values are given in '%s'.", outcome.given, n, filename.c_str() );
        break;
    default: site.error().print( "Cannot read '%s'.", filename.c_str() ); break;
    }
    return false;
}

// The report of a finished external write.
bool WriteOutcome( const MessageSite& site, const DataArrayIO::Outcome& outcome, const std::string& filename,
                   const std::string& format );

template <typename T>
bool WriteExternal( const MessageSite& site, const ValueArray<T>& data, const std::string& filename,
                    const std::string& format )
{
    return WriteOutcome( site, DataArrayIO::WriteExternal( data.data(), data.size(), filename, format ), filename,
                         format );
}

bool WriteExternal( const MessageSite& site, const AnyValueArray& data, const std::string& filename,
                    const std::string& format );

} // end of namespace DataArrayFunctions

} // end of namespace qivml

} // end of namespace qiv

#endif
