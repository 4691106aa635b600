#include "filter/driver/UcdInputReader.h"

#include "filter/avs/FilterIoAvs.h"
#include "filter/log/FilterLogger.h"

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

int32_t UcdInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ )
{
    // The conversion frees the node ids once the connections are node positions; the binary reader
    // takes the positions as the ids of a step file that holds no geometry.
    if ( !UsesUcdList( info ) && info.m_nnodes > 0 && info.m_ids.size() < static_cast<size_t>( info.m_nnodes ) )
    {
        if ( !info.m_ids.allocate( info.m_nnodes ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(ids).\n" );
            return 255;
        }
        for ( int64_t n = 0; n < info.m_nnodes; ++n ) info.m_ids[static_cast<size_t>( n )] = static_cast<int32_t>( n + 1 );
    }
    return ReadUcdStep( info, step );
}

} // end of namespace filter
} // end of namespace glim
