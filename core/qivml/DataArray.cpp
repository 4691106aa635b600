#include "core/qivml/DataArray.h"

namespace qiv
{

namespace qivml
{

namespace DataArray
{

std::string DataTypeName( const AnyValueArray& array )
{
    return DataArrayIO::TypeWord( DataArrayIO::ValueTypeOf( array ) );
}

bool WriteExternalData( const AnyValueArray& data, const std::string& filename, const std::string& format )
{
    DataArrayIO::Outcome outcome = { DataArrayIO::UnknownFormat, 0 };
    if ( format == "ascii" || format == "binary" )
    {
        const bool known = DataArrayIO::Dispatch( DataArrayIO::ValueTypeOf( data ), [&]( auto tag ) {
            typedef typename decltype( tag )::type T;
            outcome = DataArrayIO::WriteExternal( data.dataAs<T>(), data.size(), filename, format );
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
    case DataArrayIO::Succeeded: return true;
    case DataArrayIO::UnknownFormat: QIV_ERROR( "Unknown format '%s'.", format.c_str() ); break;
    case DataArrayIO::CannotOpen: QIV_ERROR( "Cannot open file '%s'.", filename.c_str() ); break;
    case DataArrayIO::CannotClose: QIV_ERROR( "Cannot close '%s'.", filename.c_str() ); break;
    default: QIV_ERROR( "Cannot write '%s'.", filename.c_str() ); break;
    }
    return false;
}

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace qiv
