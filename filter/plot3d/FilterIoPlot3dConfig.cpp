/*
 * Turns the text of a PLOT3D configuration file into the three sections and the field type of a
 * Plot3dConfig. read_plot3d_config loads the whole file into one string, applyText resets the
 * configuration and cuts the string into lines, and applyLine stores the setting each line may
 * hold. Lines that do not have the form of a setting are passed over without a record, and a later
 * line overrides an earlier one for the same field. Only an unreadable file, an overlong line or a
 * value too long for its field makes the load fail.
 */
#include "filter/plot3d/FilterIoPlot3dConfig.h"

#include "filter/log/FilterLogger.h"
#include "filter/model/FilterFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// ASCII only, whatever the locale. A digit is no letter, so one inside a section word or key makes
// applyLine pass the line over.
bool IsLetter( char c ) { return ( c >= 'a' && c <= 'z' ) || ( c >= 'A' && c <= 'Z' ); }
// Counting '\r' as a blank keeps it out of the value when lines end in "\r\n".
bool IsSpace( char c ) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool Has( const std::string& text, const char* part ) { return text.find( part ) != std::string::npos; }

// A bounded copy: false (field untouched) when the text and its terminator do not fit.
template <size_t N>
bool CopyField( char ( &field )[N], const std::string& text, const char* what )
{
    // The terminator takes one place, so the 12-byte suffix field holds at most 11 characters.
    if ( text.size() >= N )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The PLOT3D %s \"%.40s...\" is longer than %zu characters.\n", what, text.c_str(), N - 1 );
        return false;
    }
    std::memcpy( field, text.c_str(), text.size() + 1 );
    return true;
}

// strtol stops at the first character that is no digit: "5x" gives 5, and text without a number
// gives 0. Values outside 32 bits are clamped to the nearest limit instead of wrapping.
int32_t Integer( const std::string& text )
{
    errno = 0;
    const long v = std::strtol( text.c_str(), nullptr, 10 );
    if ( v > INT32_MAX ) return INT32_MAX;
    if ( v < INT32_MIN ) return INT32_MIN;
    return int32_t( v );
}

// Indexed by Plot3dSection::Kind, so the order has to follow that enum.
const char* const SectionTitles[3] = { "## PLOT3D Coordinate params:\n", "## PLOT3D Solution params:\n",
                                       "## PLOT3D Function params:\n" };

} // end of namespace

void Plot3dSection::reset( int32_t section_kind )
{
    // Allowed only while the struct is plain data; a member such as std::string would be
    // corrupted. It also clears has_file, so a section counts as absent until a line names its
    // file.
    std::memset( this, 0, sizeof *this );
    binary = 0;
    precision = 3;
    use_bytecount = 1;
    use_blockcount = 1;
    kind = section_kind;
    num_vars = section_kind == Coordinate ? 3 : section_kind == Solution ? 5 : 0;
}

Plot3dConfig::Plot3dConfig() { this->reset(); }

void Plot3dConfig::reset()
{
    // The index doubles as the kind, which is what lets coordinate(), solution() and function()
    // select by enum value.
    for ( int32_t k = 0; k < 3; ++k ) sections[k].reset( k );
    std::memset( field_type, 0, sizeof field_type );
    std::strcpy( field_type, "irregular" );
}

bool Plot3dConfig::applyLine( const std::string& line )
{
    if ( line.empty() || line[0] == '#' ) return true;
    // section word of letters, "_", key of letters and underscores, "=", then one word
    size_t i = 0;
    while ( i < line.size() && IsLetter( line[i] ) ) ++i;
    // The first underscore ends the section word: "solution_file_prefix=flow" splits into section
    // "solution", key "file_prefix" and value "flow". A line that starts with a blank has no
    // section word and is passed over.
    if ( i == 0 || i >= line.size() || line[i] != '_' ) return true;
    const std::string section = line.substr( 0, i );
    size_t j = i + 1;
    while ( j < line.size() && ( IsLetter( line[j] ) || line[j] == '_' ) ) ++j;
    // The "=" must follow the key directly; blanks are accepted only after it.
    if ( j == i + 1 || j >= line.size() || line[j] != '=' ) return true;
    const std::string key = line.substr( i + 1, j - i - 1 );
    size_t k = j + 1;
    while ( k < line.size() && IsSpace( line[k] ) ) ++k;
    size_t e = k;
    while ( e < line.size() && !IsSpace( line[e] ) ) ++e;
    // A setting without a value leaves the field as it is.
    if ( e == k ) return true;
    // The value ends at the first blank, so a prefix containing a space is cut there and the rest
    // of the line is ignored.
    const std::string value = line.substr( k, e - k );

    int32_t which = -1;
    // A case-sensitive substring test; if a section word holds several of the names, the first one
    // tested wins.
    if ( Has( section, "coordinate" ) )
        which = Plot3dSection::Coordinate;
    else if ( Has( section, "solution" ) )
        which = Plot3dSection::Solution;
    else if ( Has( section, "function" ) )
        which = Plot3dSection::Function;
    if ( which < 0 ) return true;
    Plot3dSection& s = sections[which];
    // There is a first character, because an empty value has already returned above.
    const char first = value[0];

    // Every key is tested, so a key holding another key's text sets both.
    if ( Has( key, "field_type" ) && !CopyField( field_type, value, "field type" ) ) return false;
    if ( Has( key, "file_prefix" ) )
    {
        if ( !CopyField( s.file_prefix, value, "file prefix" ) ) return false;
        // Either the prefix or the suffix alone marks the file as present.
        s.has_file = 1;
    }
    if ( Has( key, "file_suffix" ) )
    {
        if ( !CopyField( s.file_suffix, value, "file suffix" ) ) return false;
        s.has_file = 1;
    }
    // Only a leading 1 turns this flag on, whereas the two count flags below stay on unless the
    // value starts with 0.
    if ( Has( key, "mode_iblanks" ) ) s.has_iblanks = first == '1' ? 1 : 0;
    if ( Has( key, "mode_endian" ) ) s.big_endian = ( first == 'B' || first == 'b' ) ? 1 : 0;
    if ( Has( key, "read_mode" ) ) s.binary = ( first == 'B' || first == 'b' ) ? 1 : 0;
    // "float" gives 2; a value with any other first letter, such as "double", gives 3.
    if ( Has( key, "mode_precision" ) ) s.precision = ( first == 'F' || first == 'f' ) ? 2 : 3;
    if ( Has( key, "mode_usebytecount" ) ) s.use_bytecount = first == '0' ? 0 : 1;
    if ( Has( key, "mode_useblockcount" ) ) s.use_blockcount = first == '0' ? 0 : 1;
    if ( Has( key, "num_vars" ) ) s.num_vars = Integer( value );
    return true;
}

bool Plot3dConfig::applyText( const std::string& text )
{
    // Drops the settings of an earlier text, so keys missing from this one have their start
    // values.
    this->reset();
    size_t start = 0;
    int32_t number = 0;
    while ( start < text.size() )
    {
        size_t stop = text.find( '\n', start );
        // The last line may lack a line end; start then moves past the end of the text and the
        // loop stops.
        if ( stop == std::string::npos ) stop = text.size();
        const std::string line = text.substr( start, stop - start );
        ++number;
        // A long line would be cut into pieces that each look like a setting of their own.
        if ( line.size() > LineLimit && line[0] != '#' )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Line %d of the PLOT3D config is longer than %d characters.\n", number,
                             int( LineLimit ) );
            return false;
        }
        // The lines before a failing one stay applied, so after false the configuration is only
        // partly filled.
        if ( !this->applyLine( line ) ) return false;
        start = stop + 1;
    }
    return true;
}

int32_t read_plot3d_config( const std::string& in_dir, const std::string& name, Plot3dConfig& config )
{
    FilterLogger& log = FilterLogger::instance();
    const std::string path = in_dir + "/" + name;
    FilterFile file;
    if ( !file.open( path, "r" ) )
    {
        log.log( FilterLogger::Error, "can not open PLOT3D config: %s .\n", path.c_str() );
        log.log( FilterLogger::Error, "Cannot open config file.\n" );
        return 255;
    }
    log.log( FilterLogger::Information, "Reading PLOT3D config file:%s\n", path.c_str() );
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ( ( got = std::fread( chunk, 1, sizeof chunk, file.get() ) ) > 0 ) text.append( chunk, got );
    // fread returns 0 both at the end and on an error, and the error state has to be asked for
    // before the file is closed.
    const bool failed = std::ferror( file.get() ) != 0;
    file.close();
    // A failed read skips applyText and so leaves config as it was.
    if ( failed || !config.applyText( text ) )
    {
        log.log( FilterLogger::Error, "Cannot read config file %s.\n", path.c_str() );
        return 255;
    }
    // Logged only once the whole text has been taken, so the values shown are the final ones,
    // start values included.
    for ( int32_t k = 0; k < 3; ++k )
    {
        const Plot3dSection& s = config.sections[k];
        log.log( FilterLogger::Information, "%s", SectionTitles[k] );
        log.log( FilterLogger::Information, "##\t grid_file_prefix:%s \n", s.file_prefix );
        log.log( FilterLogger::Information, "##\t grid_file_suffix:%s \n", s.file_suffix );
        log.log( FilterLogger::Information, "##\t  has_iblanks: %i \n", int( s.has_iblanks ) );
        log.log( FilterLogger::Information, "##\t  readmode: %i \n", s.binary );
        log.log( FilterLogger::Information, "##\t  precision: %i \n", s.precision );
        log.log( FilterLogger::Information, "##\t  use bytecount: %i \n", int( s.use_bytecount ) );
        log.log( FilterLogger::Information, "##\t  num vars: %i \n", s.num_vars );
        log.log( FilterLogger::Information, "##\t  read grid: %i \n", s.num_vars );
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
