/*
 * Builds a small two-block grid and solution file in memory, then runs the programs listed in
 * GLIM_SERVER_PROGRAMS on them as child processes. Each program gets a fresh temporary directory
 * and is run twice: first with good input for steps 1 and 2, then with a damaged solution file for
 * step 2.
 */
#include "tests/filter/plot3d/Plot3dFiles.h"
#include "tests/server/app/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A 2-block PLOT3D data set in batch mode: every program converts both blocks and writes the steps'
// particle sets; a solution file whose blocks do not fit the grid fails the run with status 1.
TEST( Plot3dInputProgram, EveryProgramConvertsAMultiBlockDataSetInBatchMode )
{
    unsetenv( "FILTER_LOGFILE" );
    unsetenv( "FILTER_ERRFILE" );
    plot3d_test::Bytes bytes;
    bytes.big = true;
    const int dims[2][3] = { { 4, 3, 3 }, { 3, 3, 5 } };
    std::string grid = bytes.record( bytes.ints( { 2 } ), true );
    std::string q = grid;
    std::string table = bytes.record( bytes.ints( { 4, 3, 3, 3, 3, 5 } ), true );
    grid += table;
    q += table;
    for ( const auto& d : dims )
    {
        const int n = d[0] * d[1] * d[2];
        // d has to be a reference for this address test to find the second block. Block 0 spans z
        // from 0 to 2, block 1 from 5 to 9.
        const double shift = &d == &dims[1] ? 5.0 : 0.0; // block 1 stands above block 0
        std::vector<double> xyz, values;
        // All x values come first, then all y, then all z, with i running fastest.
        for ( int a = 0; a < 3; ++a )
            for ( int k = 0; k < d[2]; ++k )
                for ( int j = 0; j < d[1]; ++j )
                    for ( int i = 0; i < d[0]; ++i ) xyz.push_back( a == 0 ? i : a == 1 ? j : k + shift );
        for ( int v = 0; v < 5; ++v )
            for ( int p = 0; p < n; ++p ) values.push_back( 1.0 + v + 0.01 * p );
        grid += bytes.record( bytes.reals( xyz, true ), true );
        q += bytes.record( bytes.reals( { 0.5, 0, 1e6, 0 }, true ), true ) + bytes.record( bytes.reals( values, true ), true );
    }
    const std::string conf = "coordinate_file_prefix=grid\ncoordinate_file_suffix=xyz\nsolution_file_prefix=q\nsolution_file_suffix=q\n"
                             "coordinate_read_mode=Binary\nsolution_read_mode=Binary\ncoordinate_mode_endian=Big\nsolution_mode_endian=Big\n";

    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string program;
    int n = 0;
    while ( std::getline( list, program, ':' ) )
    {
        SCOPED_TRACE( program );
        // mkdtemp overwrites the X characters in place, so the array must be writable and new in
        // each pass.
        char pattern[] = "/tmp/glim_plot3d_program_XXXXXX";
        ASSERT_NE( mkdtemp( pattern ), nullptr );
        const std::filesystem::path dir = pattern;
        std::ofstream( dir / "grid.xyz", std::ios::binary ) << grid;
        std::ofstream( dir / "q000001.q", std::ios::binary ) << q;
        std::ofstream( dir / "q000002.q", std::ios::binary ) << q;
        std::ofstream( dir / "case.conf" ) << conf;
        std::ofstream( dir / "p3d.param" ) << "in_dir=" << dir.string() << "\nplot3d_config_file=case.conf\nstart_step=1\nend_step=2\n";

        app_test::ChildResult r = app_test::RunProgram( program, { "-B", "-fin", "p3d.param", "-plimit", "2000", "-pout", ( dir / "set_" ).string() },
                                                        std::chrono::milliseconds( 60000 ), dir.string() );
        EXPECT_EQ( r.status, 0 ) << r.err;
        for ( const char* set : { "set__00001_0000001_0000001.qivml", "set__00002_0000001_0000001.qivml" } )
            EXPECT_TRUE( std::filesystem::exists( dir / set ) ) << set << "\n" << r.out;

        // Block 1 of the solution said to have another size: the conversion fails as a whole.
        std::string broken = q;
        // The first record takes 12 bytes, a 4-byte count between two 4-byte markers. Then come
        // the next marker (4) and block 0's three dimensions (12), and offset 3 is the low byte of
        // a big-endian int. Byte 31 thus turns block 1's first dimension from 3 into 6, which
        // means 90 points instead of 45.
        broken[12 + 4 + 12 + 3] = 6;
        std::ofstream( dir / "q000002.q", std::ios::binary ) << broken;
        r = app_test::RunProgram( program, { "-B", "-fin", "p3d.param", "-plimit", "2000", "-pout", ( dir / "again_" ).string() },
                                  std::chrono::milliseconds( 60000 ), dir.string() );
        EXPECT_EQ( r.status, 1 ) << r.out;
        // Step 1's file is still good, yet not even its set may appear. The new prefix again_
        // keeps the sets of the first run out of this check.
        EXPECT_FALSE( std::filesystem::exists( dir / "again__00001_0000001_0000001.qivml" ) );
        std::error_code error;
        std::filesystem::remove_all( dir, error );
        ++n;
    }
    // An empty program list would otherwise pass without running anything.
    EXPECT_LT( 0, n );
}
