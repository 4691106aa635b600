#ifndef GLIM_PROTOCOL_CLIENT_MESSAGE_H
#define GLIM_PROTOCOL_CLIENT_MESSAGE_H

#include "server/function/NamedTransferFunctionParameter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qiv
{
class ByteReader;
class ByteWriter;
class Camera;
} // namespace qiv

// The viewer's request. The server keeps one record for its whole run and unpacks every request
// into it: a request that does not carry a block leaves that block as an earlier request set it.
// pack and byteSize are the sender's side of the same format.
class ClientMessage
{
public:
    // (variable name, expression text)
    typedef std::pair<std::string, std::string> VariableExpression;

    // Request kinds (initParam).
    enum Kind
    {
        GenerateKind = 1,      // generate with new parameters
        GenerateHeldKind = 0,  // generate with the parameters held
        LeaveKind = -1,
        TerminateKind = -2,
        LoadKind = -3
    };

    enum
    {
        HeaderSize = 11,     // protocol word and two unchecked bytes
        FramingSize = 15,    // what a receiver reads before it knows the length
        HeadSize = 19,
        GenerationFixedSize = 55,
        CameraBlockSize = 144,
        MaxMessageSize = 64 * 1024 * 1024,
        MaxWindowSize = 65536
    };

    // Why unpack refused a message; the request loop closes the connection on any of them.
    enum UnpackError
    {
        NoError = 0,
        WrongProtocolWord,
        BadMessageSize,   // outside [HeadSize, MaxMessageSize] or more than the bytes received
        Truncated,        // a block runs past the message
        BadCount,         // a negative count or length
        BadResolution,    // an expression-kind resolution outside [2, 65536]
        BadWindowSize,    // a window width or height of 0 or above MaxWindowSize
        NoCamera          // a kind-1 request before a camera is attached
    };

    static const char ProtocolWord[10]; // "VQMP /1.0"

    ClientMessage();
    virtual ~ClientMessage();

    // Size of the message that pack writes.
    int64_t byteSize() const;
    // Writes the message (header and messageSize as they stand) into buffer; returns the bytes
    // written, or 0 when capacity is short of byteSize, a kind-1 request has no camera or a table
    // entry's tables hold fewer entries than its opacity map's resolution.
    int64_t pack( void* buffer, uint64_t capacity ) const;
    // Decodes one received message of size bytes. Returns the bytes consumed, or 0 when the message
    // is refused (unpackError says why). A wrong protocol word changes header only; any other
    // refusal changes nothing, the camera included.
    int64_t unpack( const void* bytes, uint64_t size );
    UnpackError unpackError() const { return m_unpack_error; }
    static const char* ErrorText( UnpackError error );

    // The first FramingSize bytes of a message: the total size it declares, checked like unpack checks
    // it (NoError, WrongProtocolWord or BadMessageSize).
    static UnpackError CheckFraming( const void* bytes, int32_t& message_size );

    const char* header() const { return m_header; }
    void setHeader( const char* bytes ); // HeaderSize bytes
    int32_t messageSize() const { return m_message_size; }
    void setMessageSize( int32_t size ) { m_message_size = size; }
    int32_t initParam() const { return m_init_param; }
    void setInitParam( int32_t kind ) { m_init_param = kind; }

    char samplingMethod() const { return m_generation.samplingMethod; }
    int32_t subpixelLevel() const { return m_generation.subpixelLevel; }
    int32_t repeatLevel() const { return m_generation.repeatLevel; }
    uint8_t reservedByte() const { return m_generation.reservedByte; }
    char modeLetter() const { return m_generation.modeLetter; }
    int32_t reservedInt() const { return m_generation.reservedInt; }
    int32_t componentId() const { return m_generation.componentId; }
    int32_t cropType() const { return m_generation.cropType; }
    const float* cropParameters() const { return m_generation.cropParameters; }
    int32_t particleLimit() const { return m_generation.particleLimit; }
    float particleDensity() const { return m_generation.particleDensity; }
    void setSamplingMethod( char c ) { m_generation.samplingMethod = c; }
    void setSubpixelLevel( int32_t v ) { m_generation.subpixelLevel = v; }
    void setRepeatLevel( int32_t v ) { m_generation.repeatLevel = v; }
    void setReservedByte( uint8_t v ) { m_generation.reservedByte = v; }
    void setModeLetter( char c ) { m_generation.modeLetter = c; }
    void setReservedInt( int32_t v ) { m_generation.reservedInt = v; }
    void setComponentId( int32_t v ) { m_generation.componentId = v; }
    void setCropType( int32_t v ) { m_generation.cropType = v; }
    void setCropParameters( const float parameters[6] );
    void setParticleLimit( int32_t v ) { m_generation.particleLimit = v; }
    void setParticleDensity( float v ) { m_generation.particleDensity = v; }

    // Not owned; attached before the first kind-1 request is unpacked.
    qiv::Camera* camera() const { return m_camera; }
    void setCamera( qiv::Camera* camera ) { m_camera = camera; }

    int32_t timeParam() const { return m_time.timeParam; }
    int32_t beginTime() const { return m_time.beginTime; }
    int32_t endTime() const { return m_time.endTime; }
    int32_t memorySize() const { return m_time.memorySize; }
    int32_t step() const { return m_time.step; }
    int32_t transParam() const { return m_time.transParam; }
    int32_t levelIndex() const { return m_time.levelIndex; }
    void setTimeParam( int32_t v ) { m_time.timeParam = v; }
    void setBeginTime( int32_t v ) { m_time.beginTime = v; }
    void setEndTime( int32_t v ) { m_time.endTime = v; }
    void setMemorySize( int32_t v ) { m_time.memorySize = v; }
    void setStep( int32_t v ) { m_time.step = v; }
    void setTransParam( int32_t v ) { m_time.transParam = v; }
    void setLevelIndex( int32_t v ) { m_time.levelIndex = v; }

    const std::string& inputPath() const { return m_paths.inputPath; }
    const std::string& filterPath() const { return m_paths.filterPath; }
    const std::string& xSynthesis() const { return m_generation.xSynthesis; }
    const std::string& ySynthesis() const { return m_generation.ySynthesis; }
    const std::string& zSynthesis() const { return m_generation.zSynthesis; }
    void setInputPath( const std::string& path ) { m_paths.inputPath = path; }
    void setFilterPath( const std::string& path ) { m_paths.filterPath = path; }
    // Whether a path of the last load request held a zero byte before its declared end (the path
    // then stands cut there, so it may name another file than the viewer sent).
    bool loadPathCut() const { return m_paths.cut; }
    void setXSynthesis( const std::string& text ) { m_generation.xSynthesis = text; }
    void setYSynthesis( const std::string& text ) { m_generation.ySynthesis = text; }
    void setZSynthesis( const std::string& text ) { m_generation.zSynthesis = text; }

    const std::vector<NamedTransferFunctionParameter>& transferFunctions() const { return m_functions.transferFunctions; }
    std::vector<NamedTransferFunctionParameter>& transferFunctions() { return m_functions.transferFunctions; }
    const std::vector<VariableExpression>& variableExpressions() const { return m_functions.variableExpressions; }
    std::vector<VariableExpression>& variableExpressions() { return m_functions.variableExpressions; }
    // The three texts that end the transfer-function block; the first is carried, not used.
    const std::string& reservedText() const { return m_functions.reservedText; }
    const std::string& colorSynthesis() const { return m_functions.colorSynthesis; }
    const std::string& opacitySynthesis() const { return m_functions.opacitySynthesis; }
    void setReservedText( const std::string& text ) { m_functions.reservedText = text; }
    void setColorSynthesis( const std::string& text ) { m_functions.colorSynthesis = text; }
    void setOpacitySynthesis( const std::string& text ) { m_functions.opacitySynthesis = text; }

    // Which blocks a request of this kind carries.
    static bool CarriesLoadBlock( int32_t kind ) { return kind == LoadKind; }
    static bool CarriesGenerationBlock( int32_t kind ) { return kind == GenerateKind; }
    static bool CarriesTransferFunctionBlock( int32_t kind ) { return kind == LoadKind || kind == GenerateKind; }
    static bool CarriesTimeBlock( int32_t kind ) { return kind >= 0; }

private:
    struct Paths
    {
        std::string inputPath;
        std::string filterPath;
        bool cut = false;
    };

    // The fixed fields and coordinate expressions of the generation block (the paths are apart).
    struct Generation
    {
        char samplingMethod;
        int32_t subpixelLevel;
        int32_t repeatLevel;
        uint8_t reservedByte;
        char modeLetter;
        int32_t reservedInt;
        int32_t componentId;
        int32_t cropType;
        float cropParameters[6];
        int32_t particleLimit;
        float particleDensity;
        std::string xSynthesis;
        std::string ySynthesis;
        std::string zSynthesis;
    };

    struct TransferFunctionBlock
    {
        std::vector<NamedTransferFunctionParameter> transferFunctions;
        std::vector<VariableExpression> variableExpressions;
        std::string reservedText;
        std::string colorSynthesis;
        std::string opacitySynthesis;
    };

    struct Time
    {
        int32_t timeParam;
        int32_t beginTime;
        int32_t endTime;
        int32_t memorySize;
        int32_t step;
        int32_t transParam;
        int32_t levelIndex;
    };

    // The camera block as it stands on the wire.
    struct CameraBlock
    {
        float rotation[9];
        float translation[3];
        float scaling[3];
        int32_t projectionType;
        float position[3];
        float upVector[3];
        float lookAt[3];
        float fieldOfView;
        float back;
        float front;
        float right;
        float left;
        float bottom;
        float top;
        uint64_t windowWidth;
        uint64_t windowHeight;
    };

    int64_t refuse( UnpackError error );
    // The fixed layouts, walked by a decoding or an encoding step.
    template <typename Io, typename G, typename P>
    static void GenerationLayout( Io& io, G& generation, P& paths );
    template <typename Io, typename T>
    static void TimeLayout( Io& io, T& time );
    template <typename Io, typename B>
    static void CameraLayout( Io& io, B& block );
    static bool ReadTransferFunctionBlock( qiv::ByteReader& in, TransferFunctionBlock& block, UnpackError& error );
    static bool ReadTransferFunction( qiv::ByteReader& in, NamedTransferFunctionParameter& entry, UnpackError& error );

    static bool readCameraBlock( qiv::ByteReader& in, CameraBlock& block );
    static void ApplyCameraBlock( const CameraBlock& block, qiv::Camera& camera );
    static void writeCameraBlock( qiv::ByteWriter& out, const qiv::Camera& camera );
    static bool readColorOpacityTable( qiv::ByteReader& in, NamedTransferFunctionParameter& entry );
    static bool writeColorOpacityTable( qiv::ByteWriter& out, const NamedTransferFunctionParameter& entry );

    char m_header[HeaderSize];
    int32_t m_message_size;
    int32_t m_init_param;
    Generation m_generation;
    qiv::Camera* m_camera;
    Time m_time;
    Paths m_paths;
    TransferFunctionBlock m_functions;
    UnpackError m_unpack_error;
};

#endif
