/*
 * Holds the run's settings behind plain getters and setters. Values arrive in layers: constructor
 * defaults, then the command line, then whatever later code stores through the setters, as batch
 * mode does with its parameter file; the last write wins. The setters store what they are given
 * without checking it, so ranges are the caller's concern. The object is passed around by
 * reference, and a change is seen by every later reader.
 */
#ifndef GLIM_APP_ARGUMENT_H
#define GLIM_APP_ARGUMENT_H

#include "core/utility/CommandLine.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"

#include <cstdint>
#include <string>

// A forward declaration is enough, as only a pointer is kept here.
class TransferFunctionSynthesizer;

// The server's command line and the run state that the later steps read: main, the generator slots
// and the samplers behind them take their settings from here. A command line that does not parse
// ends the process with exit status 1, after the parser's message or the usage text.
class Argument : public qiv::CommandLine
{
public:
    Argument( int argc, char** argv );
    ~Argument() override;

    // Ports the server can bind; any other -p value ends start-up.
    static const uint64_t MinPort = 1;
    // Wider than a port needs, so that the option can be compared before it is narrowed to
    // int32_t.
    static const uint64_t MaxPort = 65535;

    // Valid for the subvolume being generated: batch mode sets it again before each job. The
    // reference follows later changes, so copy the string to keep a value.
    const std::string& currentSubvolumeFile() const { return m_current_subvolume_file; }
    // From -vin this is the name cut at ".gvi"; batch mode may replace it with the path the server
    // resolved.
    const std::string& inputName() const { return m_input_name; }
    const std::string& filterFile() const { return m_filter_file; }
    const glim::TransferFunction& transferFunction() const { return m_transfer_function; }
    // Gives write access to the stored function itself, not to a copy.
    glim::TransferFunction& transferFunction() { return m_transfer_function; }
    // Not owned: main creates and deletes it.
    TransferFunctionSynthesizer* synthesizer() const { return m_synthesizer; }
    uint64_t subpixelLevel() const { return m_subpixel_level; }
    // Has no setter: after construction the port is fixed.
    int32_t port() const { return m_port; }
    float samplingStep() const { return m_sampling_step; }
    char samplingMethod() const { return m_sampling_method; }
    bool isBatch() const { return m_batch; }
    // True when -Bs or -Be moved its end of the range. Check it before using the two steps below
    // to limit a data set.
    bool hasStepRange() const { return m_step_range_given; }
    // INT_MIN when no start was given, so it is not a real step number by itself.
    int32_t firstStep() const { return m_first_step; }
    // INT_MAX when no end was given; a loop up to it needs a wider counter.
    int32_t lastStep() const { return m_last_step; }
    // True unless -Bd was given: one file set per step instead of one per subvolume.
    bool join() const { return m_join; }
    const CropRegion& cropRegion() const { return m_crop_region; }
    // 0.0 by default; batch mode stores -1.0 when -L is absent, and its parameter file can replace
    // either.
    double latencyThreshold() const { return m_latency_threshold; }
    const std::string& parameterFile() const { return m_parameter_file; }
    int32_t jobsPerCommunication() const { return m_jobs_per_communication; }
    int32_t particleLimit() const { return m_particle_limit; }
    float particleDensity() const { return m_particle_density; }
    const std::string& outputPrefix() const { return m_output_prefix; }
    int64_t viewerWidth() const { return m_viewer_width; }
    int64_t viewerHeight() const { return m_viewer_height; }
    const std::string& xExpression() const { return m_x_expression; }
    const std::string& yExpression() const { return m_y_expression; }
    const std::string& zExpression() const { return m_z_expression; }
    uint64_t normalIngredient() const { return m_normal_ingredient; }

    void setCurrentSubvolumeFile( const std::string& path ) { m_current_subvolume_file = path; }
    void setInputName( const std::string& name ) { m_input_name = name; }
    void setFilterFile( const std::string& path ) { m_filter_file = path; }
    // Only the pointer is stored. Whoever sets it must set null again before the object is
    // deleted, as batch mode does at the end of its generation.
    void setSynthesizer( TransferFunctionSynthesizer* synthesizer ) { m_synthesizer = synthesizer; }
    void setSubpixelLevel( uint64_t level ) { m_subpixel_level = level; }
    void setSamplingStep( float step ) { m_sampling_step = step; }
    void setSamplingMethod( char method ) { m_sampling_method = method; }
    void setCropRegion( const CropRegion& region ) { m_crop_region = region; }
    void setLatencyThreshold( double threshold ) { m_latency_threshold = threshold; }
    void setJobsPerCommunication( int32_t jobs ) { m_jobs_per_communication = jobs; }
    void setParticleLimit( int32_t limit ) { m_particle_limit = limit; }
    void setParticleDensity( float density ) { m_particle_density = density; }
    // Width and height are set together; to change one, pass the current value of the other.
    void setViewerSize( int64_t width, int64_t height )
    {
        m_viewer_width = width;
        m_viewer_height = height;
    }
    // Replaces all three, so a caller that changes one axis must pass the present text of the
    // others.
    void setCoordinateExpressions( const std::string& x, const std::string& y, const std::string& z )
    {
        m_x_expression = x;
        m_y_expression = y;
        m_z_expression = z;
    }

    // The -vin value up to its first ".gvi".
    static std::string InputNameOf( const std::string& value );
    // "<width>x<height>" split at the first "x", each side read as atoi reads it; false without an "x".
    static bool ReadViewerSize( const std::string& value, int64_t* width, int64_t* height );

private:
    void registerOptions();
    // Needs a successful parse, since it asks the parser for each option.
    void applyOptions();

    std::string m_current_subvolume_file;
    std::string m_input_name;
    std::string m_filter_file;
    glim::TransferFunction m_transfer_function;
    TransferFunctionSynthesizer* m_synthesizer;
    uint64_t m_subpixel_level;
    int32_t m_port;
    float m_sampling_step;
    char m_sampling_method;
    bool m_batch;
    bool m_step_range_given;
    // Both ends are inclusive.
    int32_t m_first_step;
    int32_t m_last_step;
    bool m_join;
    CropRegion m_crop_region;
    double m_latency_threshold;
    std::string m_parameter_file;
    int32_t m_jobs_per_communication;
    int32_t m_particle_limit;
    float m_particle_density;
    std::string m_output_prefix;
    // Signed here, but converted to unsigned for the camera in batch mode, so a negative size must
    // not be stored.
    int64_t m_viewer_width;
    int64_t m_viewer_height;
    std::string m_x_expression;
    std::string m_y_expression;
    std::string m_z_expression;
    uint64_t m_normal_ingredient;
};

#endif
