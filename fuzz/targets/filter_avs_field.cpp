// The filter's AVS field header, with up to three data files beside it (a.dat, b.dat, c.dat): a
// header the reader accepts gives sizes that match its grid and a step table with a record for every
// coordinate and value it declares (in every step: a later nstep line does not resize it);
// coordinates and values read from the files stay inside the model's arrays.
#include "filter/avs/FilterIoAvs.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Only the files of this input: a header may name any path, and none may block or wander off.
bool OwnFiles( const std::string& path )
{
    const std::string& dir = glim_fuzz::ScratchDirectory();
    for ( const char* name : { "f.fld", "a.dat", "b.dat", "c.dat" } )
        if ( path == dir + "/" + name ) return true;
    return false;
}

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs();
    glim::filter::FilterFile::SetOpenGate( OwnFiles );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using namespace glim::filter;
    std::string parts[4];
    glim_fuzz::SplitInput( data, size, parts, 4 );
    glim_fuzz::WriteScratchFile( "f.fld", parts[0] );
    glim_fuzz::WriteScratchFile( "a.dat", parts[1] );
    glim_fuzz::WriteScratchFile( "b.dat", parts[2] );
    glim_fuzz::WriteScratchFile( "c.dat", parts[3] );

    GlimFilterInfo info;
    FilterParam& p = *info.param;
    p.in_dir = glim_fuzz::ScratchDirectory();
    p.field_file = "f.fld";
    p.geom_file = "a.dat";
    p.blocksize = 7; // several chunks even for small files
    FilterIoAvs avs( &info );
    if ( avs.read_filter_fld() != 0 ) return 0;

    if ( p.ndim != 2 && p.ndim != 3 ) std::abort();
    if ( info.m_nnodes != p.dim1 * p.dim2 * ( p.ndim == 3 ? p.dim3 : 1 ) || info.m_nkinds != p.veclen ) std::abort();
    for ( const StepFiles& step : p.stepf )
        if ( step.coord.size() < static_cast<size_t>( p.nspace ) || step.value.size() < static_cast<size_t>( p.veclen ) ) std::abort();
    if ( avs.reread_filter_fld() != 0 ) std::abort(); // the same header describes the same grid

    const int64_t n = info.m_nnodes;
    if ( n > 4096 || n * info.m_nkinds > 65536 ) return 0;
    const int32_t result = p.coordfile[0].empty() ? avs.read_geom_file() : avs.read_coord_files();
    if ( result == 0 && info.m_coords.size() < static_cast<size_t>( 3 * n ) ) std::abort();
    for ( const FilterFile& file : info.m_coord_files )
        if ( file ) std::abort(); // no coordinate file stays open

    const int32_t steps = p.nstep < 3 ? static_cast<int32_t>( p.nstep ) : 3;
    if ( !info.m_value_max.allocate( int64_t( steps ) * info.m_nkinds ) || !info.m_value_min.allocate( int64_t( steps ) * info.m_nkinds ) )
        return 0;
    info.m_last_step = -1;
    for ( int32_t s : { 0, 1, 2, 1 } )
    {
        if ( s >= steps ) continue;
        const int32_t before = info.m_last_step;
        if ( avs.read_variables_3( s ) != 0 )
        {
            // A step that failed in its files starts the next read over; one refused before
            // them leaves the files where they were.
            if ( info.m_last_step != -1 && info.m_last_step != before ) std::abort();
            continue;
        }
        if ( info.m_values.size() < static_cast<size_t>( n * info.m_nkinds ) || info.m_last_step != s ) std::abort();
    }
    return 0;
}
