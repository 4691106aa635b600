/*
 * Runs each server program named in GLIM_SERVER_PROGRAMS as a child process and checks how it ends
 * when the command line asks for help or cannot be accepted. Both tests loop over the same program
 * list and hand each argument list to RunProgram, then compare exit status, standard error and
 * standard output. Help and failure both exit with 1 and leave standard output empty, so only the
 * text on standard error tells them apart.
 */
#include "tests/server/app/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Programs()
{
    std::vector<std::string> programs;
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string path;
    // Splits at colons, so a path cannot itself contain one. "a::b" yields "a", "" and "b", and
    // the empty piece is dropped below.
    while ( std::getline( list, path, ':' ) )
    {
        if ( !path.empty() ) programs.push_back( path );
    }
    // With an empty list the loops of both tests would run no checks and pass; this expectation
    // makes them fail instead.
    EXPECT_FALSE( programs.empty() );
    return programs;
}

std::string ExpectedHelp( const std::string& program )
{
    // Compared with the whole of standard error, so each space counts, including the one after
    // "[options]", and so does the program path exactly as it was run.
    return "Usage: " + program +
           " [options] \n"
           "\n"
           "Options:\n"
           "-h      : Output help message.\n"
           "-pa     : parameter file\n"
           "-plimit : number of particle limit.\n"
           "-vin    : input file name.\n"
           "-pout   : output directory.\n"
           "-p      : port number\n"
           "-S      : sampling method\n"
           "-B      : batch mode\n"
           "-L      : latency threshold\n"
           "-jn     : number of jobs a communication\n"
           "-viewer : Viewer resolution\n"
           "-pd     : particle density\n"
           "-Bs     : start timestep in batch mode\n"
           "-Be     : end timestep in batch mode\n"
           "-Bd     : dont join subvolumes in batch mode\n"
           "-fin    : input glim filter parameter file name.\n";
}

// Help anywhere on the line wins over every other argument, even invalid ones; nothing else runs.
TEST( ProgramStart, HelpPrintsTheSixteenOptionsAndExitsOne )
{
    const std::vector<std::vector<std::string>> lines = {
        { "-h" }, { "-B", "-h" }, { "--unknown", "-plimit", "-h" }, { "-p", "70000", "-h" } };
    for ( const std::string& program : Programs() )
    {
        for ( const std::vector<std::string>& line : lines )
        {
            const app_test::ChildResult r = app_test::RunProgram( program, line );
            // The trace shows just the first argument, so every line needs at least one.
            SCOPED_TRACE( program + " " + line.front() );
            EXPECT_EQ( r.status, 1 );
            EXPECT_EQ( r.err, ExpectedHelp( program ) );
            EXPECT_EQ( r.out, "" );
        }
    }
}

struct FailingLine
{
    std::vector<std::string> arguments;
    // The first line on standard error.
    std::string message;
};

// Stops at the parenthesis so that the text after it, which may vary, is not compared.
const std::string ParseSite = "\tFILE: core/utility/CommandLine.cpp (";
const std::string ParseFunction = "\tFUNC: bool qiv::CommandLine::parse()\n";

TEST( ProgramStart, FailingCommandLinesExitOneWithTheirMessage )
{
    // 4294967297 is 2^32 + 1 and would turn into the valid port 1 if cut to 32 bits. The space in
    // " -1" keeps the value from beginning with a dash, so it reaches the port check instead of
    // being taken for an option.
    const std::vector<FailingLine> lines = {
        { { "--plimit", "5" }, "QIV ERROR: Unknown option '--plimit'" },
        { { "-" }, "QIV ERROR: Unknown option '-'" },
        { { "-port", "6000" }, "QIV ERROR: Unknown option '-port'" },
        { { "-plimit" }, "QIV ERROR: 1 values is required for the option '-plimit'" },
        // A value cannot begin with a dash: it is taken for the next option.
        { { "-plimit", "-5" }, "QIV ERROR: 1 values is required for the option '-plimit'" },
        { { "-Bs", "-5", "-B" }, "QIV ERROR: 1 values is required for the option '-Bs'" },
        { { "-B", "-vin" }, "QIV ERROR: 1 values is required for the option '-vin'" },
        // Ports outside 1..65535 would bind another port (the low 16 bits) or none.
        { { "-p", "70000" }, "Error: port number '70000' is not in 1..65535." },
        { { "-p", "0" }, "Error: port number '0' is not in 1..65535." },
        { { "-p", "65536" }, "Error: port number '65536' is not in 1..65535." },
        { { "-p", "4294967297" }, "Error: port number '4294967297' is not in 1..65535." },
        { { "-p", "port" }, "Error: port number 'port' is not in 1..65535." },
        { { "-B", "-p", " -1" }, "Error: port number ' -1' is not in 1..65535." },
    };
    for ( const std::string& program : Programs() )
    {
        for ( const FailingLine& line : lines )
        {
            const app_test::ChildResult r = app_test::RunProgram( program, line.arguments );
            SCOPED_TRACE( program + " " + line.arguments.front() );
            EXPECT_EQ( r.status, 1 );
            // Without a newline, find gives npos and substr keeps the whole text, so a one-line
            // message matches either way.
            EXPECT_EQ( r.err.substr( 0, r.err.find( '\n' ) ), line.message );
            // Only messages starting with "QIV " must also name the parser's file and function;
            // the port messages are checked by their first line alone.
            if ( line.message.compare( 0, 4, "QIV " ) == 0 )
            {
                EXPECT_NE( r.err.find( ParseSite ), std::string::npos ) << r.err;
                EXPECT_NE( r.err.find( ParseFunction ), std::string::npos ) << r.err;
            }
            EXPECT_EQ( r.out, "" );
        }
    }
}

} // namespace
