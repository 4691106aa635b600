#include "server/qivml/DataArray.h"

namespace glim
{

namespace qivml
{

namespace DataArray
{

bool WriteExternalData( const qiv::AnyValueArray& data, const std::string& filename, const std::string& format )
{
    namespace io = qiv::qivml::DataArrayIO;
    io::Outcome outcome = { io::UnknownFormat, 0 };
    if ( format == "ascii" || format == "binary" )
    {
        const bool known = io::Dispatch( io::ValueTypeOf( data ), [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            outcome = io::WriteExternal( data.dataAs<T>(), data.size(), filename, format );
            return true;
        } );
        if ( !known )
        {
            QIV_ERROR( "Unknown data type of '%s'.", filename.c_str() );
            return false;
        }
    }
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

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace glim
