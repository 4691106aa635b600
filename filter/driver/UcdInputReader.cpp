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
    // The list's head gives the step count and the cycle; each read opens the list itself.
    FilterIoAvs avs( &info );
    const int32_t result = avs.read_ucd_inp_file();
    avs.close_ucd_inp_file();
    return result;
}

int32_t UcdInputReader::readGeometry( GlimFilterInfo& info, int32_t /*type*/ )
{
    this->restart( info );
    return ReadUcdGeometry( info );
}

void UcdInputReader::restart( GlimFilterInfo& info )
{
    info.m_ucd_inp_file.close();
    m_path.clear();
    m_step = 0;
    m_offset = -1;
}

int32_t UcdInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ )
{
    if ( !UsesUcdList( info ) ) return ReadUcdStep( info, step );
    FilterIoAvs avs( &info );
    if ( avs.read_ucd_inp_file() != 0 ) return 255;
    if ( m_offset >= 0 && m_path == info.m_path && step > m_step &&
         fseeko( info.m_ucd_inp_file.get(), m_offset, SEEK_SET ) != 0 )
        m_offset = -1;
    const int32_t result = ReadUcdStep( info, step );
    m_offset = result == 0 ? ftello( info.m_ucd_inp_file.get() ) : -1;
    m_path = info.m_path;
    m_step = step;
    avs.close_ucd_inp_file();
    return result;
}

} // end of namespace filter
} // end of namespace glim
