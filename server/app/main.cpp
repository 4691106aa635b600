#include "core/visual/Camera.h"
#include "server/app/Argument.h"
#include "server/app/BatchMode.h"
#include "server/app/GeneratorSlot.h"
#include "server/app/Server.h"
#include "server/app/ServerLoop.h"
#include "server/data/FilterInformationList.h"
#include "server/data/GlimFilterInformationList.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include <cstdio>
#include <iostream>
#include <memory>

int main( int argc, char** argv )
{
    // The log is read while the server runs, also when it goes to a file.
    std::setvbuf( stdout, nullptr, _IOLBF, 0 );

    // A command line that does not parse ends the process here, with exit status 1.
    Argument argument( argc, argv );
    if ( !argument.hasOption( "L" ) ) argument.setLatencyThreshold( -1.0 );

    TransferFunctionSynthesizerCreator creator;
    qiv::Camera batch_camera;
    Server server( &argument, &GlimFilterInformationList::Make );
    std::unique_ptr<FilterInformationList> list;
    GeneratorSlots slots;

    if ( argument.isBatch() )
    {
        BatchMode batch( argument, server, creator, batch_camera, list, slots );
        return batch.run();
    }
    ServerLoop loop( argument, server, creator, list, slots );
    return loop.run();
}
