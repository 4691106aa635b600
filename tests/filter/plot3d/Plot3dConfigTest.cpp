/*
 * Checks how configuration text becomes the three sections and the field type of a Plot3dConfig.
 * Two tests hand text straight to applyText and then look at the result through coordinate(),
 * solution() and function(); the last goes through read_plot3d_config, which takes a directory and
 * a file name and also writes to the logs. A line is applied or ignored, but a value too long for
 * its field makes the whole text fail.
 */
#include "filter/plot3d/FilterIoPlot3dConfig.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace glim::filter;

class Plot3dConfigTest : public FilterLogFixture
{
};

TEST_F( Plot3dConfigTest, LinesSetTheirSectionsByWordAndKey )
{
    struct Case
    {
        const char* text;
        // Runs only after applyText has returned true, on a config that no other case has touched.
        std::function<void( const Plot3dConfig& )> check;
    };
    const Case cases[] = {
        { "coordinate_file_prefix=grid\ncoordinate_file_suffix=xyz\ncoordinate_read_mode=Binary\ncoordinate_mode_precision=Float\n",
          []( const Plot3dConfig& c ) {
              const Plot3dSection& s = c.coordinate();
              EXPECT_STREQ( s.file_prefix, "grid" );
              EXPECT_STREQ( s.file_suffix, "xyz" );
              EXPECT_EQ( s.has_file, 1 );
              EXPECT_EQ( s.binary, 1 );
              EXPECT_EQ( s.precision, 2 );
              // The text sets none of the next three: byte counts and block counts are on, and the
              // order is little-endian, until a key says otherwise.
              EXPECT_EQ( s.use_bytecount, 1 );
              EXPECT_EQ( s.use_blockcount, 1 );
              EXPECT_EQ( s.big_endian, 0 );
          } },
        { "coordinate_mode_endian=big\nsolution_mode_endian=Little\nfunction_mode_endian=b\n",
          []( const Plot3dConfig& c ) {
              EXPECT_EQ( c.coordinate().big_endian, 1 );
              EXPECT_EQ( c.solution().big_endian, 0 );
              // A lone "b" is enough for big-endian.
              EXPECT_EQ( c.function().big_endian, 1 );
          } },
        { "coordinate_mode_precision=Double\nsolution_mode_precision=float\nfunction_mode_precision=single\n",
          []( const Plot3dConfig& c ) {
              EXPECT_EQ( c.coordinate().precision, 3 );
              EXPECT_EQ( c.solution().precision, 2 );
              // "single" gives 3, the code of Double, and not the 2 of float.
              EXPECT_EQ( c.function().precision, 3 );
          } },
        // No "=", a section word that names no section, a comment, a blank before the section word.
        { "coordinate_file_prefix grid\ngrid_file_prefix=g\n#coordinate_file_prefix=c\n coordinate_file_suffix=s\n",
          []( const Plot3dConfig& c ) {
              // applyText still returns true for this text, so lines it cannot place are passed
              // over rather than refused.
              for ( const Plot3dSection& s : c.sections ) EXPECT_EQ( s.has_file, 0 );
          } },
        // The value is the word after "=", blanks before it skipped; a key holding two keys sets both.
        { "solution_file_prefix= q  rest\nfunction_file_prefix_file_suffix=f\n",
          []( const Plot3dConfig& c ) {
              EXPECT_STREQ( c.solution().file_prefix, "q" );
              EXPECT_STREQ( c.function().file_prefix, "f" );
              EXPECT_STREQ( c.function().file_suffix, "f" );
          } },
        { "coordinate_mode_iblanks=1\nsolution_mode_usebytecount=0\nfunction_mode_useblockcount=0\nsolution_num_vars=7\n"
          "function_field_type=uniform\r\n",
          []( const Plot3dConfig& c ) {
              EXPECT_EQ( c.coordinate().has_iblanks, 1 );
              EXPECT_EQ( c.solution().use_bytecount, 0 );
              EXPECT_EQ( c.solution().use_blockcount, 1 );
              EXPECT_EQ( c.function().use_blockcount, 0 );
              EXPECT_EQ( c.solution().num_vars, 7 );
              // The field type belongs to the whole configuration, so it does not matter that its
              // line begins with the function section's word. The carriage return before the line
              // end is not kept in the value.
              EXPECT_STREQ( c.field_type, "uniform" );
          } },
        { "",
          []( const Plot3dConfig& c ) {
              // Empty text succeeds and leaves these defaults.
              EXPECT_EQ( c.coordinate().num_vars, 3 );
              EXPECT_EQ( c.solution().num_vars, 5 );
              EXPECT_EQ( c.function().num_vars, 0 );
              // A section's kind equals its index in the array, in the order coordinate, solution,
              // function.
              for ( int k = 0; k < 3; ++k ) EXPECT_EQ( c.sections[k].kind, k );
              EXPECT_STREQ( c.field_type, "irregular" );
          } },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Plot3dConfig config;
        ASSERT_TRUE( config.applyText( c.text ) );
        c.check( config );
    }
}

// Fixed fields get bounded copies: a value that does not fit fails the configuration.
TEST_F( Plot3dConfigTest, ValuesLongerThanTheirFieldsFail )
{
    const std::string long_line = "coordinate_file_prefix=" + std::string( 500, 'p' ) + "\n";
    // The first two values are one letter too long: a suffix of 12 letters fails where 11 pass
    // below, and a field type of 20 fails where 19 pass.
    for ( const std::string& text : { std::string( "coordinate_file_suffix=abcdefghijkl\n" ),
                                      std::string( "coordinate_field_type=abcdefghijklmnopqrst\n" ), long_line } )
    {
        SCOPED_TRACE( text.substr( 0, 40 ) );
        Plot3dConfig config;
        EXPECT_FALSE( config.applyText( text ) );
        EXPECT_EQ( config.coordinate().has_file, 0 );
    }
    Plot3dConfig config;
    // The limits concern values, not lines: a comment of 901 characters does no harm.
    EXPECT_TRUE( config.applyText( "coordinate_file_suffix=abcdefghijk\ncoordinate_field_type=abcdefghijklmnopqrs\n#" +
                                   std::string( 900, '#' ) + "\n" ) );
    EXPECT_STREQ( config.coordinate().file_suffix, "abcdefghijk" );
    EXPECT_STREQ( config.field_type, "abcdefghijklmnopqrs" );
}

TEST_F( Plot3dConfigTest, TheFileIsReadAndLoggedOrItsAbsenceRecorded )
{
    this->write( "case.conf", "coordinate_file_prefix=grid\ncoordinate_file_suffix=xyz\n" );
    Plot3dConfig config;
    ASSERT_EQ( read_plot3d_config( m_dir, "case.conf", config ), 0 );
    EXPECT_STREQ( config.coordinate().file_prefix, "grid" );
    EXPECT_NE( this->infoLog().find( "Reading PLOT3D config file:" + m_dir + "/case.conf\n" ), std::string::npos );
    EXPECT_NE( this->infoLog().find( "## PLOT3D Function params:\n" ), std::string::npos );
    // The log labels the coordinate section "grid", although its keys in the file begin with
    // "coordinate".
    EXPECT_NE( this->infoLog().find( "##\t grid_file_prefix:grid \n" ), std::string::npos );

    // A file that cannot be opened gives 255 and two error records, one with the full path and one
    // general.
    EXPECT_EQ( read_plot3d_config( m_dir, "absent.conf", config ), 255 );
    EXPECT_NE( this->errorLog().find( "can not open PLOT3D config: " + m_dir + "/absent.conf .\n" ), std::string::npos );
    EXPECT_NE( this->errorLog().find( "Cannot open config file.\n" ), std::string::npos );
}
