#ifndef GLIM_APP_GENERATION_REQUEST_H
#define GLIM_APP_GENERATION_REQUEST_H

#include "server/app/GeneratorSlot.h"

#include <cstdint>
#include <string>
#include <vector>

class Argument;
class ClientMessage;
class FilterInformationList;
class GlimJobDispatcher;
class ParticleTransferServer;
class ServerMessage;
class SubpixelLevelEstimate;
class TransferFunctionSynthesizer;
class TransferFunctionSynthesizerCreator;

namespace qiv
{
class Camera;
}

// Particles of one step for the viewer: a header reply, one reply per dispatched subvolume with its
// particles, then the histograms of every transfer function, or the failure reply when a subvolume
// failed. A failed subvolume costs only its own particles; the server goes on either way.
class GenerationRequest
{
public:
    // Everything the request reads and writes; nothing is owned.
    struct Context
    {
        const ClientMessage& request;
        ServerMessage& reply;
        Argument& argument;
        FilterInformationList& list;
        GeneratorSlots& slots;
        GlimJobDispatcher& dispatcher;
        const qiv::Camera& camera;
        TransferFunctionSynthesizerCreator& creator;
        ParticleTransferServer& transfer;
        SubpixelLevelEstimate& estimate;
    };

    explicit GenerationRequest( const Context& context );
    ~GenerationRequest();
    GenerationRequest( const GenerationRequest& ) = delete;
    GenerationRequest& operator=( const GenerationRequest& ) = delete;

    // Serves the request to its final reply.
    void serve();

private:
    // Copies the request's generation settings into the Argument.
    void applySettings();
    // Lists the jobs; the reply's subvolume count follows the selection.
    void dispatchJobs();
    // One subvolume: generated, its histograms summed, its reply sent; false when the viewer is gone.
    bool serveJob( int32_t step, int32_t subvolume );
    // The generated particles, or null after a failure (reported, failed set).
    glim::PointObject* generateJob( int32_t step, int32_t subvolume, GeneratorSlot*& slot );
    void addHistograms( const glim::PointObject& object );
    void finish();
    bool sendReply();

    Context m_context;
    TransferFunctionSynthesizer* m_synthesizer;
    std::vector<std::string> m_request_names;
    std::vector<std::string> m_color_names;
    std::vector<std::string> m_opacity_names;
    std::vector<uint64_t> m_color_sums;
    std::vector<uint64_t> m_opacity_sums;
    bool m_failed;
    bool m_known_method;
    bool m_viewer_gone;
};

#endif
