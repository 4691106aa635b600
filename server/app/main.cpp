#include "core/visual/Camera.h"
#include "server/app/Argument.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include <iostream>

int main( int argc, char** argv )
{
    // A command line that does not parse ends the process here, with exit status 1.
    Argument argument( argc, argv );
    if ( !argument.hasOption( "L" ) ) argument.setLatencyThreshold( -1.0 );

    TransferFunctionSynthesizerCreator creator;
    qiv::Camera batch_camera;

    // The generator slots, the input location, batch mode and the server loop are not part of
    // this program yet: say so instead of pretending to have served.
    const char* mode = argument.isBatch() ? "batch mode" : "server mode";
    std::cerr << "Error: " << mode << " is not available in this build of " << ( argc > 0 ? argv[0] : "glim_server" )
              << " yet." << std::endl;
    return 1;
}
