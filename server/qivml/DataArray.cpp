#include "server/qivml/DataArray.h"

namespace glim
{

namespace qivml
{

namespace DataArray
{

bool WriteExternalData( const qiv::AnyValueArray& data, const std::string& filename, const std::string& format )
{
    return qiv::qivml::DataArrayFunctions::WriteExternal( QIV_MESSAGE_SITE, data, filename, format );
}

} // end of namespace DataArray

} // end of namespace qivml

} // end of namespace glim
