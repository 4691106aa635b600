// The PLOT3D configuration: whatever the text, every field holds a terminated text that fits it and
// flags of their own values; the file reader takes a text as the text reader does.
#include "filter/plot3d/FilterIoPlot3dConfig.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool Terminated( const char* field, size_t size ) { return std::memchr( field, '\0', size ) != nullptr; }

bool Flag( int32_t v ) { return v == 0 || v == 1; }

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    using namespace glim::filter;
    const std::string text( reinterpret_cast<const char*>( data ), size );
    Plot3dConfig config;
    const bool taken = config.applyText( text );
    if ( !Terminated( config.field_type, sizeof config.field_type ) ) std::abort();
    for ( int k = 0; k < 3; ++k )
    {
        const Plot3dSection& s = config.sections[k];
        if ( !Terminated( s.file_prefix, sizeof s.file_prefix ) || !Terminated( s.file_suffix, sizeof s.file_suffix ) ) std::abort();
        if ( s.kind != k || ( s.precision != 2 && s.precision != 3 ) || !Flag( s.binary ) || !Flag( s.big_endian ) ||
             !Flag( s.has_iblanks ) || !Flag( s.use_bytecount ) || !Flag( s.use_blockcount ) || !Flag( s.has_file ) )
            std::abort();
    }
    glim_fuzz::WriteScratchFile( "case.conf", data, size );
    Plot3dConfig from_file;
    const bool read = read_plot3d_config( glim_fuzz::ScratchDirectory(), "case.conf", from_file ) == 0;
    // The file is the text: a NUL byte ends neither.
    if ( read != taken || ( read && std::memcmp( &from_file, &config, sizeof config ) != 0 ) ) std::abort();
    return 0;
}
