// The server parameter file, read from a file as the server does; every stored key must answer.
#include "fuzz/common/FuzzFiles.h"
#include "server/app/ParameterFileReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string path = glim_fuzz::WriteScratchFile( "param.txt", data, size );
    ParameterFileReader reader;
    if ( !reader.read( path ) ) std::abort();
    for ( const std::string& key : reader.knownKeys() )
    {
        if ( !reader.isSet( key ) ) continue;
        reader.getInt( key );
        reader.getFloat( key );
        reader.getString( key );
    }
    return 0;
}
