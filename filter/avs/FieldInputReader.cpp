#include "filter/avs/FieldInputReader.h"

#include "filter/avs/FilterIoAvs.h"

namespace glim
{
namespace filter
{

int32_t FieldInputReader::prepare( GlimFilterInfo& info )
{
    // A conversion starts from an empty model and reads the header as its geometry.
    if ( info.m_nnodes == 0 ) return 0;
    return FilterIoAvs( &info ).reread_filter_fld();
}

int32_t FieldInputReader::readGeometry( GlimFilterInfo& info, int32_t /*type*/ ) { return FilterIoAvs( &info ).read_filter_fld(); }

int32_t FieldInputReader::readGridCoordinates( GlimFilterInfo& info )
{
    FilterIoAvs avs( &info );
    if ( !info.param ) return 255;
    return info.param->coordfile[0].empty() ? avs.read_geom_file() : avs.read_coord_files();
}

void FieldInputReader::restart( GlimFilterInfo& info )
{
    FilterIoAvs( &info ).close_value_files();
}

int32_t FieldInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ )
{
    if ( !info.param ) return 255;
    FilterIoAvs avs( &info );
    if ( !info.param->in_prefix.empty() ) return avs.read_variables_per_step( step );
    return avs.read_variables_3( static_cast<int32_t>( step - info.param->start_step ) );
}

} // end of namespace filter
} // end of namespace glim
