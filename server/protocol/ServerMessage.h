#ifndef GLIM_PROTOCOL_SERVER_MESSAGE_H
#define GLIM_PROTOCOL_SERVER_MESSAGE_H

#include "server/function/VariableRange.h"

#include "core/utility/ByteBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

// One reply to the viewer. The server keeps one record for its whole loop and refills it for each
// reply; fields a reply does not set keep their values. Three shapes: an error reply (serverStatus
// 1, 26 bytes), a data reply (histogramFlag 0) followed by the particle arrays, and a histogram
// reply (histogramFlag 1) carrying the colour and opacity histograms of every transfer function.
class ServerMessage
{
public:
    enum
    {
        StatusLineSize = 18,
        ErrorReplySize = 26,
        FixedSize = 118,          // status line to histogramFlag, without the variable range
        BytesPerParticle = 27,    // 3 float coordinates, 3 float normals, 3 colour bytes
        HistogramBins = 256
    };

    // Reply codes of the status line.
    enum Code
    {
        LoadCode = 0,       // answer to a load request
        GenerateCode = 100, // every reply of a generation request
        TimeCode = 130,     // answer to time modes 0 and 1
        LeaveCode = 899,    // answer to a leave request, and the error reply
        TerminateCode = 999
    };

    ServerMessage();
    virtual ~ServerMessage();

    // Size of the packed reply without the particle arrays: the value m_message_size must hold.
    int64_t byteSize() const;
    // Whether the particle arrays follow: any reply that is neither an error nor a histogram reply.
    bool isDataReply() const { return m_server_status != 1 && m_histogram_flag != 1; }
    // byteSize plus, for a data reply, 27 bytes per particle.
    int64_t packedSize() const;
    // Writes the reply into buffer; returns the bytes written (packedSize), or 0 when capacity is
    // short, a data reply has a negative count or a missing array, or a histogram is shorter than
    // its bin count.
    int64_t pack( void* buffer, uint64_t capacity ) const;
    // The reply packed into one buffer of exactly packedSize bytes; an empty buffer when pack fails.
    qiv::ByteBuffer pack() const;
    // The reply without its particle arrays (byteSize bytes), for a sender that writes the arrays
    // from where they are; 0 when capacity is short or the count is negative.
    int64_t packHead( void* buffer, uint64_t capacity ) const;

    const char* statusLine() const { return m_status_line; }
    // StatusLineSize bytes, copied as they stand.
    void setStatusLine( const char* line );
    // "VQMP /1.0 <code> OK\r\n" with the code in three digits (0 to 999).
    void setStatusCode( int code );
    static std::string StatusLine( int code );

    int32_t messageSize() const { return m_message_size; }
    void setMessageSize( int32_t size ) { m_message_size = size; }
    int32_t serverStatus() const { return m_server_status; }
    void setServerStatus( int32_t status ) { m_server_status = status; }

    int32_t timeStep() const { return m_time_step; }
    int32_t subpixelLevel() const { return m_subpixel_level; }
    int32_t repeatLevel() const { return m_repeat_level; }
    int32_t levelIndex() const { return m_level_index; }
    int32_t particleCount() const { return m_particle_count; }
    int32_t subvolumeCount() const { return m_subvolume_count; }
    int32_t startStep() const { return m_start_step; }
    int32_t endStep() const { return m_end_step; }
    int32_t stepCount() const { return m_step_count; }
    void setTimeStep( int32_t v ) { m_time_step = v; }
    void setSubpixelLevel( int32_t v ) { m_subpixel_level = v; }
    void setRepeatLevel( int32_t v ) { m_repeat_level = v; }
    void setLevelIndex( int32_t v ) { m_level_index = v; }
    void setSubvolumeCount( int32_t v ) { m_subvolume_count = v; }
    void setStartStep( int32_t v ) { m_start_step = v; }
    void setEndStep( int32_t v ) { m_end_step = v; }
    void setStepCount( int32_t v ) { m_step_count = v; }

    // N particles: 3N coordinates, 3N normals, 3N colour bytes; not owned, and they must hold that many.
    void setParticles( int32_t count, const float* coords, const float* normals, const uint8_t* colors );
    void setParticleCount( int32_t count ) { m_particle_count = count; }
    const float* coords() const { return m_coords; }
    const float* normals() const { return m_normals; }
    const uint8_t* colors() const { return m_colors; }

    const float* minCoord() const { return m_min_coord; }
    const float* maxCoord() const { return m_max_coord; }
    float minValue() const { return m_min_value; }
    float maxValue() const { return m_max_value; }
    int32_t nodeCount() const { return m_node_count; }
    int32_t elementCount() const { return m_element_count; }
    int32_t elementType() const { return m_element_type; }
    int32_t fileType() const { return m_file_type; }
    int32_t componentCount() const { return m_component_count; }
    void setMinCoord( float x, float y, float z );
    void setMaxCoord( float x, float y, float z );
    void setMinValue( float v ) { m_min_value = v; }
    void setMaxValue( float v ) { m_max_value = v; }
    void setNodeCount( int32_t v ) { m_node_count = v; }
    void setElementCount( int32_t v ) { m_element_count = v; }
    void setElementType( int32_t v ) { m_element_type = v; }
    void setFileType( int32_t v ) { m_file_type = v; }
    void setComponentCount( int32_t v ) { m_component_count = v; }

    int32_t histogramFlag() const { return m_histogram_flag; }
    void setHistogramFlag( int32_t flag ) { m_histogram_flag = flag; }
    int32_t histogramCount() const { return m_histogram_count; }
    const std::vector<uint64_t>& colorBinCounts() const { return m_color_bin_counts; }
    const std::vector<uint64_t>& opacityBinCounts() const { return m_opacity_bin_counts; }
    const std::vector<std::vector<uint64_t>>& colorHistograms() const { return m_color_histograms; }
    const std::vector<std::vector<uint64_t>>& opacityHistograms() const { return m_opacity_histograms; }
    const std::vector<std::string>& colorHistogramNames() const { return m_color_histogram_names; }
    const std::vector<std::string>& opacityHistogramNames() const { return m_opacity_histogram_names; }

    // H histograms of each kind, every one 256 zero bins with an empty name (a negative H is 0).
    void allocateHistograms( int32_t count );
    // Frees the histograms after the final histogram reply; flag and count go back to 0.
    void releaseHistograms();
    // k sums of 256 bins each, in the order of the names given; each goes to the first request
    // entry of the same name. A name with no entry is skipped, and so is an entry beyond the
    // histograms allocated.
    void setColorHistograms( int32_t k, const uint64_t* counts, const std::vector<std::string>& request_names,
                             const std::vector<std::string>& color_names );
    void setOpacityHistograms( int32_t k, const uint64_t* counts, const std::vector<std::string>& request_names,
                               const std::vector<std::string>& opacity_names );

    const VariableRange& variableRange() const { return m_variable_range; }
    void setVariableRange( const VariableRange& range ) { m_variable_range = range; }

private:
    int64_t pack( void* buffer, uint64_t capacity, bool with_particles ) const;

    struct Histograms
    {
        std::vector<uint64_t>* binCounts;
        std::vector<std::vector<uint64_t>>* histograms;
        std::vector<std::string>* names;
    };
    void placeHistograms( const Histograms& into, int32_t k, const uint64_t* counts,
                          const std::vector<std::string>& request_names, const std::vector<std::string>& names );
    uint64_t histogramBlockSize() const;

    char m_status_line[StatusLineSize];
    int32_t m_message_size;
    int32_t m_server_status;
    int32_t m_time_step;
    int32_t m_subpixel_level;
    int32_t m_repeat_level;
    int32_t m_level_index;
    int32_t m_particle_count;
    int32_t m_subvolume_count;
    int32_t m_start_step;
    int32_t m_end_step;
    int32_t m_step_count;
    const float* m_coords;
    const float* m_normals;
    const uint8_t* m_colors;
    float m_min_coord[3];
    float m_max_coord[3];
    float m_min_value;
    float m_max_value;
    int32_t m_node_count;
    int32_t m_element_count;
    int32_t m_element_type;
    int32_t m_file_type;
    int32_t m_component_count;
    int32_t m_histogram_flag;
    int32_t m_histogram_count;
    std::vector<uint64_t> m_color_bin_counts;
    std::vector<uint64_t> m_opacity_bin_counts;
    std::vector<std::vector<uint64_t>> m_color_histograms;
    std::vector<std::vector<uint64_t>> m_opacity_histograms;
    std::vector<std::string> m_color_histogram_names;
    std::vector<std::string> m_opacity_histogram_names;
    VariableRange m_variable_range;
};

#endif
