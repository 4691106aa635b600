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
    return DataArrayFunctions::WriteExternal( QIV_MESSAGE_SITE, data, filename, format );
}

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace qiv
