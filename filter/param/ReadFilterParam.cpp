/*
 * Turns a text file of "key = value" lines into a filled FilterParam. read_filter_param resets the
 * block and passes the file's lines to ApplyLine, which splits a line at its first "=" and runs
 * the first rule in the table whose key occurs in the left part. The rule writes straight into the
 * block, while a small ReadState remembers which geometry keys were seen. Values that rest on
 * several keys, such as tmp_dir, nstep and struct_grid, are worked out after the last line, so the
 * order of those keys does not matter. A return of 255 does not undo what was already written to
 * the block.
 */
#include "filter/param/FilterParam.h"

#include "filter/log/FilterLogger.h"
#include "filter/param/StepFormat.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace glim
{
namespace filter
{

namespace
{

// One key line: the text before the first "=" names the key, the rest is the value.
struct KeyLine
{
    // Kept untrimmed: rules search inside it, so blanks around the name do no harm.
    std::string key;
    std::string text; // value up to the line end, every space removed
    int64_t number;   // leading decimal integer of the value, 0 without digits
};

// Facts about the lines seen so far that the block itself cannot tell. It lives for one
// read_filter_param call.
struct ReadState
{
    // Set by the field_file key alone. The vtk_file key also fills FilterParam::field_file but
    // leaves this false, so a VTK input does not turn on struct_grid.
    bool field_file = false;
    // Set by the geom_file key alone; the two STL keys fill the same text field without setting
    // it.
    bool geom_file = false;
};

// Skips leading white space, takes one optional sign, then reads digits up to the first other
// character. "42abc" gives 42, and a text without digits gives 0. No error is reported, so a
// caller cannot tell a missing number from a zero.
int64_t LeadingInteger( const std::string& raw )
{
    size_t i = 0;
    while ( i < raw.size() && std::isspace( static_cast<unsigned char>( raw[i] ) ) ) ++i;
    bool negative = false;
    if ( i < raw.size() && ( raw[i] == '+' || raw[i] == '-' ) ) negative = raw[i++] == '-';
    // Accumulated as a negative number so that the most negative value fits; saturates.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for ( ; i < raw.size() && std::isdigit( static_cast<unsigned char>( raw[i] ) ); ++i )
    {
        const int digit = raw[i] - '0';
        // The division truncates toward zero, so the comparison holds exactly when value * 10 -
        // digit would fall below the lowest number. For "42" the value goes 0, -4, -42. Once it
        // has reached the lowest number, further digits leave it there.
        value = value < ( lowest + digit ) / 10 ? lowest : value * 10 - digit;
    }
    if ( negative ) return value;
    // The lowest number has no positive counterpart, so negating it would overflow; the largest
    // positive number is returned instead.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

// Keeps the low eight bits and drops the rest, so large numbers wrap: 256 becomes 0 and 300
// becomes 44. Clamp32 limits its argument to the range instead.
int8_t LowByte( int64_t value )
{
    return static_cast<int8_t>( static_cast<uint8_t>( value & 0xff ) );
}

// Limits to the 32-bit range, so a huge number in the file keeps its sign and does not wrap.
int32_t Clamp32( int64_t value )
{
    if ( value > std::numeric_limits<int32_t>::max() ) return std::numeric_limits<int32_t>::max();
    if ( value < std::numeric_limits<int32_t>::min() ) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>( value );
}

// equal must be the position of a "=" in the line. Later "=" characters stay in the value, so
// "in_dir=a=b" gives the text "a=b".
KeyLine SplitLine( const std::string& line, size_t equal )
{
    KeyLine result;
    result.key = line.substr( 0, equal );
    const std::string raw = line.substr( equal + 1 );
    for ( char c : raw )
    {
        // The file is read in binary mode, so a line written with CR LF still carries its CR here;
        // without this stop it would end up in path names.
        if ( c == '\r' || c == '\n' ) break;
        // Spaces go from the middle of the value too, so "my file" becomes "myfile". Tabs are
        // kept.
        if ( c != ' ' ) result.text.push_back( c );
    }
    // Taken from the raw value and not from the text: "1 2" gives the number 1, where the text
    // without spaces would read as 12.
    result.number = LeadingInteger( raw );
    return result;
}

// end - start + 1, saturated: the two steps are any numbers a file gives.
int64_t StepCount( int64_t start, int64_t end )
{
    // Computed in 128 bits because the difference of two 64-bit numbers may not fit in 64. Steps
    // 10 to 19 give 10; steps 5 to 3 give -1, which read_filter_param then rejects by comparing
    // the steps themselves.
    const __int128 count = static_cast<__int128>( end ) - start + 1;
    if ( count > std::numeric_limits<int64_t>::max() ) return std::numeric_limits<int64_t>::max();
    if ( count < std::numeric_limits<int64_t>::min() ) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>( count );
}

// Gets no FilterParam, so the rules that call it leave the block as it was and only log the key.
void Ignored( const char* name )
{
    GLIM_FILTER_LOG( FilterLogger::Information, "paramter (%s) is ignored.\n", name );
}

// Division settings are the caller's when it preset anything but -1 or 2.
bool DivisionOpen( const FilterParam& p )
{
    return p.division_type == -1 || p.division_type == 2;
}

// One row of the table below. The actions are lambdas without captures, which convert to plain
// function pointers, so a rule can reach only the line, the block and the state passed to it.
struct KeyRule
{
    const char* key;
    const char* other_key; // a second spelling, or null
    void ( *apply )( const KeyLine&, FilterParam&, ReadState& );
};

// Tested in this order and the first key found decides, so a key that holds another comes first
// ("vtk_in_prefix" before "in_prefix").
const KeyRule Rules[] = {
    { "stl_ascii_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.geom_file = l.text; p.input_format = FilterParam::StlAsciiInput; } },
    { "stl_bin_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.geom_file = l.text; p.input_format = FilterParam::StlBinaryInput; } },
    { "plot3d_config_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.plot3d_config_file = l.text; p.input_format = FilterParam::Plot3dInput; } },
    { "vtk_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.field_file = l.text; p.input_format = FilterParam::VtkInput; } },
    { "vtk_in_prefix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.in_prefix = l.text; p.input_format = FilterParam::VtkInput; } },
    { "vtk_in_suffix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.in_suffix = l.text; p.input_format = FilterParam::VtkInput; } },
    { "in_prefix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.in_prefix = l.text; } },
    { "in_suffix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.in_suffix = l.text; } },
    { "out_prefix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) {
         // The last dot is taken off the prefix and the first one off the suffix: "res." becomes
         // "res" and ".dat" becomes "dat". Only one is removed, so "res.." keeps a dot.
         p.out_prefix = l.text;
         if ( !p.out_prefix.empty() && p.out_prefix.back() == '.' ) p.out_prefix.pop_back();
     } },
    { "out_suffix", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) {
         p.out_suffix = l.text;
         // erase and front need a non-empty text, hence the test; an empty value is stored as it
         // is.
         if ( !p.out_suffix.empty() && p.out_suffix.front() == '.' ) p.out_suffix.erase( 0, 1 );
     } },
    { "format", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.format = l.text; } },
    { "in_dir", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { if ( !l.text.empty() ) p.in_dir = l.text; } },
    { "out_dir", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { if ( !l.text.empty() ) p.out_dir = l.text; } },
    { "field_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& s ) { p.field_file = l.text; s.field_file = true; } },
    { "geom_file", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& s ) { p.geom_file = l.text; s.geom_file = true; } },
    { "ucd_inp", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.ucd_inp = l.text; } },
    { "start_step", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.start_step = l.number; } },
    { "end_step", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.end_step = l.number; } },
    { "n_layer", "layer_number", []( const KeyLine& l, FilterParam& p, ReadState& ) { p.n_layer = l.number; p.n_layer_given = 1; } },
    { "element_average", "ave_element", []( const KeyLine& l, FilterParam& p, ReadState& ) { p.elem_ave = l.number; } },
    { "file_number", "output_number", []( const KeyLine& l, FilterParam& p, ReadState& ) { p.out_num = l.number; } },
    // Recognised so that no later key picks the line; the output layout is not the file's to choose.
    { "file_type", "output_type", []( const KeyLine&, FilterParam&, ReadState& ) {} },
    { "component", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.component = l.number; } },
    { "nodesearch", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.nodesearch = LowByte( l.number ); } },
    { "headfoot", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.headfoot = LowByte( l.number ); } },
    { "avsucd", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.avsucd = LowByte( l.number ); } },
    { "mpi_volume_div", nullptr, []( const KeyLine&, FilterParam&, ReadState& ) { Ignored( "mpi_volume_div" ); } },
    { "mpi_step_div", nullptr, []( const KeyLine&, FilterParam&, ReadState& ) { Ignored( "mpi_step_div" ); } },
    { "mpi_div", nullptr, []( const KeyLine&, FilterParam&, ReadState& ) { Ignored( "mpi_div" ); } },
    { "multi_element_type", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.mult_element_type = LowByte( l.number ); } },
    { "temp_delete", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.temp_delete = LowByte( l.number ); } },
    { "blocksize", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { p.blocksize = l.number; } },
    { "division_type", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { if ( DivisionOpen( p ) ) p.division_type = Clamp32( l.number ); } },
    { "n_division", nullptr, []( const KeyLine& l, FilterParam& p, ReadState& ) { if ( DivisionOpen( p ) ) p.n_division = Clamp32( l.number ); } },
};

// Applies at most one rule to the line. Lines without "=" and lines whose key matches no rule are
// dropped without a message.
void ApplyLine( const std::string& line, FilterParam& param, ReadState& state )
{
    // Only a "#" in the first column marks a comment line.
    if ( line.empty() || line[0] == '#' ) return;
    const size_t equal = line.find( '=' );
    if ( equal == std::string::npos ) return;
    const KeyLine key_line = SplitLine( line, equal );
    // Only the key part is searched, so a value such as "/data/format1" never picks a key.
    for ( const KeyRule& rule : Rules )
    {
        // A substring search, not an equality test: any key part that contains the rule's key
        // matches. A new rule must therefore be placed with regard to the keys it contains and
        // those that contain it.
        const bool found = key_line.key.find( rule.key ) != std::string::npos ||
                           ( rule.other_key && key_line.key.find( rule.other_key ) != std::string::npos );
        if ( !found ) continue;
        rule.apply( key_line, param, state );
        // Stopping here is what makes the table order count; otherwise a "vtk_in_prefix" line
        // would go on to match "in_prefix" as well.
        return;
    }
}

// The int8_t fields are promoted to int when passed on, so "%d" fits them; the 64-bit fields need
// PRId64, whose spelling depends on the platform.
void LogParameters( const FilterParam& p )
{
    const int32_t info = FilterLogger::Information;
    FilterLogger& logger = FilterLogger::instance();
    logger.log( info, "NEW:param->input_format     : %i\n", p.input_format );
    logger.log( info, "param->in_dir     : %s\n", p.in_dir.c_str() );
    logger.log( info, "param->in_prefix  : %s\n", p.in_prefix.c_str() );
    logger.log( info, "param->in_suffix  : %s\n", p.in_suffix.c_str() );
    logger.log( info, "param->out_dir    : %s\n", p.out_dir.c_str() );
    logger.log( info, "param->out_prefix : %s\n", p.out_prefix.c_str() );
    logger.log( info, "param->out_suffix : %s\n", p.out_suffix.c_str() );
    logger.log( info, "param->tmp_dir    : %s\n", p.tmp_dir.c_str() );
    logger.log( info, "param->format     : %s\n", p.format.c_str() );
    logger.log( info, "param->start_step : %" PRId64 "\n", p.start_step );
    logger.log( info, "param->end_step   : %" PRId64 "\n", p.end_step );
    logger.log( info, "param->n_layer    : %" PRId64 "\n", p.n_layer );
    logger.log( info, "param->elem_ave   : %" PRId64 "\n", p.elem_ave );
    logger.log( info, "param->file_type  : %d\n", p.file_type );
    logger.log( info, "param->out_num    : %" PRId64 "\n", p.out_num );
    logger.log( info, "param->field_file : %s\n", p.field_file.c_str() );
    logger.log( info, "param->ucd_inp    : %s\n", p.ucd_inp.c_str() );
    logger.log( info, "param->geom_file  : %s\n", p.geom_file.c_str() );
    logger.log( info, "param->avsucd     : %d\n", p.avsucd );
    logger.log( info, "param->mpi_div          : %d\n", p.mpi_div );
    logger.log( info, "param->mpi_volume_div   : %d\n", p.mpi_volume_div );
    logger.log( info, "param->mpi_step_div     : %d\n", p.mpi_step_div );
    logger.log( info, "param->mult_element_type: %d\n", p.mult_element_type );
    logger.log( info, "param->temp_delete      : %d\n", p.temp_delete );
    logger.log( info, "param->blocksize        : %" PRId64 "\n", p.blocksize );
    logger.log( info, "param->division_type          : %d\n", p.division_type );
    logger.log( info, "param->n_division   : %d\n", p.n_division );
}

} // end of namespace

int32_t read_filter_param( std::string path, FilterParam& param )
{
    param.resetReadable();
    if ( param.division_type == -1 )
    {
        param.division_type = 1;
        param.n_division = 0;
    }
    ReadState state;

    // With an error code is_directory does not throw; on failure it returns false and the open
    // below decides.
    std::error_code error;
    std::ifstream in;
    // Some systems let a directory be opened as a stream and fail only on reading, so directories
    // are kept out beforehand and take the same error path as a missing file.
    if ( !std::filesystem::is_directory( path, error ) ) in.open( path, std::ios::in | std::ios::binary );
    if ( !in.is_open() )
    {
        std::printf( "can not open %s .\n", path.c_str() );
        return 255;
    }
    std::string line;
    while ( std::getline( in, line ) )
    {
        // A NUL byte ends the line's text.
        const size_t nul = line.find( '\0' );
        if ( nul != std::string::npos ) line.resize( nul );
        ApplyLine( line, param, state );
    }
    // The loop ends both at the end of the file and on a read error; only the latter sets bad.
    // Keys read before the error stay in the block, but param_path is not updated.
    if ( in.bad() )
    {
        std::printf( "can not open %s .\n", path.c_str() );
        return 255;
    }
    in.close();

    // Recorded as soon as the file has been read, so it is set even when one of the checks below
    // returns 255.
    param.param_path = path;
    // Has to follow the read loop, as an out_dir line may replace the directory. No key sets
    // tmp_dir on its own.
    param.tmp_dir = param.out_dir;
    // Logged before the limit is applied, so the log shows n_layer as the file gave it.
    LogParameters( param );

    FilterLogger& logger = FilterLogger::instance();
    // Too deep a value is lowered to the limit and logged, and the read still succeeds; 12 becomes
    // 8.
    if ( param.n_layer > FilterParam::LayerLimit )
    {
        param.n_layer = FilterParam::LayerLimit;
        logger.log( FilterLogger::Information, "The value of specified n_layer exceeded the limit value.\n" );
    }
    param.struct_grid = state.field_file || state.geom_file ? 1 : 0;
    logger.log( FilterLogger::Information, "param->struct_grid      : %d\n", param.struct_grid );

    // Stored before the order check, so after that failure nstep holds zero or a negative number.
    param.nstep = StepCount( param.start_step, param.end_step );
    // Equal steps are valid and make one step.
    if ( param.end_step < param.start_step )
    {
        logger.log( FilterLogger::Error, "The laege and small relation is wrong.\n" );
        return 255;
    }
    // The format builds file names; it is expanded by our own code and so must be one we know.
    if ( !StepFormat::Parse( param.format ) )
    {
        logger.log( FilterLogger::Error, "The step number format (%s) is not accepted.\n", param.format.c_str() );
        return 255;
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
