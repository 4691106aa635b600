/*
 * Turns the server's command line into settings. The constructor fills in defaults, registers the
 * option table, parses, and then applyOptions copies over the options that were given, so an
 * absent option keeps its default. Registration has to come before parsing, and parsing before any
 * option is read. A failed parse or a port out of range ends the process here, before any other
 * start-up work sees the object.
 */
#include "server/app/Argument.h"

#include "server/app/ParameterFileReader.h"

#include <climits>
#include <cstdlib>
#include <iostream>

namespace
{

// One row of the option table: the name without its dash, the help text and how many values follow
// the option.
struct OptionEntry
{
    const char* name;
    const char* description;
    // 0 makes the option a plain flag, tested with hasOption alone; 1 means its value is read with
    // optionValue.
    uint64_t nvalues;
};

// The order is the order of the help text.
const OptionEntry Options[] = {
    { "h", "Output help message.", 0 },
    { "pa", "parameter file", 1 },
    { "plimit", "number of particle limit.", 1 },
    { "vin", "input file name.", 1 },
    { "pout", "output directory.", 1 },
    { "p", "port number", 1 },
    { "S", "sampling method", 1 },
    { "B", "batch mode", 0 },
    { "L", "latency threshold", 1 },
    { "jn", "number of jobs a communication", 1 },
    { "viewer", "Viewer resolution", 1 },
    { "pd", "particle density", 1 },
    { "Bs", "start timestep in batch mode", 1 },
    { "Be", "end timestep in batch mode", 1 },
    { "Bd", "dont join subvolumes in batch mode", 0 },
    { "fin", "input glim filter parameter file name.", 1 },
};

} // end of namespace

Argument::Argument( int argc, char** argv ):
    qiv::CommandLine( argc, argv ),
    m_transfer_function( 256 ),
    m_synthesizer( nullptr ),
    m_subpixel_level( 2 ),
    m_port( 60000 ),
    m_sampling_step( 80.0f ),
    m_sampling_method( 'u' ),
    m_batch( false ),
    m_step_range_given( false ),
    m_first_step( INT_MIN ),
    m_last_step( INT_MAX ),
    m_join( true ),
    m_latency_threshold( 0.0 ),
    m_jobs_per_communication( 1 ),
    m_particle_limit( 10000000 ),
    m_particle_density( 1.0f ),
    m_output_prefix( "./" ),
    m_viewer_width( 620 ),
    m_viewer_height( 620 ),
    m_normal_ingredient( 0 )
{
    // These base class settings must be in place before parse runs below.
    m_help_option_name = "h";
    m_no_help_option = false;
    this->registerOptions();
    if ( !this->parse() ) std::exit( 1 );
    m_transfer_function.setResolution( 256 );
    this->applyOptions();
}

Argument::~Argument() {}

void Argument::registerOptions()
{
    // An option missing from the table is unknown to the parser, so a new one needs a row there as
    // well as a line in applyOptions.
    for ( const OptionEntry& o : Options ) this->addOption( o.name, o.description, o.nvalues );
}

void Argument::applyOptions()
{
    // -fin wins: when both are given, -vin is not read and the input name stays empty.
    if ( this->hasOption( "fin" ) )
    {
        m_filter_file = this->optionValue<std::string>( "fin" );
    }
    else if ( this->hasOption( "vin" ) )
    {
        m_input_name = InputNameOf( this->optionValue<std::string>( "vin" ) );
    }
    if ( this->hasOption( "pa" ) ) m_parameter_file = this->optionValue<std::string>( "pa" );
    if ( this->hasOption( "plimit" ) ) m_particle_limit = this->optionValue<int>( "plimit" );
    if ( this->hasOption( "pout" ) ) m_output_prefix = this->optionValue<std::string>( "pout" );
    if ( this->hasOption( "p" ) )
    {
        // Checked before narrowing: the low bits of a larger number would name another port.
        const uint64_t port = this->optionValue<uint64_t>( "p" );
        // Both ends are allowed: 1 and 65535 pass, 0 and 65536 end start-up.
        if ( port < MinPort || port > MaxPort )
        {
            // The option is read again as text, so the message shows what was typed.
            std::cerr << "Error: port number '" << this->optionValue<std::string>( "p" ) << "' is not in " << MinPort
                      << ".." << MaxPort << "." << std::endl;
            std::exit( 1 );
        }
        m_port = static_cast<int32_t>( port );
    }
    if ( this->hasOption( "S" ) ) m_sampling_method = this->optionValue<char>( "S" );
    if ( this->hasOption( "B" ) ) m_batch = true;
    if ( this->hasOption( "L" ) ) m_latency_threshold = this->optionValue<double>( "L" );
    if ( this->hasOption( "jn" ) ) m_jobs_per_communication = this->optionValue<int>( "jn" );
    if ( this->hasOption( "viewer" ) )
    {
        // A value without an "x" leaves both sizes at their default of 620.
        ReadViewerSize( this->optionValue<std::string>( "viewer" ), &m_viewer_width, &m_viewer_height );
    }
    // Read as a real number: 0.5 must not become 0, which would drop every particle.
    if ( this->hasOption( "pd" ) ) m_particle_density = this->optionValue<float>( "pd" );
    if ( this->hasOption( "Bs" ) ) m_first_step = this->optionValue<int>( "Bs" );
    if ( this->hasOption( "Be" ) ) m_last_step = this->optionValue<int>( "Be" );
    if ( this->hasOption( "Bd" ) ) m_join = false;

    // The extreme int values stand for "not given", so -Bs 5 alone sets the flag and leaves the
    // end open at INT_MAX.
    m_step_range_given = m_first_step > INT_MIN || m_last_step < INT_MAX;
    // Only negative limits are replaced: -1 becomes 10, while 0 stays 0.
    if ( m_particle_limit < 0 ) m_particle_limit = 10;
    m_synthesizer = nullptr;
}

std::string Argument::InputNameOf( const std::string& value )
{
    // Without ".gvi" find returns npos and substr keeps the whole value. "data/run.gvi" gives
    // "data/run", but "a.gvi.d/b.gvi" gives just "a".
    return value.substr( 0, value.find( ".gvi" ) );
}

bool Argument::ReadViewerSize( const std::string& value, int64_t* width, int64_t* height )
{
    const std::string::size_type x = value.find( 'x' );
    // Returns before either output is written, so the caller's sizes survive.
    if ( x == std::string::npos ) return false;
    *width = ParameterFileReader::ToInt( value.substr( 0, x ) );
    *height = ParameterFileReader::ToInt( value.substr( x + 1 ) );
    return true;
}
