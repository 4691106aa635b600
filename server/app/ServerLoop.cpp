/*
 * Runs the conversation with one viewer after another: run() receives a request into m_request,
 * serve() picks the handler by its kind, and the handler answers through m_reply. A load replaces
 * the data set, its slots and the measured volumes together, and later requests work on that
 * state. The outcome each handler returns decides whether a timing line is printed and whether the
 * loop goes on. Since request and reply objects are reused, a field set for one message remains
 * until it is set again.
 */
#include "server/app/ServerLoop.h"

#include "server/app/Argument.h"
#include "server/app/GenerationRequest.h"
#include "server/app/Server.h"
#include "server/app/Signal.h"
#include "server/data/FilterInformationList.h"
#include "server/particle/ClockMilliseconds.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"
#include "server/synthesizer/VariableRangeEstimate.h"

#include "core/utility/Timer.h"

#include <cstdio>
#include <iostream>

ServerLoop::ServerLoop( Argument& argument, Server& server, TransferFunctionSynthesizerCreator& creator,
                        std::unique_ptr<FilterInformationList>& list, GeneratorSlots& slots ):
    m_argument( argument ),
    m_server( server ),
    m_creator( creator ),
    m_list( list ),
    m_slots( slots ),
    m_request_count( 0 )
{
    // The request holds a pointer to the loop's own camera, the same one that generate() hands on.
    m_request.setCamera( &m_camera );
}

ServerLoop::~ServerLoop()
{
    this->dropDataSet();
}

void ServerLoop::dropDataSet()
{
    // The slots point into the list's files: they go first, each with its last particles.
    for ( std::unique_ptr<GeneratorSlot>& slot : m_slots )
    {
        if ( slot ) slot->releaseObject();
    }
    m_slots.clear();
    m_list.reset();
    // The measured volumes refer to files by their index in the old list, so they must not outlive
    // it.
    m_estimate.reset();
}

// Needs a loaded list. Slots are appended in file order, so slot i belongs to file i, and each
// keeps a plain pointer to a file the list owns.
void ServerLoop::makeSlots()
{
    for ( const std::unique_ptr<FilterInformationFile>& file : m_list->files() )
    {
        std::unique_ptr<GeneratorSlot> slot( new GeneratorSlot() );
        slot->setInformationFile( file.get() );
        slot->setCoordinateSynthesis( m_request.xSynthesis(), m_request.ySynthesis(), m_request.zSynthesis() );
        m_slots.push_back( std::move( slot ) );
    }
}

int ServerLoop::run()
{
    qiv::Timer timer;
    timer.start();
    timer.stop();
    std::cout << "first reading time[ms]:" << timer.msec() << std::endl;

    if ( m_transfer.init( m_argument.port() ) != 0 || m_transfer.accept() != 0 )
    {
        m_transfer.terminate();
        return 0;
    }
    for ( ;; )
    {
        m_transfer.printSockets();
        // A viewer gone, or a request that does not decode: that connection ends without a reply
        // and the stored request is not served again.
        if ( m_transfer.receive( m_request ) != 0 )
        {
            if ( !this->nextViewer() ) break;
            continue;
        }
        // Installed once a request has arrived; until the first one the signals keep the
        // disposition the process started with.
        InstallSignalHandlers();
        // The time covers serve() alone, not the wait for the request. For a leave request it
        // includes waiting for the next viewer, which happens inside serve().
        const double t0 = glim::ClockMilliseconds();
        const Outcome outcome = this->serve();
        if ( outcome == Ended ) break;
        if ( outcome == Served )
        {
            std::printf( "SERVER-LOOP[timer_count=%d] :: time = %lf(ms)\n", m_request_count,
                         glim::ClockMilliseconds() - t0 );
            std::fflush( stdout );
        }
    }
    m_transfer.terminate();
    return 0;
}

bool ServerLoop::nextViewer()
{
    m_transfer.closeClient();
    return m_transfer.accept() == 0;
}

ServerLoop::Outcome ServerLoop::serve()
{
    // A pending signal overrides whatever the viewer asked for, so this request is answered with
    // the terminate reply.
    if ( SignalReceived() )
    {
        m_request.setInitParam( ClientMessage::TerminateKind );
        std::cout << "*** SigServer" << ClientMessage::TerminateKind << std::endl;
    }
    else if ( m_request.initParam() != ClientMessage::LoadKind )
    {
        // Every request but a load carries the paths of the data set loaded.
        m_request.setInputPath( m_argument.inputName() );
        m_request.setFilterPath( m_argument.filterFile() );
    }
    std::cout << "Recieve message initParam = " << m_request.initParam() << std::endl;

    switch ( m_request.initParam() )
    {
    case ClientMessage::LeaveKind:
        return this->leave() ? Served : Ended;
    case ClientMessage::TerminateKind:
        this->terminate();
        return Ended;
    case ClientMessage::LoadKind:
        return this->load();
    // Any kind other than the three above is treated as a time-mode request.
    default:
        return this->timeModes();
    }
}

void ServerLoop::sendReply( int code )
{
    m_reply.setStatusCode( code );
    m_reply.setParticles( 0, nullptr, nullptr, nullptr );
    m_reply.setHistogramFlag( 0 );
    // The size comes last, when the code, the empty particle set and the histogram flag are in
    // place.
    m_reply.setMessageSize( static_cast<int32_t>( m_reply.byteSize() ) );
    m_transfer.send( m_reply );
}

void ServerLoop::sendFailure()
{
    // The leave code is shared with an ordinary leave reply; status 1 tells the two apart. It is
    // put back to 0 because m_reply is used again.
    m_reply.setServerStatus( 1 );
    this->sendReply( ServerMessage::LeaveCode );
    m_reply.setServerStatus( 0 );
}

bool ServerLoop::leave()
{
    this->sendReply( ServerMessage::LeaveCode );
    // Everything loaded stays for the next viewer.
    return this->nextViewer();
}

void ServerLoop::terminate()
{
    m_reply.setServerStatus( 0 );
    this->sendReply( ServerMessage::TerminateCode );
}

ServerLoop::Outcome ServerLoop::refuseLoad( const std::string& path )
{
    std::cerr << "Error: parameter file (" << path << ")  doesn't exist" << std::endl;
    // The list may exist but hold no files. Dropping it leaves m_list null, which is what
    // generate() tests before it works on a data set.
    this->dropDataSet();
    this->sendFailure();
    return ServedQuiet;
}

ServerLoop::Outcome ServerLoop::load()
{
    m_argument.setInputName( m_request.inputPath() );
    m_argument.setFilterFile( m_request.filterPath() );
    // The old data set goes before the new one is read, so a refused load leaves nothing loaded.
    this->dropDataSet();
    // A path cut at a zero byte may name another file than the one the viewer sent.
    if ( m_request.loadPathCut() )
        return this->refuseLoad( m_request.filterPath().empty() ? m_request.inputPath() : m_request.filterPath() );
    m_list = m_server.load();
    // The argument now holds the prefix, for example "run" after a request for "run.gvl", and
    // serve() copies it into the later requests.
    if ( !m_server.isFilterMode() ) m_argument.setInputName( m_server.inputPath() );
    if ( !m_list || m_list->files().empty() ) return this->refuseLoad( m_server.inputPath() );
    const FilterInformationList& list = *m_list;

    // Clamps the requested step into the list's range before the request is used further: with
    // steps 10 to 50, a request for 99 becomes 50 and one for 3 becomes 10.
    if ( m_request.step() > list.endStep() ) m_request.setStep( list.endStep() );
    if ( m_request.step() < list.startStep() ) m_request.setStep( list.startStep() );
    this->makeSlots();

    // The list has at least one file here, as an empty one was refused above. The first file
    // speaks for the set in component count, element type and file type.
    const FilterInformationFile& first = *list.files().front();
    m_creator.setNumberOfComponents( first );
    std::cout << " time step = " << list.stepCount() << " subvolume division = " << list.subvolumeCount()
              << std::endl;

    // The creator needs the component count and the request before it can build the synthesizer,
    // which the range estimate then uses.
    m_creator.setRequest( m_request );
    const std::unique_ptr<TransferFunctionSynthesizer> synthesizer( m_creator.createSynthesizer() );
    const VariableRangeEstimate range( list, *synthesizer );

    m_reply.setSubvolumeCount( list.subvolumeCount() );
    m_reply.setTimeStep( list.startStep() );
    m_reply.setStartStep( list.startStep() );
    m_reply.setEndStep( list.endStep() );
    m_reply.setStepCount( list.stepCount() );
    m_reply.setMinCoord( list.minCoord()[0], list.minCoord()[1], list.minCoord()[2] );
    m_reply.setMaxCoord( list.maxCoord()[0], list.maxCoord()[1], list.maxCoord()[2] );
    m_reply.setMinValue( list.minValue() );
    m_reply.setMaxValue( list.maxValue() );
    m_reply.setNodeCount( list.nodeCount() );
    m_reply.setElementCount( list.elementCount() );
    m_reply.setElementType( first.elementType() );
    m_reply.setFileType( first.fileType() );
    m_reply.setComponentCount( first.componentCount() );
    m_reply.setVariableRange( range );
    this->sendReply( ServerMessage::LoadCode );
    return Served;
}

ServerLoop::Outcome ServerLoop::timeModes()
{
    // Loads, leaves and terminations are not counted, so the timing line of a first load shows 0.
    m_request_count++;
    const ClientMessage& r = m_request;
    std::cout << "initParam = " << r.initParam() << std::endl;
    if ( r.initParam() == ClientMessage::GenerateKind )
    {
        std::cout << "sampling method = " << r.samplingMethod() << std::endl;
        std::cout << "subpixel level = " << r.subpixelLevel() << std::endl;
        std::cout << "repeat level = " << r.repeatLevel() << std::endl;
    }
    std::cout << "timeParam = " << r.timeParam() << std::endl;
    switch ( r.timeParam() )
    {
    case 0:
        std::cout << "memorySize = " << r.memorySize() << std::endl;
        break;
    case 1:
        std::cout << "beginTime = " << r.beginTime() << std::endl;
        std::cout << "endTime = " << r.endTime() << std::endl;
        std::cout << "memorySize = " << r.memorySize() << std::endl;
        break;
    case 2:
        std::cout << "step = " << r.step() << std::endl;
        break;
    default:
        break;
    }
    std::cout << "transParam = " << r.transParam() << std::endl;
    if ( r.transParam() == 1 ) std::cout << "levelIndex = " << r.levelIndex() << std::endl;

    switch ( r.timeParam() )
    {
    case 0:
    case 1:
        // Modes 0 and 1 generate nothing: the reply only returns the request's step, repeat level
        // and level index.
        m_reply.setTimeStep( r.step() );
        m_reply.setRepeatLevel( r.repeatLevel() );
        m_reply.setLevelIndex( r.levelIndex() );
        this->sendReply( ServerMessage::TimeCode );
        return Served;
    case 2:
        this->generate();
        return Served;
    default:
        // The viewer's way of ending the server without a reply.
        return Ended;
    }
}

void ServerLoop::generate()
{
    if ( !m_list )
    {
        // Nothing to touch: the viewer hears of it and may load a data set.
        std::cerr << "Error: no data set is loaded: particles cannot be generated." << std::endl;
        this->sendFailure();
        return;
    }
    // Built anew for one generation; what must last between generations, such as the slots and the
    // estimate, belongs to the loop.
    GenerationRequest request( { m_request, m_reply, m_argument, *m_list, m_slots, m_dispatcher, m_camera, m_creator,
                                 m_transfer, m_estimate } );
    request.serve();
}
