/*
 * Serves UCD input type by type through short-lived FilterIoAvs objects, so what has to last
 * between calls lives in info.
 */
#include "filter/driver/MultiElementUcdReader.h"

#include "filter/avs/FilterIoAvs.h"

namespace glim
{
namespace filter
{

int32_t MultiElementUcdReader::prepare( GlimFilterInfo& info )
{
    if ( !info.param ) return 255;
    // A filled table means the types were counted before, so preparing again for each step costs
    // nothing.
    if ( !info.m_nodes_per_multivolume.empty() ) return 0;
    return FilterIoAvs( &info ).read_elementtypes();
}

int32_t MultiElementUcdReader::countElementTypes( GlimFilterInfo& info, int32_t& count )
{
    count = 0;
    if ( const int32_t result = this->prepare( info ) ) return result;
    // Counts types, not elements: entries 0, 12, 0, 5 give 2.
    for ( int32_t n : info.m_types ) count += n > 0 ? 1 : 0;
    return 0;
}

int32_t MultiElementUcdReader::readGeometry( GlimFilterInfo& info, int32_t type )
{
    return FilterIoAvs( &info ).read_unstructure_multi( type );
}

int32_t MultiElementUcdReader::readStep( GlimFilterInfo& info, int32_t step, int32_t type )
{
    return FilterIoAvs( &info ).read_unstructer_multi_value( type, step );
}

} // end of namespace filter
} // end of namespace glim
