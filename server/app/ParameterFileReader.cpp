/*
 * Reads KEY=VALUE lines into a map of texts and converts a text to a number only when a getter
 * asks for it. read registers the fixed keys as not given, then strips each line, splits it at the
 * first '=' and stores the accepted ones. m_given tells which keys a file supplied and m_values
 * holds their text, so lookups check the flag before the text. For a key that was not given,
 * getInt and getFloat throw, while getString returns an empty string.
 */
#include "server/app/ParameterFileReader.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace
{

// Registration order is the order batch mode documents them in.
const char* const KnownKeys[] = {
    "SUB_PIXEL_LEVEL",
    "REPEAT_LEVEL",
    "PARTICLE_LIMIT",
    "RESOLUTION_WIDTH",
    "RESOLUTION_HEIGHT",
    "CROP_TYPE",
    "CROP_CXMIN",
    "CROP_CYMIN",
    "CROP_CZMIN",
    "CROP_CXMAX",
    "CROP_CYMAX",
    "CROP_CZMAX",
    "CROP_SCENTERX",
    "CROP_SCENTERY",
    "CROP_SCENTERZ",
    "CROP_SRADIUS",
    "CROP_PCENTERX",
    "CROP_PCENTERY",
    "CROP_PCENTERZ",
    "CROP_PRADIUS",
    "CROP_PHEIGHT",
    "GVI_PATH_SERVER",
    "TF_RESOLUTION",
    "TF_NUMBER",
    "TF_SYNTH_C",
    "TF_SYNTH_O",
    "SERVER_LATENCY",
    "SERVER_JOB_NUMBER",
    "COORD1_SYNTH",
    "COORD2_SYNTH",
    "COORD3_SYNTH",
    "FILTER_PARAMETER_FILENAME",
};

// Any key that begins with this is accepted, which allows numbered names such as TF_NAME1 without
// listing them.
const char* const TransferFunctionPrefix = "TF_NAME";

} // end of namespace

ParameterFileReader::ParameterFileReader()
{
}

void ParameterFileReader::registerKeys()
{
    m_knownKeys.clear();
    for ( const char* key : KnownKeys )
    {
        m_knownKeys.push_back( key );
        // Only the flag is reset. Text from an earlier read may remain in m_values, but the
        // getters do not reach it while the flag is false.
        m_given[key] = false;
    }
}

// Blanks are removed everywhere, not just at the ends: "TF_SYNTH_C = a + b" becomes
// "TF_SYNTH_C=a+b". A value therefore cannot contain a space.
std::string ParameterFileReader::StripLine( const std::string& line )
{
    std::string out;
    out.reserve( line.size() );
    const std::string::size_type n = line.size();
    for ( std::string::size_type i = 0; i < n; ++i )
    {
        const unsigned char c = static_cast<unsigned char>( line[i] );
        if ( c == ' ' || c == '\t' || c == '\r' || c == '\n' )
        {
            continue;
        }
        // U+3000 in UTF-8.
        if ( c == 0xE3 && i + 2 < n && static_cast<unsigned char>( line[i + 1] ) == 0x80 &&
             static_cast<unsigned char>( line[i + 2] ) == 0x80 )
        {
            // Skips two bytes here and the third through the loop's own increment.
            i += 2;
            continue;
        }
        out.push_back( line[i] );
    }
    return out;
}

bool ParameterFileReader::IsAcceptedKey( const std::vector<std::string>& known, const std::string& key )
{
    // A key shorter than the prefix compares as unequal, so an empty key from a line such as "=5"
    // is safely rejected by the list below.
    if ( key.compare( 0, std::char_traits<char>::length( TransferFunctionPrefix ), TransferFunctionPrefix ) == 0 )
    {
        return true;
    }
    for ( const std::string& k : known )
    {
        if ( k == key )
        {
            return true;
        }
    }
    return false;
}

// Returns false only when the file cannot be opened, and then leaves the stored keys untouched.
// Lines without '=' and unknown keys are passed over silently.
bool ParameterFileReader::read( const std::string& path )
{
    std::ifstream in( path.c_str() );
    if ( !in )
    {
        std::fprintf( stderr, "Cannot open %s\n", path.c_str() );
        return false;
    }

    this->registerKeys();

    std::string line;
    while ( std::getline( in, line ) )
    {
        const std::string stripped = StripLine( line );
        const std::string::size_type eq = stripped.find( '=' );
        if ( eq == std::string::npos )
        {
            continue;
        }
        const std::string key = stripped.substr( 0, eq );
        if ( !IsAcceptedKey( m_knownKeys, key ) )
        {
            continue;
        }
        // Later '=' signs stay in the value, so "TF_SYNTH_O=a=b" stores "a=b". "KEY=" stores an
        // empty text and still counts as given, and a repeated key keeps its last value.
        m_values[key] = stripped.substr( eq + 1 );
        m_given[key] = true;
    }
    return true;
}

bool ParameterFileReader::isSet( const std::string& key ) const
{
    // find is used because operator[] would insert the missing key.
    const auto it = m_given.find( key );
    return it != m_given.end() && it->second;
}

const std::string& ParameterFileReader::valueOf( const std::string& key ) const
{
    // The text a failed map lookup has always given to callers of the typed queries.
    if ( !this->isSet( key ) )
    {
        throw std::out_of_range( "invalid map<K, T> key" );
    }
    const auto it = m_values.find( key );
    if ( it == m_values.end() )
    {
        throw std::out_of_range( "invalid map<K, T> key" );
    }
    return it->second;
}

int ParameterFileReader::ToInt( const std::string& text )
{
    // Reads the leading digits and ignores the rest: "12abc" gives 12, and text without a number
    // gives 0. strtoll itself stops at the limits of long long, so longer numbers also end up
    // clamped to the int range below.
    const long long v = std::strtoll( text.c_str(), nullptr, 10 );
    if ( v > INT_MAX )
    {
        return INT_MAX;
    }
    if ( v < INT_MIN )
    {
        return INT_MIN;
    }
    return static_cast<int>( v );
}

float ParameterFileReader::ToFloat( const std::string& text )
{
    const double v = std::strtod( text.c_str(), nullptr );
    // NaN is let through here because it fails every comparison and would otherwise come out as an
    // infinity.
    if ( std::isnan( v ) || std::fabs( v ) <= FLT_MAX )
    {
        return static_cast<float>( v );
    }
    // Values up to half a unit above the largest float round down to it; the rest are infinite.
    const double limit = static_cast<double>( FLT_MAX ) + std::ldexp( 1.0, 103 );
    // The comparison is strict because a value exactly at the limit is a tie, which rounds to
    // infinity.
    const float magnitude = std::fabs( v ) < limit ? FLT_MAX : HUGE_VALF;
    return v < 0 ? -magnitude : magnitude;
}

int ParameterFileReader::getInt( const std::string& key ) const
{
    return ToInt( this->valueOf( key ) );
}

float ParameterFileReader::getFloat( const std::string& key ) const
{
    return ToFloat( this->valueOf( key ) );
}

// Returns a copy, and an absent key looks the same as one given with an empty value; isSet tells
// them apart.
std::string ParameterFileReader::getString( const std::string& key ) const
{
    if ( !this->isSet( key ) )
    {
        return std::string();
    }
    const auto it = m_values.find( key );
    return it == m_values.end() ? std::string() : it->second;
}
