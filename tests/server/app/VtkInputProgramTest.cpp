/*
 * Runs each server program of a colon-separated list as a child process on one small VTK grid, and
 * judges it by exit status, error text and the files it leaves.
 */
#include "tests/server/app/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{

std::string ReadFile( const std::filesystem::path& file )
{
    // A file that cannot be opened reads as an empty string, so a search in it finds nothing.
    std::ifstream in( file, std::ios::binary );
    return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
}

} // end of namespace

// A VTK filter parameter file in batch mode: the programs with VTK input convert it and write the
// particle set; glim_server_novtk refuses it with exit status 1, its standard-error line and the
// abort record, and writes nothing.
TEST( VtkInputProgram, OnlyTheBuildWithoutVtkRefusesAVtkFile )
{
    unsetenv( "FILTER_LOGFILE" );
    unsetenv( "FILTER_ERRFILE" );
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string program;
    int n = 0;
    while ( std::getline( list, program, ':' ) )
    {
        SCOPED_TRACE( program );
        char pattern[] = "/tmp/glim_vtk_program_XXXXXX";
        // mkdtemp fills in the X characters in place, so the path is taken from the array only
        // afterwards.
        ASSERT_NE( mkdtemp( pattern ), nullptr );
        const std::filesystem::path dir = pattern;
        std::filesystem::copy_file( std::string( GLIM_TEST_DATA_DIR ) + "/filter_vtk/tetra_grid_51.vtk", dir / "grid.vtk" );
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the child starts.
        std::ofstream( dir / "vtk.param" ) << "in_dir=" << dir.string() << "\nvtk_file=grid.vtk\nstart_step=0\nend_step=0\n";

        const app_test::ChildResult r = app_test::RunProgram(
            program, { "-B", "-fin", "vtk.param", "-pout", ( dir / "set_" ).string() }, std::chrono::milliseconds( 60000 ),
            dir.string() );
        // The suffix has 17 characters; without the size test a shorter path would wrap the offset
        // and make compare throw.
        const bool novtk = program.size() >= 17 && program.compare( program.size() - 17, 17, "glim_server_novtk" ) == 0;
        // The -pout prefix "set_" is followed by "_00000" for step 0, then subvolume 1 of 1.
        const bool written = std::filesystem::exists( dir / "set__00000_0000001_0000001.qivml" );
        if ( novtk )
        {
            EXPECT_EQ( r.status, 1 );
            EXPECT_EQ( r.err, "[Error] VTK Not enabled in this build\n" );
            EXPECT_NE( ReadFile( dir / "glim_filter.err.0000" )
                           .find( " ##!! Error: VTK Not enabled in this build\n. !!## | Aborting at line " ),
                       std::string::npos );
            EXPECT_FALSE( written );
        }
        else
        {
            EXPECT_EQ( r.status, 0 ) << r.err;
            EXPECT_TRUE( written ) << r.out;
        }
        std::error_code error;
        std::filesystem::remove_all( dir, error );
        ++n;
    }
    // An empty program list would otherwise pass without checking anything.
    EXPECT_LT( 0, n );
}
