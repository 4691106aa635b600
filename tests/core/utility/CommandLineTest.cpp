/*
 * Tests a command line parser through a subclass that registers a small set of options. Args
 * supplies the argument array, TestCommandLine decides what may appear in it, and parse has to run
 * before options or values are queried. The table of messages and exit codes runs each parse in a
 * forked child and compares its standard error and exit status. The other tests parse in this
 * process, capture standard error through GoogleTest, and then query the parser.
 */
#include "core/utility/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Selects the parser variant. The defaults give help enabled and nothing required, which the tests
// use as the plain client.
struct ClientSetup
{
    bool help = true;
    bool requiredOption = false;
    bool requiredValue = false;
};

// A client as the server builds it: help enabled and listed, a few options with 0, 1 and 2 values.
class TestCommandLine : public qiv::CommandLine
{
public:
    TestCommandLine( int argc, char** argv, const ClientSetup& setup ): qiv::CommandLine( argc, argv )
    {
        if ( setup.help )
        {
            // These members have to be set before parse. Without them "-h" is still registered
            // below, but parse no longer treats it as a request for help.
            m_help_option_name = "h";
            m_no_help_option = false;
        }
        // The order of these calls is the order of the rows in the help text, so FullHelp must
        // change along with them.
        this->addOption( "h", "Output help message.", 0 );
        this->addOption( "plimit", "number of particle limit.", 1 );
        this->addOption( "p", "port number.", 1 );
        this->addOption( "B", "batch mode.", 0 );
        this->addOption( "viewer", "viewer size.", 2 );
        if ( setup.requiredOption )
        {
            this->addOption( "pa", "parameter file.", 1 );
            // back() is the option just added, so this must directly follow its addOption call.
            m_options.back().setRequired( true );
        }
        // Each entry in m_values is one slot for a positional argument, and the flag makes it
        // required.
        if ( setup.requiredValue ) m_values.push_back( Value( "input file", true ) );
    }

    // at() throws if no slot was registered at this index.
    std::string valueText( size_t i ) const { return m_values.at( i ).value().text(); }
};

// Owns the argument text and the pointer array in the form main receives: program name first, null
// pointer last. argv points into texts, so texts must not change after construction, and a copied
// Args would still point at the strings of the original.
struct Args
{
    std::vector<std::string> texts;
    std::vector<char*> argv;

    explicit Args( const std::vector<std::string>& a ): texts( a )
    {
        // The insertion may move the strings, so it has to come before their addresses are taken.
        texts.insert( texts.begin(), "glim_server" );
        for ( std::string& t : texts ) argv.push_back( &t[0] );
        argv.push_back( nullptr );
    }
    // Counted from texts because argv holds one more entry, the closing null.
    int argc() const { return static_cast<int>( texts.size() ); }
};

// exitCode is -1 when the pipe could not be made or the child did not exit normally.
struct Outcome
{
    int exitCode;
    std::string err;
};

// Line numbers of the reporting site are not part of the contract.
std::string WithoutLineNumbers( const std::string& text )
{
    std::string out;
    std::string::size_type pos = 0;
    while ( pos < text.size() )
    {
        std::string::size_type end = text.find( '\n', pos );
        if ( end == std::string::npos ) end = text.size();
        std::string line = text.substr( pos, end - pos );
        const std::string::size_type open = line.rfind( " (" );
        // Turns "\tFILE: a.cpp (12)" into "\tFILE: a.cpp (#)". Searching from the right keeps an
        // earlier " (" in the path intact, and lines of other shapes pass through unchanged.
        if ( line.compare( 0, 7, "\tFILE: " ) == 0 && open != std::string::npos && line.back() == ')' )
        {
            line = line.substr( 0, open ) + " (#)";
        }
        out += line;
        // A newline is added only where the input had one, so a missing final newline still shows
        // up in comparisons.
        if ( end < text.size() ) out += '\n';
        pos = end + 1;
    }
    return out;
}

// Runs parse in a child process the way the server's client does (exit 1 when parsing fails) and
// returns its exit status and standard error.
Outcome RunClient( const std::vector<std::string>& arguments, const ClientSetup& setup )
{
    int fds[2];
    if ( pipe( fds ) != 0 ) return { -1, "pipe failed" };
    const pid_t pid = fork();
    if ( pid == 0 )
    {
        close( fds[0] );
        // Descriptor 2 now leads into the pipe, so whatever the parser writes to standard error
        // reaches the parent.
        dup2( fds[1], 2 );
        close( fds[1] );
        Args args( arguments );
        int code = 0;
        {
            // _exit runs no destructors, so the inner block ends the parser's life before the
            // flush.
            TestCommandLine line( args.argc(), args.argv.data(), setup );
            if ( !line.parse() ) code = 1;
        }
        std::cerr.flush();
        // Unlike exit, _exit does not flush the stdio buffers inherited from the test process,
        // whose pending output could otherwise appear twice.
        _exit( code );
    }
    // The parent must drop its own write end, or read would never see end of file and the loop
    // below would hang.
    close( fds[1] );
    std::string err;
    char buffer[4096];
    ssize_t n;
    while ( ( n = read( fds[0], buffer, sizeof( buffer ) ) ) > 0 ) err.append( buffer, static_cast<size_t>( n ) );
    close( fds[0] );
    int status = 0;
    // Waiting comes after reading: a child that filled the pipe would block on its write while the
    // parent waited for it to exit.
    waitpid( pid, &status, 0 );
    return { WIFEXITED( status ) ? WEXITSTATUS( status ) : -1, WithoutLineNumbers( err ) };
}

// The "(#)" matches what WithoutLineNumbers leaves behind, so compare this only with text that has
// passed through it.
std::string ParseError( const std::string& text )
{
    return "QIV ERROR: " + text + "\n\tFILE: core/utility/CommandLine.cpp (#)\n\tFUNC: bool qiv::CommandLine::parse()\n";
}

// Names are padded so that the colons line up: "-h" is followed by six blanks and "-plimit" by
// one.
const std::string FullHelp = "Usage: glim_server [options] \n"
                             "\n"
                             "Options:\n"
                             "-h      : Output help message.\n"
                             "-plimit : number of particle limit.\n"
                             "-p      : port number.\n"
                             "-B      : batch mode.\n"
                             "-viewer : viewer size.\n";

// Returns what parse wrote to standard error and stores its result in ok. GoogleTest allows one
// stderr capture at a time, so none may be active when this is called.
std::string CaptureParse( TestCommandLine& line, bool* ok )
{
    testing::internal::CaptureStderr();
    *ok = line.parse();
    return testing::internal::GetCapturedStderr();
}

} // end of namespace

TEST( CommandLine, ParseMessagesAndExitCodes )
{
    struct Case
    {
        std::vector<std::string> arguments;
        ClientSetup setup;
        int exitCode;
        std::string err;
    };
    const ClientSetup plain;
    ClientSetup noHelp;
    noHelp.help = false;
    ClientSetup reqOption;
    reqOption.requiredOption = true;
    ClientSetup reqValue;
    reqValue.requiredValue = true;

    // An argument starting with '-' is not taken as a value, so "-plimit -5" fails and "-viewer
    // 620 -B" is one value short. With a required value, an empty command line prints the usage
    // line, while "-B" alone gives an error report.
    const std::vector<Case> cases = {
        { {}, plain, 0, "" },
        { { "-plimit", "100", "-p", "60001", "-B", "-viewer", "620", "480" }, plain, 0, "" },
        { { "-plimit" }, plain, 1, ParseError( "1 values is required for the option '-plimit'" ) },
        { { "-plimit", "-5" }, plain, 1, ParseError( "1 values is required for the option '-plimit'" ) },
        { { "-viewer", "620" }, plain, 1, ParseError( "2 values is required for the option '-viewer'" ) },
        { { "-viewer", "620", "-B" }, plain, 1, ParseError( "2 values is required for the option '-viewer'" ) },
        { { "--plimit", "5" }, plain, 1, ParseError( "Unknown option '--plimit'" ) },
        { { "-" }, plain, 1, ParseError( "Unknown option '-'" ) },
        { { "-B", "-x", "-plimit" }, plain, 1, ParseError( "Unknown option '-x'" ) }, // the first error only
        { { "-hh" }, plain, 1, ParseError( "Unknown option '-hh'" ) },
        { { "-h" }, plain, 1, FullHelp },
        { { "-q", "-plimit", "-h" }, plain, 1, FullHelp }, // help wins over invalid arguments
        { { "-h" }, noHelp, 0, "" },                        // then it is an ordinary option
        { { "-B", "stray", "-p", "1", "" }, plain, 0, "" }, // positionals without a registered value are ignored
        { { "-plimit", "5" }, reqOption, 1, ParseError( "Option '-pa' is required." ) },
        { { "-pa", "x.txt" }, reqOption, 0, "" },
        { { "-h" }, reqOption, 1, FullHelp + "-pa     : parameter file. [required]\n" },
        { {}, reqValue, 1, "Usage: glim_server [options] <input file> \n" },
        { { "-B" }, reqValue, 1, ParseError( "Input value is required." ) },
        { { "in.gvi", "extra" }, reqValue, 0, "" },
    };
    for ( const Case& c : cases )
    {
        std::string label;
        // The brackets keep an empty argument visible in the failure message.
        for ( const std::string& a : c.arguments ) label += " [" + a + "]";
        const Outcome out = RunClient( c.arguments, c.setup );
        EXPECT_EQ( out.exitCode, c.exitCode ) << label;
        EXPECT_EQ( out.err, c.err ) << label;
    }
}

TEST( CommandLine, GivenOptionsAndTheirValues )
{
    Args args( { "-p", "1", "-B", "-p", "2", "-plimit", "123", "-viewer", "620", "480" } );
    TestCommandLine line( args.argc(), args.argv.data(), ClientSetup() );
    bool ok = false;
    EXPECT_EQ( CaptureParse( line, &ok ), "" );
    ASSERT_TRUE( ok );

    EXPECT_TRUE( line.hasOption( "p" ) );
    EXPECT_TRUE( line.hasOption( "B" ) );
    EXPECT_FALSE( line.hasOption( "h" ) );
    EXPECT_FALSE( line.hasOption( "never" ) );
    // Options are looked up by bare name, so a leading dash finds nothing.
    EXPECT_FALSE( line.hasOption( "-p" ) );

    EXPECT_EQ( line.optionValue<int>( "p" ), 1 ); // a repeated option keeps its first value first
    // The 2 from the second "-p" appears in neither call.
    EXPECT_EQ( line.optionValue<int>( "p", 1 ), 1 );
    EXPECT_EQ( line.optionValue<uint64_t>( "plimit" ), 123u );
    // Of the two values given to "-viewer", the first is the one returned by default.
    EXPECT_EQ( line.optionValue<std::string>( "viewer" ), "620" );
    EXPECT_DOUBLE_EQ( line.optionValue<double>( "viewer" ), 620.0 );
    EXPECT_STREQ( line.className(), "qiv::CommandLine" );

    // A given option without values reads as empty text, silently.
    testing::internal::CaptureStderr();
    // The silence matters: it sets an option given without values apart from one not given at all,
    // which is reported.
    EXPECT_EQ( line.optionValue<int>( "B" ), 0 );
    EXPECT_EQ( line.optionValue<std::string>( "B" ), "" );
    EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
}

TEST( CommandLine, ValueConversionsByStreamExtraction )
{
    Args args( { "-p", " 2.5x", "-plimit", " u", "-viewer", "abc", "1e3" } );
    TestCommandLine line( args.argc(), args.argv.data(), ClientSetup() );
    bool ok = false;
    CaptureParse( line, &ok );
    ASSERT_TRUE( ok );
    // Extraction skips the leading blank and stops at the first character that does not fit: "
    // 2.5x" gives 2.5 as a floating-point number and 2 as an int.
    EXPECT_FLOAT_EQ( line.optionValue<float>( "p" ), 2.5f );
    EXPECT_DOUBLE_EQ( line.optionValue<double>( "p" ), 2.5 );
    EXPECT_EQ( line.optionValue<int>( "p" ), 2 );
    // Text is returned whole; extraction into a string would have dropped the blank.
    EXPECT_EQ( line.optionValue<std::string>( "p" ), " 2.5x" );
    EXPECT_EQ( line.optionValue<char>( "plimit" ), 'u' );
    // "abc" holds no number, and a failed numeric extraction stores zero.
    EXPECT_EQ( line.optionValue<int>( "viewer" ), 0 );
    EXPECT_EQ( line.optionValue<uint64_t>( "viewer" ), 0u );
    EXPECT_EQ( line.optionValue<char>( "viewer" ), 'a' );
}

TEST( CommandLine, MissingOptionIsReportedAndGivesDefault )
{
    Args args( { "-B" } );
    TestCommandLine line( args.argc(), args.argv.data(), ClientSetup() );
    bool ok = false;
    CaptureParse( line, &ok );
    ASSERT_TRUE( ok );

    // Only the first line is compared, since the FILE line carries a source line number that
    // changes with edits.
    const auto firstLine = []( const std::string& s ) { return s.substr( 0, s.find( '\n' ) ); };
    testing::internal::CaptureStderr();
    // "plimit" is registered but was not given, "nothere" was never registered, and both produce
    // the same message.
    EXPECT_EQ( line.optionValue<int>( "plimit" ), 0 );
    EXPECT_EQ( firstLine( testing::internal::GetCapturedStderr() ), "QIV ERROR: Cannot find '-plimit' option." );
    testing::internal::CaptureStderr();
    EXPECT_EQ( line.optionValue<std::string>( "nothere" ), "" );
    EXPECT_EQ( line.optionValue<char>( "p" ), '\0' );
    EXPECT_EQ( line.optionValue<float>( "p" ), 0.0f );
    EXPECT_EQ( line.optionValue<double>( "p" ), 0.0 );
    EXPECT_EQ( line.optionValue<uint64_t>( "p" ), 0u );
    // One capture spans all five calls above, so the first line belongs to "nothere".
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( firstLine( err ), "QIV ERROR: Cannot find '-nothere' option." );
    EXPECT_NE( err.find( "\tFUNC: " ), std::string::npos );
}

TEST( CommandLine, FailedParseClearsEverything )
{
    Args args( { "-p", "1", "-zz" } );
    TestCommandLine line( args.argc(), args.argv.data(), ClientSetup() );
    // Starts as true so that the false checked below must come from parse.
    bool ok = true;
    CaptureParse( line, &ok );
    EXPECT_FALSE( ok );
    testing::internal::CaptureStderr();
    // "-p 1" was valid and came before the unknown "-zz", yet it must not remain available after
    // the failure.
    EXPECT_FALSE( line.hasOption( "p" ) );
    EXPECT_EQ( line.optionValue<int>( "p" ), 0 );
    EXPECT_NE( testing::internal::GetCapturedStderr().find( "Cannot find '-p' option." ), std::string::npos );
}

TEST( CommandLine, FirstRegistrationOfANameWins )
{
    Args args( { "-dup", "5" } );
    TestCommandLine line( args.argc(), args.argv.data(), ClientSetup() );
    line.addOption( "dup", "takes one value.", 1 );
    // If this registration won, "-dup" would take no value, "5" would be an ignored positional,
    // and the result would be 0 instead of 5.
    line.addOption( "dup", "takes none.", 0 );
    bool ok = false;
    EXPECT_EQ( CaptureParse( line, &ok ), "" );
    ASSERT_TRUE( ok );
    EXPECT_EQ( line.optionValue<int>( "dup" ), 5 );
}

TEST( CommandLine, PositionalValuesAreFilledInOrder )
{
    ClientSetup setup;
    setup.requiredValue = true;
    // "-B" takes no values, so "in.gvi" goes to the single registered slot and "ignored" has none
    // left.
    Args args( { "-B", "in.gvi", "ignored" } );
    TestCommandLine line( args.argc(), args.argv.data(), setup );
    bool ok = false;
    EXPECT_EQ( CaptureParse( line, &ok ), "" );
    ASSERT_TRUE( ok );
    EXPECT_EQ( line.valueText( 0 ), "in.gvi" );
}

TEST( CommandLine, ArgumentCopiesOwnTheirText )
{
    qiv::CommandLine::Argument a( "abc" );
    qiv::CommandLine::Argument b( a );
    // Changing a after the copy shows that b does not share its text.
    a = "longer text";
    EXPECT_STREQ( b.text(), "abc" );
    EXPECT_EQ( a.length(), 11u );
    b = a;
    EXPECT_STREQ( b.text(), "longer text" );
    b = b;
    // The source pointer lies in b's own storage, so the assignment must copy the text before
    // releasing the old buffer.
    b = b.text(); // assigning its own text
    EXPECT_STREQ( b.text(), "longer text" );
    qiv::CommandLine::Argument empty;
    // text() has to return an empty string here, as EXPECT_STREQ treats a null pointer as
    // different from "".
    EXPECT_STREQ( empty.text(), "" );
    EXPECT_EQ( empty.length(), 0u );
}
