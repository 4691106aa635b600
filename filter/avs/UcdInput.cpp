#include "filter/avs/FilterIoAvs.h"

#include <cstdio>

namespace glim
{
namespace filter
{

bool UsesUcdList( const GlimFilterInfo& info )
{
    // A list that was read is never binary (a binary header is refused), so the list alone decides.
    return info.param && !info.param->ucd_inp.empty() && info.m_multi_element == 0;
}

int32_t ReadUcdGeometry( GlimFilterInfo& info ) { return ReadUcdGeometry( info, UsesUcdList( info ) ); }

int32_t ReadUcdStep( GlimFilterInfo& info, int32_t step ) { return ReadUcdStep( info, step, UsesUcdList( info ) ); }

int32_t ReadUcdGeometry( GlimFilterInfo& info, bool text )
{
    FilterIoAvs avs( &info );
    if ( !info.param ) return 255;
    if ( !text ) return avs.read_ucdbin_geom();
    const bool opened = !info.m_ucd_inp_file;
    if ( opened && avs.read_ucd_inp_file() != 0 ) return 255;
    // The geometry always comes from the block of step 1.
    int32_t result = avs.find_ucd_step( 1 );
    if ( result == 0 ) result = avs.read_ucd_ascii_geom();
    if ( result == 0 ) result = avs.read_ucd_ascii_data( -1 );
    if ( opened )
        avs.close_ucd_inp_file();
    else if ( info.m_ucd_inp_file )
        std::rewind( info.m_ucd_inp_file.get() );
    return result;
}

int32_t ReadUcdStep( GlimFilterInfo& info, int32_t step, bool text )
{
    FilterIoAvs avs( &info );
    if ( !info.param ) return 255;
    if ( !text ) return avs.read_ucdbin_data( step );
    const bool opened = !info.m_ucd_inp_file;
    if ( opened && avs.read_ucd_inp_file() != 0 ) return 255;
    int32_t result = avs.find_ucd_step( step );
    // Cycle 1 and 3 blocks hold a geometry each; cycle 2 only the block of step 1, whatever step the
    // conversion starts at.
    const int8_t cycle = info.m_ucd_cycle;
    if ( result == 0 && ( cycle == 1 || cycle == 3 || ( cycle == 2 && step == 1 ) ) )
        result = avs.skip_ucd_ascii_geom();
    if ( result == 0 ) result = avs.read_ucd_ascii_data( step );
    if ( opened ) avs.close_ucd_inp_file();
    return result;
}

} // end of namespace filter
} // end of namespace glim
