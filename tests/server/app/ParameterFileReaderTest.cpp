/*
 * Checks ParameterFileReader by reading small parameter files and querying the result by key. A
 * successful read registers the known keys, and lines of the form KEY=value then set some of them.
 * isSet tells whether a key was given, getString returns its text, and getInt and getFloat convert
 * that text. The syntax cases share one data file, params_syntax.txt, while the odd inputs are
 * written to temporary files by the test itself.
 */
#include "server/app/ParameterFileReader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

std::string DataPath( const char* name )
{
    return std::string( GLIM_TEST_DATA_DIR ) + "/app/" + name;
}

// A file of the given bytes in the test's working directory, removed at the end of the test.
class TempFile
{
public:
    // The process id in the name keeps test programs that run at the same time in one directory
    // apart, for example param_empty.4711.
    TempFile( const std::string& name, const std::string& bytes )
        : m_path( name + "." + std::to_string( ::getpid() ) )
    {
        // Binary mode and an explicit length keep NUL bytes and carriage returns as given. The
        // stream is local, so the file is flushed and closed before a reader opens it.
        std::ofstream out( m_path.c_str(), std::ios::binary );
        out.write( bytes.data(), static_cast<std::streamsize>( bytes.size() ) );
    }
    ~TempFile() { std::remove( m_path.c_str() ); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// For a key that is not set, the numeric queries throw while getString returns an empty string.
// getInt is tried by hand because EXPECT_THROW would not check the message.
void ExpectUnsetThrows( const ParameterFileReader& reader, const std::string& key )
{
    try
    {
        reader.getInt( key );
        ADD_FAILURE() << "getInt(" << key << ") did not throw";
    }
    catch ( const std::out_of_range& e )
    {
        EXPECT_STREQ( "invalid map<K, T> key", e.what() );
    }
    EXPECT_THROW( reader.getFloat( key ), std::out_of_range ) << key;
    EXPECT_EQ( "", reader.getString( key ) ) << key;
}

} // end of namespace

TEST( ParameterFileReaderTest, NewReaderHasNothingSet )
{
    ParameterFileReader reader;
    EXPECT_TRUE( reader.knownKeys().empty() );
    EXPECT_FALSE( reader.isSet( "PARTICLE_LIMIT" ) );
    ExpectUnsetThrows( reader, "PARTICLE_LIMIT" );
}

TEST( ParameterFileReaderTest, KnownKeysInRegistrationOrder )
{
    ParameterFileReader reader;
    ASSERT_TRUE( reader.read( DataPath( "params_syntax.txt" ) ) );
    const auto& keys = reader.knownKeys();
    // The count covers keys the file does not set. It stays 32 although this file also sets
    // TF_NAME keys, which are accepted by prefix and add nothing to the list. The assertion also
    // guards the indexing up to 31 below.
    ASSERT_EQ( 32u, keys.size() );
    const struct
    {
        size_t index;
        const char* key;
    } cases[] = { { 0, "SUB_PIXEL_LEVEL" },  { 2, "PARTICLE_LIMIT" },    { 5, "CROP_TYPE" },
                  { 6, "CROP_CXMIN" },       { 11, "CROP_CZMAX" },       { 15, "CROP_SRADIUS" },
                  { 20, "CROP_PHEIGHT" },    { 21, "GVI_PATH_SERVER" },  { 22, "TF_RESOLUTION" },
                  { 23, "TF_NUMBER" },       { 25, "TF_SYNTH_O" },       { 27, "SERVER_JOB_NUMBER" },
                  { 30, "COORD3_SYNTH" },    { 31, "FILTER_PARAMETER_FILENAME" } };
    for ( const auto& c : cases )
    {
        EXPECT_EQ( c.key, keys[c.index] ) << c.index;
    }
}

TEST( ParameterFileReaderTest, LineSyntax )
{
    ParameterFileReader reader;
    ASSERT_TRUE( reader.read( DataPath( "params_syntax.txt" ) ) );
    const struct
    {
        const char* key;
        const char* value;
    } set[] = {
        { "COORD1_SYNTH", "q1*2" },                      // blanks around "=" and inside the value
        { "GVI_PATH_SERVER", "B=C" },                    // split at the first "="
        { "TF_NAME1_C", "C1" },                          // any TF_NAME key is accepted
        { "TF_NAME", "plain" },                          // the prefix alone too
        { "PARTICLE_LIMIT", "" },                        // empty value still sets the key
        { "TF_NAME1_O", "\xc3\xa9\xe5\x80\xa4" },        // multi-byte characters kept whole
        { "COORD2_SYNTH", "q1+q2" },                     // ideographic space and tab removed
        { "RESOLUTION_HEIGHT", "20" },                   // the last line wins
        { "CROP_CXMIN", "1.5" },                         // carriage return removed
        { "TF_NUMBER", "3" },                            // accepted though nothing reads it
        { "CROP_TYPE", "-7" },                           // a line without "=" does not set it
        { "CROP_SCENTERX", "-0.25" },
        { "COORD3_SYNTH", "lastlinewithoutalineend" },
    };
    for ( const auto& c : set )
    {
        EXPECT_TRUE( reader.isSet( c.key ) ) << c.key;
        EXPECT_EQ( c.value, reader.getString( c.key ) ) << c.key;
    }
    // Lower-case keys, foreign prefixes, unknown keys and the empty key are ignored.
    for ( const char* key : { "RESOLUTION_WIDTH", "resolution_width", "XTF_NAME1_C", "FOO", "", "TF_RESOLUTION",
                              "#batchsettingsforthereadertests" } )
    {
        EXPECT_FALSE( reader.isSet( key ) ) << key;
        // A known key without a value in the file, such as TF_RESOLUTION, behaves like an unknown
        // one such as FOO.
        ExpectUnsetThrows( reader, key );
    }
}

TEST( ParameterFileReaderTest, TypedQueriesConvertLikeAtoiAndAtof )
{
    ParameterFileReader reader;
    ASSERT_TRUE( reader.read( DataPath( "params_syntax.txt" ) ) );
    // The key is set with an empty value, so the query gives 0 instead of throwing.
    EXPECT_EQ( 0, reader.getInt( "PARTICLE_LIMIT" ) );
    EXPECT_EQ( 12, reader.getInt( "SUB_PIXEL_LEVEL" ) );
    EXPECT_EQ( 0, reader.getInt( "REPEAT_LEVEL" ) );
    EXPECT_EQ( 1, reader.getInt( "SERVER_JOB_NUMBER" ) );
    EXPECT_EQ( -7, reader.getInt( "CROP_TYPE" ) );
    EXPECT_EQ( 20, reader.getInt( "RESOLUTION_HEIGHT" ) );
    EXPECT_EQ( 3, reader.getInt( "TF_NUMBER" ) );
    EXPECT_FLOAT_EQ( 1.5f, reader.getFloat( "CROP_CXMIN" ) );
    EXPECT_FLOAT_EQ( 2.5f, reader.getFloat( "CROP_CYMIN" ) );
    EXPECT_FLOAT_EQ( 1000.0f, reader.getFloat( "SERVER_LATENCY" ) );
    EXPECT_FLOAT_EQ( -0.25f, reader.getFloat( "CROP_SCENTERX" ) );
    EXPECT_EQ( 0.0f, reader.getFloat( "REPEAT_LEVEL" ) );
    EXPECT_EQ( 0, reader.getInt( "COORD3_SYNTH" ) );
}

TEST( ParameterFileReaderTest, NumbersBeyondTheirTypeSaturate )
{
    // Values just inside and just outside the range are paired: 2147483647 fits, and 2147483648 is
    // clamped to the same INT_MAX. A sign without digits and an empty text give 0.
    const struct
    {
        const char* text;
        int expected;
    } ints[] = { { "2147483647", INT_MAX },        { "2147483648", INT_MAX },
                 { "99999999999999999999999", INT_MAX }, { "-2147483648", INT_MIN },
                 { "-2147483649", INT_MIN },       { "+42", 42 },
                 { "", 0 },                        { "-", 0 } };
    for ( const auto& c : ints )
    {
        EXPECT_EQ( c.expected, ParameterFileReader::ToInt( c.text ) ) << c.text;
    }

    // FLT_MAX itself must survive, but unlike with int, larger numbers become infinity and not the
    // largest float. 1e39 fits a double and overflows as a float; 1e999 overflows both, and 1e-999
    // underflows to zero.
    EXPECT_EQ( FLT_MAX, ParameterFileReader::ToFloat( "3.4028235e38" ) );
    EXPECT_EQ( -FLT_MAX, ParameterFileReader::ToFloat( "-3.4028235e38" ) );
    EXPECT_EQ( HUGE_VALF, ParameterFileReader::ToFloat( "1e39" ) );
    EXPECT_EQ( -HUGE_VALF, ParameterFileReader::ToFloat( "-1e300" ) );
    EXPECT_EQ( HUGE_VALF, ParameterFileReader::ToFloat( "1e999" ) );
    EXPECT_EQ( 0.0f, ParameterFileReader::ToFloat( "1e-999" ) );
    EXPECT_TRUE( std::isnan( ParameterFileReader::ToFloat( "nan" ) ) );
    EXPECT_EQ( 0.1f, ParameterFileReader::ToFloat( "0.1" ) );
}

TEST( ParameterFileReaderTest, MissingFileKeepsWhatWasRead )
{
    ParameterFileReader reader;
    ASSERT_TRUE( reader.read( DataPath( "params_syntax.txt" ) ) );
    const std::string missing = DataPath( "no_such_parameter_file.txt" );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( reader.read( missing ) );
    EXPECT_EQ( "Cannot open " + missing + "\n", testing::internal::GetCapturedStderr() );
    // A failed read leaves the values and the key list of the earlier one in place.
    EXPECT_EQ( "q1*2", reader.getString( "COORD1_SYNTH" ) );
    EXPECT_EQ( 32u, reader.knownKeys().size() );

    ParameterFileReader fresh;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( fresh.read( missing ) );
    testing::internal::GetCapturedStderr();
    // Keys are registered by a read that could open its file, so a reader whose first read failed
    // knows none.
    EXPECT_TRUE( fresh.knownKeys().empty() );
}

TEST( ParameterFileReaderTest, OddFilesAreReadWithoutHarm )
{
    const std::string longValue( 3 * 1024 * 1024, '7' );
    const std::string noise( 200000, '#' );
    // A null key means that the file sets nothing. Literals are split where an escape would
    // swallow the next character: \0 followed by 1 would be read as the single octal escape \01.
    // The length 34 is needed because the text holds NUL bytes; its second line has a NUL at the
    // end of the key, so GVI_PATH_SERVER has to stay unset. In lone_lead_byte the value ends in
    // two of the three bytes of an ideographic space, which are kept.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* key;
        std::string value;
    } cases[] = {
        { "empty", "", nullptr, "" },
        { "only_newlines", "\n\n\r\n\n", nullptr, "" },
        { "long_value", "COORD1_SYNTH=" + longValue + "\n", "COORD1_SYNTH", longValue },
        { "long_noise", noise + "\nTF_SYNTH_C=C1", "TF_SYNTH_C", "C1" },
        { "nul_bytes", std::string( "TF_SYNTH_O=O\0" "1\nGVI_PATH_SERVER\0=x\n", 34 ), "TF_SYNTH_O",
          std::string( "O\0" "1", 3 ) },
        { "lone_lead_byte", "TF_SYNTH_C=C1\xe3\x80", "TF_SYNTH_C", "C1\xe3\x80" },
        { "binary", std::string( "\xff\xfe\x00\x01=\x02\n", 7 ) + "TF_RESOLUTION=\xff" "8\n", "TF_RESOLUTION",
          "\xff" "8" },
    };
    for ( const auto& c : cases )
    {
        TempFile file( std::string( "param_" ) + c.name, c.bytes );
        ParameterFileReader reader;
        ASSERT_TRUE( reader.read( file.path() ) ) << c.name;
        EXPECT_EQ( 32u, reader.knownKeys().size() ) << c.name;
        if ( c.key != nullptr )
        {
            EXPECT_TRUE( reader.isSet( c.key ) ) << c.name;
            EXPECT_EQ( c.value, reader.getString( c.key ) ) << c.name;
        }
        for ( const std::string& key : reader.knownKeys() )
        {
            // The null test has to come first, since comparing a std::string with a null pointer
            // is undefined.
            if ( c.key == nullptr || key != c.key )
            {
                EXPECT_FALSE( reader.isSet( key ) ) << c.name << " " << key;
            }
        }
    }
    // A number too long for any integer type still converts.
    TempFile file( "param_long_number", "PARTICLE_LIMIT=" + longValue + "\n" );
    ParameterFileReader reader;
    ASSERT_TRUE( reader.read( file.path() ) );
    // The value is 3145728 sevens: clamped as an int, infinite as a float.
    EXPECT_EQ( INT_MAX, reader.getInt( "PARTICLE_LIMIT" ) );
    EXPECT_EQ( HUGE_VALF, reader.getFloat( "PARTICLE_LIMIT" ) );
}
