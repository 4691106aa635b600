#include "tests/filter/chain/SourceMesh.h"
#include "tests/filter/driver/SubvolumeFiles.h"
#include "tests/filter/driver/UcdFiles.h"
#include "tests/filter/plot3d/Plot3dFiles.h"
#include "tests/server/app/ChildProcess.h"
#include "tests/server/app/RunningServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using app_test::RunningServer;

std::string SerialProgram() { return app_test::SerialServerProgram(); }

typedef std::map<std::string, std::string> FileSet;

FileSet Files( const std::filesystem::path& dir )
{
    FileSet out;
    for ( const auto& entry : std::filesystem::directory_iterator( dir ) )
    {
        std::ifstream in( entry.path(), std::ios::binary );
        out[entry.path().filename().string()] = std::string( std::istreambuf_iterator<char>( in ), {} );
    }
    return out;
}

// Transfer-function keys of a batch parameter file: a grey ramp and a constant opacity over the
// range of the first value.
std::string Functions( const std::string& min, const std::string& max )
{
    std::string grey;
    for ( int i = 0; i < 256; ++i )
    {
        const std::string v = std::to_string( i );
        grey += ( i ? "," : "" ) + v + "," + v + "," + v;
    }
    return "TF_RESOLUTION=256\nTF_SYNTH_C=c\nTF_SYNTH_O=o\nTF_NAME1_C=c\nTF_NAME1_MIN_C=" + min + "\nTF_NAME1_MAX_C=" + max +
           "\nTF_NAME1_VAR_C=q1\nTF_NAME1_O=o\nTF_NAME1_MIN_O=" + min + "\nTF_NAME1_MAX_O=" + max +
           "\nTF_NAME1_VAR_O=q1\nTF_NAME1_TABLE_O=0.5\nTF_NAME1_TABLE_C=" + grey + "\n";
}

// A hexahedral mesh over three steps as an AVS UCD text series, converted by the filter and written
// as subvolume files, then read by the server's own readers in batch mode.
class WrittenSubvolumeFiles : public ::testing::Test
{
protected:
    WrittenSubvolumeFiles(): directory( "written_subvolume_files" ) {}

    void SetUp() override
    {
        // The filter that writes runs in this process: its logs go to the test directory.
        setenv( "FILTER_LOGFILE", directory.path( "filter.log" ).c_str(), 1 );
        setenv( "FILTER_ERRFILE", directory.path( "filter.err" ).c_str(), 1 );
        WriteUcdList( mesh, directory.path( "series.inp" ), 3, "data" );
    }
    void TearDown() override
    {
        unsetenv( "FILTER_LOGFILE" );
        unsetenv( "FILTER_ERRFILE" );
    }

    std::string param( int volumes ) const
    {
        return directory.write( "mesh" + std::to_string( volumes ) + ".param",
                                "in_dir=" + directory.path( "" ) + "\nucd_inp=series.inp\nstart_step=1\nend_step=3\n" +
                                    "n_division=" + std::to_string( volumes ) + "\ncomponent=" + std::to_string( component ) + "\n" );
    }

    // Writes the data set of file type t into its own directory; the path of its information file.
    std::string writeSet( int volumes, int8_t type, int64_t files = 0, const std::string& input = "" ) const
    {
        const std::string dir = directory.path( "set" + std::to_string( volumes ) + "_" + std::to_string( type ) + "_" + std::to_string( files ) );
        std::filesystem::create_directories( dir );
        SubvolumeFileRun run;
        run.file_type = type;
        run.out_dir = dir;
        run.out_num = files;
        run.component = component;
        glim::filter::GlimFilter filter;
        filter.info->param->division_type = 2;
        filter.info->param->n_division = 0;
        EXPECT_EQ( 0, run.convert( filter, input.empty() ? this->param( volumes ) : input ) );
        return dir + "/mesh.gvi";
    }

    // The particle sets batch mode writes for the input (-vin or -fin and its path).
    FileSet batch( const std::string& option, const std::string& input, const std::string& name ) const
    {
        const std::string out = directory.path( name );
        std::filesystem::create_directories( out );
        // A small particle limit keeps the runs short; functions of their own fix the value range.
        const std::string limit = directory.write( "batch.param", "PARTICLE_LIMIT=5000\n" + functions );
        const app_test::ChildResult r = app_test::RunProgram( SerialProgram(), { "-B", "-pa", limit, "-pout", out + "/run", option, input },
                                                              std::chrono::milliseconds( 60000 ), directory.path( "" ) );
        EXPECT_EQ( 0, r.status ) << r.err;
        return Files( out );
    }

    static void ExpectSame( const FileSet& expected, const FileSet& got )
    {
        ASSERT_EQ( expected.size(), got.size() );
        for ( const auto& f : expected )
        {
            SCOPED_TRACE( f.first );
            ASSERT_EQ( 1u, got.count( f.first ) );
            EXPECT_TRUE( f.second == got.at( f.first ) );
        }
    }

    RunningServer directory;
    int64_t component = -1;
    // The first value of the mesh lies in [100, 330].
    std::string functions = Functions( "100", "330" );
    const SourceMesh mesh = SourceMesh::Grid( 4, 3, 2 );
};

// Three steps of one set (four files each) and the box file, with particles in every step.
void ExpectParticles( const FileSet& sets )
{
    ASSERT_EQ( 13u, sets.size() );
    int coordinates = 0;
    for ( const auto& f : sets )
        if ( f.first.find( "_coords.dat" ) != std::string::npos )
        {
            EXPECT_GT( f.second.size(), 12000u ) << f.first;
            ++coordinates;
        }
    EXPECT_EQ( 3, coordinates );
}

TEST_F( WrittenSubvolumeFiles, EveryFileTypeServesTheParticlesOfTheFilterBackedDataSet )
{
    const FileSet raw = this->batch( "-fin", this->param( 1 ), "out_raw" );
    ExpectParticles( raw );
    for ( int8_t type : { 0, 1, 2 } )
    {
        SCOPED_TRACE( int( type ) );
        ExpectSame( raw, this->batch( "-vin", this->writeSet( 1, type ), "out_" + std::to_string( type ) ) );
    }
}

// With the second of two components chosen, the files hold its values alone and say so, so that
// each layout's reader takes the same values. The data set the filter serves from memory is
// described the same way: the default functions, looked up over the range of the first component
// there is, colour it as they colour the files.
TEST_F( WrittenSubvolumeFiles, AChosenComponentIsServedAlikeFromEveryLayout )
{
    SplitUcdComponents( directory.path( "series.inp" ) );
    component = 1;
    // Its values lie in [-4, 0].
    functions = Functions( "-4", "1" );
    const std::string split_set = this->writeSet( 1, 0 );
    const FileSet split = this->batch( "-vin", split_set, "out_split" );
    ExpectParticles( split );
    ExpectSame( split, this->batch( "-vin", this->writeSet( 1, 1 ), "out_aggregate" ) );
    ExpectSame( split, this->batch( "-vin", this->writeSet( 1, 2 ), "out_step_aggregate" ) );
    ExpectSame( split, this->batch( "-fin", this->param( 1 ), "out_raw" ) );

    functions.clear();
    const FileSet defaults = this->batch( "-vin", split_set, "out_split_default" );
    // The default functions see the first step's range, which later steps leave.
    EXPECT_GT( defaults.at( "run_00001_0000001_0000001_coords.dat" ).size(), 12000u );
    ExpectSame( defaults, this->batch( "-fin", this->param( 1 ), "out_raw_default" ) );
}

// Two grid blocks, unit cubes side by side along x, become one data set of one subvolume that the
// server reads and samples.
TEST_F( WrittenSubvolumeFiles, GridBlocksAreWrittenAsOneDataSetThatServes )
{
    const plot3d_test::Bytes b;
    const auto record = [&]( const std::vector<double>& v ) { return b.record( b.reals( v, true ), true ); };
    std::string grid = b.record( b.ints( { 2 } ), true ) + b.record( b.ints( { 2, 2, 2, 2, 2, 2 } ), true );
    std::string function = b.record( b.ints( { 2 } ), true ) + b.record( b.ints( { 2, 2, 2, 1, 2, 2, 2, 1 } ), true );
    for ( int block = 0; block < 2; ++block )
    {
        std::vector<double> xyz, f;
        for ( int a = 0; a < 3; ++a )
            for ( int n = 0; n < 8; ++n ) xyz.push_back( ( n >> a & 1 ) + ( a == 0 ? block : 0 ) );
        for ( int n = 0; n < 8; ++n ) f.push_back( 100 + block + ( n & 1 ) );
        grid += record( xyz );
        function += record( f );
    }
    directory.write( "g.xyz", grid );
    directory.write( "f.fun", function );
    directory.write( "case.conf", "coordinate_file_prefix=g\ncoordinate_file_suffix=xyz\ncoordinate_read_mode=Binary\n"
                                  "function_file_prefix=f\nfunction_file_suffix=fun\nfunction_read_mode=Binary\n" );
    const std::string input = directory.write(
        "grid.param", "in_dir=" + directory.path( "" ) + "\nplot3d_config_file=case.conf\nstart_step=0\nend_step=0\n" );
    const std::string gvi = this->writeSet( 1, 0, 0, input );
    std::ifstream in( gvi, std::ios::binary );
    const std::string bytes( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
    ASSERT_EQ( bytes.size(), 60u + 32u + 8u );
    const auto words = [&]( size_t offset, size_t count, auto kind ) {
        std::vector<decltype( kind )> v( count );
        std::memcpy( v.data(), bytes.data() + offset, 4 * count );
        return v;
    };
    // The merged totals, box and counts of both blocks, then the range of the one step.
    EXPECT_EQ( words( 0, 9, int32_t() ), ( std::vector<int32_t>{ 16, 2, 7, 0, 0, 1, 0, 0, 1 } ) );
    EXPECT_EQ( words( 36, 6, float() ), ( std::vector<float>{ 0, 0, 0, 2, 1, 1 } ) );
    EXPECT_EQ( words( 60, 2, int32_t() ), ( std::vector<int32_t>{ 16, 2 } ) );
    EXPECT_EQ( words( 68, 8, float() ), ( std::vector<float>{ 0, 0, 0, 2, 1, 1, 100, 102 } ) );

    functions = Functions( "100", "102" );
    const FileSet sets = this->batch( "-vin", gvi, "out_grid" );
    ASSERT_EQ( 5u, sets.size() );
    const auto coords = std::find_if( sets.begin(), sets.end(),
                                      []( const FileSet::value_type& f ) { return f.first.find( "_coords.dat" ) != std::string::npos; } );
    ASSERT_NE( coords, sets.end() );
    EXPECT_GT( coords->second.size(), 1200u );
}

// The filter serves one subvolume from memory; divided data sets are compared across the layouts
// that hold them.
TEST_F( WrittenSubvolumeFiles, DividedDataSetsServeTheSameParticlesFromEveryLayout )
{
    const FileSet split = this->batch( "-vin", this->writeSet( 3, 0 ), "out_split" );
    ExpectParticles( split );
    ExpectSame( split, this->batch( "-vin", this->writeSet( 3, 1 ), "out_aggregate" ) );
    ExpectSame( split, this->batch( "-vin", this->writeSet( 3, 1, 2 ), "out_aggregate_two" ) );
    ExpectSame( split, this->batch( "-vin", this->writeSet( 3, 2 ), "out_step_aggregate" ) );
}

} // end of namespace
