#ifndef GLIM_PROTOCOL_TESTING_VIEWER_CODEC_H
#define GLIM_PROTOCOL_TESTING_VIEWER_CODEC_H

// The viewer's side of the protocol, for tests and benchmarks (library glim_protocol_testing):
// builds requests of every kind as the viewer sends them and parses the server's replies. End-to-end
// tests of the server link it to talk to a running program: send ViewerRequest::bytes(), then read
// until the bytes received reach ReplySize() and hand them to ParseReply().

#include "server/protocol/ClientMessage.h"

#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/function/VariableRange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace viewer
{

// A request with a camera of its own for the camera block.
class ViewerRequest : public ClientMessage
{
public:
    explicit ViewerRequest( int32_t kind );
    ViewerRequest( const ViewerRequest& other );
    ViewerRequest& operator=( const ViewerRequest& other );

    static ViewerRequest Leave() { return ViewerRequest( LeaveKind ); }
    static ViewerRequest Terminate() { return ViewerRequest( TerminateKind ); }
    // Load the data set at input_path (or the filter file at filter_path).
    static ViewerRequest Load( const std::string& input_path, const std::string& filter_path = "" );
    // Kind 1 with the given sampler, sending particles of one step (time mode 2, no level index);
    // the camera is the default camera, the other generation fields 0 or empty.
    static ViewerRequest Generate( const std::string& input_path, char sampling_method, int32_t step,
                                   int32_t subpixel_level = 1, int32_t particle_limit = 0,
                                   float particle_density = 1.0f );
    // Kind 0: generate with the parameters held, in time mode 2 for the step.
    static ViewerRequest GenerateHeld( int32_t step );

    // A table (kind 1) transfer function of n entries over [min, max]: red rising, green falling,
    // blue 0 and opacity rising from 0 to 1.
    void addTableFunction( const std::string& name, const std::string& color_variable,
                           const std::string& opacity_variable, uint64_t n, float min, float max );
    // An expression (kind 0) transfer function.
    void addExpressionFunction( const std::string& name, const std::string& color_variable,
                                const std::string& opacity_variable, int32_t resolution, const std::string& red,
                                const std::string& green, const std::string& blue, const std::string& opacity );

    qiv::Camera& ownCamera() { return m_own_camera; }

    // The message as the viewer sends it: header "VQMP /1.0" and two zero bytes, messageSize set to
    // the byte size.
    std::vector<unsigned char> bytes();

private:
    qiv::Camera m_own_camera;
};

// One reply, every field the server sent.
struct Reply
{
    struct Histogram
    {
        std::vector<uint64_t> color;
        std::vector<uint64_t> opacity;
        std::string colorName;
        std::string opacityName;
    };

    std::string statusLine;
    int32_t messageSize = 0;
    int32_t serverStatus = 0;
    int32_t timeStep = 0;
    int32_t subpixelLevel = 0;
    int32_t repeatLevel = 0;
    int32_t levelIndex = 0;
    int32_t particleCount = 0;
    int32_t subvolumeCount = 0;
    int32_t startStep = 0;
    int32_t endStep = 0;
    int32_t stepCount = 0;
    float minCoord[3] = { 0.0f, 0.0f, 0.0f };
    float maxCoord[3] = { 0.0f, 0.0f, 0.0f };
    float minValue = 0.0f;
    float maxValue = 0.0f;
    int32_t nodeCount = 0;
    int32_t elementCount = 0;
    int32_t elementType = 0;
    int32_t fileType = 0;
    int32_t componentCount = 0;
    VariableRange variableRange;
    int32_t histogramFlag = 0;
    std::vector<Histogram> histograms;
    // 3N each; kept between parses of replies with the same count, so a loop of replies reuses them.
    qiv::ValueArray<float> coords;
    qiv::ValueArray<float> normals;
    qiv::ValueArray<unsigned char> colors;

    // The three digits of the status line, or -1 when it has none.
    int code() const;
};

// How many bytes the reply that begins at bytes takes, as far as the have bytes received tell:
// receive until have reaches the value (which may then grow once or twice). -1 when what is there
// is not a reply.
int64_t ReplySize( const unsigned char* bytes, uint64_t have );

// Parses one reply from size bytes into reply. Returns the bytes consumed, or 0 when they are not
// one well-formed reply (error, when given, says why): short, a count past the end, or a size
// field that differs from the bytes the reply takes.
uint64_t ParseReply( const unsigned char* bytes, uint64_t size, Reply& reply, std::string* error = nullptr );

} // end of namespace viewer

#endif
