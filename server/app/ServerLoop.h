#ifndef GLIM_APP_SERVER_LOOP_H
#define GLIM_APP_SERVER_LOOP_H

#include "server/app/GeneratorSlot.h"
#include "server/app/SubpixelLevelEstimate.h"
#include "server/data/GlimJobDispatcher.h"
#include "server/protocol/ClientMessage.h"
#include "server/protocol/ServerMessage.h"
#include "server/transfer/ParticleTransferServer.h"

#include "core/visual/Camera.h"

#include <cstdint>
#include <memory>

class Argument;
class FilterInformationList;
class Server;
class TransferFunctionSynthesizerCreator;

// Server mode: one viewer at a time, one request per iteration, on the main thread. The request,
// the reply, the loaded data set and the camera persist from one request and one viewer to the next.
class ServerLoop
{
public:
    // None of the arguments is owned; list is main's loaded data set, replaced by every load request,
    // and slots its generator slots, one per information file, rebuilt with the list.
    ServerLoop( Argument& argument, Server& server, TransferFunctionSynthesizerCreator& creator,
                std::unique_ptr<FilterInformationList>& list, GeneratorSlots& slots );
    ~ServerLoop();
    ServerLoop( const ServerLoop& ) = delete;
    ServerLoop& operator=( const ServerLoop& ) = delete;

    // Serves until a terminate request, a signal, a time mode outside 0..2, or at once when the
    // listening socket cannot be set up. Returns main's exit code, 0.
    int run();

private:
    enum Outcome
    {
        Served,      // the timing line follows
        ServedQuiet, // no timing line
        Ended        // the loop ends
    };

    // The viewer's connection ends; true when the next viewer is connected.
    bool nextViewer();
    Outcome serve();
    // The leave reply, then the next viewer; false when no viewer can be accepted any more.
    bool leave();
    void terminate();
    Outcome load();
    Outcome timeModes();
    void generate();
    // The data set goes, its slots first; nothing is loaded afterwards.
    void dropDataSet();
    // One slot per information file of the loaded list, with the request's coordinate expressions.
    void makeSlots();

    // A load that found nothing: the message, then the failure reply.
    Outcome refuseLoad( const std::string& path );
    // The 26-byte failure reply; the server status goes back to 0 after it.
    void sendFailure();
    // The status line and no particles, sized and sent.
    void sendReply( int code );

    Argument& m_argument;
    Server& m_server;
    TransferFunctionSynthesizerCreator& m_creator;
    std::unique_ptr<FilterInformationList>& m_list;
    GeneratorSlots& m_slots;
    SubpixelLevelEstimate m_estimate;

    GlimJobDispatcher m_dispatcher;
    ParticleTransferServer m_transfer;
    ClientMessage m_request;
    ServerMessage m_reply;
    qiv::Camera m_camera;
    // Requests that reached the time-mode dispatch.
    int32_t m_request_count;
};

#endif
