/*
 * Turns the outcome of an external data-array write into a message at the caller's site and a
 * plain true or false. The untyped WriteExternal finds the element type at run time, lets
 * DataArrayIO write the typed values and passes the outcome to WriteOutcome, which the typed
 * template in the header uses too.
 */
#include "core/qivml/DataArrayFunctions.h"

namespace qiv
{

namespace qivml
{

namespace DataArrayFunctions
{

bool WriteOutcome( const MessageSite& site, const DataArrayIO::Outcome& outcome, const std::string& filename,
                   const std::string& format )
{
    switch ( outcome.status )
    {
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: site.error().print( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: site.error().print( "Cannot open file '%s'.", filename.c_str() ); break;
    case DataArrayIO::CannotClose: site.error().print( "Cannot close '%s'.", filename.c_str() ); break;
    default: site.error().print( "Cannot write '%s'.", filename.c_str() ); break;
    }
    return false;
}

bool WriteExternal( const MessageSite& site, const AnyValueArray& data, const std::string& filename,
                    const std::string& format )
{
    // Kept as the result when the format is neither word, so a bad format is reported without
    // looking at the element type.
    DataArrayIO::Outcome outcome = { DataArrayIO::UnknownFormat, 0 };
    if ( format == "ascii" || format == "binary" )
    {
        // The lambda returns true even when the write failed, so false from Dispatch means only an
        // unknown element type; the write's own result travels in outcome.
        const bool known = DataArrayIO::Dispatch( DataArrayIO::ValueTypeOf( data ), [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            outcome = DataArrayIO::WriteExternal( data.dataAs<T>(), data.size(), filename, format );
            return true;
        } );
        if ( !known )
        {
            site.error().print( "Unknown data type of '%s'.", filename.c_str() );
            return false;
        }
    }
    return WriteOutcome( site, outcome, filename, format );
}

} // end of namespace DataArrayFunctions

} // end of namespace qivml

} // end of namespace qiv
