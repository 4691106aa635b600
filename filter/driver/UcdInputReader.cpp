#include "filter/driver/UcdInputReader.h"

#include "filter/avs/FilterIoAvs.h"

#include <cstdio>

namespace glim
{
namespace filter
{

int32_t UcdInputReader::prepare( GlimFilterInfo& info )
{
    if ( !info.param || info.param->ucd_inp.empty() ) return 0;
    // A conversion starts from the top of the list; a step load keeps a list that is open.
    if ( info.m_ucd_inp_file && info.m_read_count > 0 ) return 0;
    return FilterIoAvs( &info ).read_ucd_inp_file();
}

int32_t UcdInputReader::readGeometry( GlimFilterInfo& info, int32_t /*type*/ ) { return ReadUcdGeometry( info ); }

void UcdInputReader::restart( GlimFilterInfo& info )
{
    if ( info.m_ucd_inp_file ) std::rewind( info.m_ucd_inp_file.get() );
}

int32_t UcdInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ ) { return ReadUcdStep( info, step ); }

} // end of namespace filter
} // end of namespace glim
