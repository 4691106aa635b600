/*
 * Serves one small tetrahedral mesh from split files and from raw input named by a filter
 * parameter file, and requires the same results from both, over a connection and in batch mode.
 * TwoForms writes both forms below a server's directory; Serve() runs a fresh server on one of
 * them and collects its description and particles, which the Expect functions compare value by
 * value. Because the samplers draw random numbers, both runs must issue the same requests in the
 * same order. Other tests confine input files to a data root, set in the environment before the
 * server starts.
 */
#include "tests/server/app/ChildProcess.h"
#include "tests/server/app/RunningServer.h"
#include "tests/server/app/TetDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using app_test::RunningServer;
using app_test::TetDataSet;
using app_test::Viewer;
using viewer::Reply;
using viewer::ViewerRequest;

std::string SerialProgram() { return app_test::SerialServerProgram(); }

// One subvolume of eight tetrahedra over steps 1 and 2, written twice: as split QIVML files with
// their information file, and as AVS UCD text steps with the filter parameter file that names them.
struct TwoForms
{
    TetDataSet set;
    // Paths of the information file and of the parameter file; both are empty until write() has
    // run.
    std::string gvi, param;

    TwoForms()
    {
        set.subvolumes = 1;
        set.startStep = 1;
        set.endStep = 2;
    }

    void write( const RunningServer& server )
    {
        gvi = set.write( server.path( "split" ), "tets" );
        // The box the information file gives is the box of the coordinates, as the filter's is.
        const std::vector<float> c = set.coords( 0 );
        // The information file that set.write() produced is rewritten with a box measured from the
        // nodes, since the descriptions of both forms are compared with exact equality.
        GviContent g = set.gvi( 0 );
        for ( int a = 0; a < 3; ++a )
        {
            // Both ends start at the first node, so the search needs no artificial start values;
            // entries 0 to 2 hold the minimum and 3 to 5 the maximum.
            g.box[a] = g.box[a + 3] = c[size_t( a )];
            for ( size_t i = 0; i < c.size(); i += 3 )
            {
                g.box[a] = std::min( g.box[a], c[i + size_t( a )] );
                g.box[a + 3] = std::max( g.box[a + 3], c[i + size_t( a )] );
            }
        }
        g.subvolumeBoxes = { std::vector<float>( g.box, g.box + 6 ) };
        WriteTestFile( gvi, g.bytes() );

        server.write( "ucd/tets.inp", ucd() );
        param = server.write( "ucd/tets.param", "in_dir=" + server.path( "ucd" ) + "\nucd_inp=tets.inp\nstart_step=1\nend_step=2\n" );
    }

    // Writes the nodes, the cells and one value per node step by step, repeating the unchanged
    // geometry in both steps.
    std::string ucd() const
    {
        const std::vector<float> c = set.coords( 0 );
        const size_t nodes = c.size() / 3;
        // The step count 2 is literal and has to agree with the startStep and endStep set in the
        // constructor.
        std::string text = "# the tetrahedra, geometry and data in every step\n2\ndata_geom\n";
        char line[160];
        for ( int32_t step = set.startStep; step <= set.endStep; ++step )
        {
            std::snprintf( line, sizeof( line ), "step%d\n%zu %d 1 0 0\n", step, nodes, set.cellsPerSubvolume() );
            text += line;
            for ( size_t i = 0; i < nodes; ++i )
            {
                // Nine significant digits bring a float back to the same bits when it is read,
                // which the exact comparison of coordinates and particles depends on. Node numbers
                // start at 1.
                std::snprintf( line, sizeof( line ), "%zu %.9g %.9g %.9g\n", i + 1, c[3 * i], c[3 * i + 1], c[3 * i + 2] );
                text += line;
            }
            for ( int32_t m = 0; m < set.cellsPerSubvolume(); ++m )
            {
                // The cells share no nodes: cell m takes four consecutive ones, so m = 0 gives 1 2
                // 3 4 and m = 7 gives 29 30 31 32.
                std::snprintf( line, sizeof( line ), "%d 0 tet %d %d %d %d\n", m + 1, 4 * m + 1, 4 * m + 2, 4 * m + 3, 4 * m + 4 );
                text += line;
            }
            text += "1 0\n1 1\nvalue, real\n";
            for ( size_t i = 0; i < nodes; ++i )
            {
                std::snprintf( line, sizeof( line ), "%zu %.9g\n", i + 1, double( TetDataSet::Value( step, c[3 * i] ) ) );
                text += line;
            }
        }
        return text;
    }
};

void SetFunctions( ViewerRequest& r, float max )
{
    r.transferFunctions().clear();
    r.addTableFunction( "A", "Ac", "Ao", 256, 0.0f, max );
    r.variableExpressions() = { { "Ac", "q1" }, { "Ao", "q1" } };
    r.setColorSynthesis( "A" );
    r.setOpacitySynthesis( "A" );
}

void ExpectSameDescription( const Reply& split, const Reply& filter )
{
    EXPECT_EQ( 0, filter.code() );
    EXPECT_EQ( split.subvolumeCount, filter.subvolumeCount );
    EXPECT_EQ( split.timeStep, filter.timeStep );
    EXPECT_EQ( split.startStep, filter.startStep );
    EXPECT_EQ( split.endStep, filter.endStep );
    EXPECT_EQ( split.stepCount, filter.stepCount );
    for ( int a = 0; a < 3; ++a )
    {
        EXPECT_EQ( split.minCoord[a], filter.minCoord[a] ) << a;
        EXPECT_EQ( split.maxCoord[a], filter.maxCoord[a] ) << a;
    }
    EXPECT_EQ( split.minValue, filter.minValue );
    EXPECT_EQ( split.maxValue, filter.maxValue );
    EXPECT_EQ( split.nodeCount, filter.nodeCount );
    EXPECT_EQ( split.elementCount, filter.elementCount );
    EXPECT_EQ( split.elementType, filter.elementType );
    EXPECT_EQ( split.fileType, filter.fileType );
    EXPECT_EQ( split.componentCount, filter.componentCount );
}

template <typename T>
std::vector<T> Entries( const qiv::ValueArray<T>& a, int32_t count )
{
    // Coordinates, normals and colours have three entries per particle, so 10 particles give 30.
    // The copy lets them outlive the reply they came in.
    return std::vector<T>( a.data(), a.data() + 3 * size_t( count ) );
}

// The particles of every subvolume reply of one generation request.
struct Particles
{
    // One count per subvolume, zeros included, while the arrays below hold the particles of the
    // subvolumes end to end.
    std::vector<int32_t> counts;
    std::vector<float> coords, normals;
    std::vector<unsigned char> colors;
    // The status stays -1 when the replies break off early, so such a run fails the later check
    // for 0.
    int32_t level = 0, status = -1;
};

Particles Generate( Viewer& viewer, const std::string& input, char method, int32_t step, float max )
{
    Particles p;
    ViewerRequest r = ViewerRequest::Generate( input, method, step, 1, 20000, 1.0f );
    SetFunctions( r, max );
    std::string error;
    EXPECT_TRUE( viewer.send( r ) );
    Reply header;
    // The comma expression records the failure and then returns what has been collected, since the
    // ASSERT macros cannot be used in a function that returns a value.
    if ( !viewer.reply( header, &error, 60000 ) ) return ADD_FAILURE() << error, p;
    for ( int32_t i = 0; i < header.subvolumeCount; ++i )
    {
        Reply s;
        if ( !viewer.reply( s, &error, 60000 ) ) return ADD_FAILURE() << error, p;
        p.counts.push_back( s.particleCount );
        if ( s.particleCount <= 0 ) continue;
        const auto c = Entries( s.coords, s.particleCount ), n = Entries( s.normals, s.particleCount );
        const auto k = Entries( s.colors, s.particleCount );
        p.coords.insert( p.coords.end(), c.begin(), c.end() );
        p.normals.insert( p.normals.end(), n.begin(), n.end() );
        p.colors.insert( p.colors.end(), k.begin(), k.end() );
    }
    Reply last;
    if ( !viewer.reply( last, &error, 60000 ) ) return ADD_FAILURE() << error, p;
    p.level = last.subpixelLevel;
    p.status = last.serverStatus;
    return p;
}

void ExpectSameParticles( const Particles& split, const Particles& filter )
{
    EXPECT_EQ( 0, split.status );
    EXPECT_EQ( 0, filter.status );
    // These two checks end the function on failure: with different counts the comparisons below
    // would say little, and two empty runs would agree without showing anything.
    ASSERT_EQ( split.counts, filter.counts );
    ASSERT_GT( split.coords.size(), 0u );
    EXPECT_EQ( split.level, filter.level );
    EXPECT_TRUE( split.coords == filter.coords );
    EXPECT_TRUE( split.normals == filter.normals );
    EXPECT_TRUE( split.colors == filter.colors );
}

// What a viewer receives from a fresh server (the samplers' random sequence starts anew) that loads
// the data set in one of its forms: the description, then particles of each step by two samplers.
struct Served
{
    Reply description;
    std::vector<Particles> particles;
};

// An empty filter loads by the information file alone; otherwise the request also names the filter
// file, given relative to the server's directory.
Served Serve( const std::string& name, const std::string& filter )
{
    Served served;
    RunningServer server( name );
    TwoForms data;
    data.write( server );
    // A list of parameter files, with carriage returns, that names the one beside it.
    server.write( "ucd/tets.gvl", "#GLIM FILTER FILES\r\ntets.param\r\n" );
    if ( !server.start( SerialProgram() ) ) return ADD_FAILURE() << "no server", served;
    std::unique_ptr<Viewer> viewer = server.connect();
    if ( !viewer->connected() ) return ADD_FAILURE() << "no connection", served;
    const float max = data.set.maxValue( 2 );
    ViewerRequest load = ViewerRequest::Load( data.gvi, filter.empty() ? "" : server.path( filter ) );
    SetFunctions( load, max );
    served.description = viewer->ask( load );
    EXPECT_EQ( 0, served.description.code() ) << server.err();
    // The results land in the order step 1 'u', step 1 'm', step 2 'u', step 2 'm'. Changing it
    // for one form alone would break the comparison, as the callers pair the results by index.
    for ( int32_t step : { 1, 2 } )
        for ( char method : { 'u', 'm' } ) served.particles.push_back( Generate( *viewer, data.gvi, method, step, max ) );
    EXPECT_EQ( 999, viewer->ask( ViewerRequest::Terminate() ).code() );
    EXPECT_EQ( 0, server.waitExit() );
    return served;
}

} // end of namespace

TEST( FilterBackedServing, RawDataServeTheDescriptionAndParticlesOfTheSameMeshInSplitFiles )
{
    const Served split = Serve( "filter_backed_split", "" );
    ASSERT_EQ( 4u, split.particles.size() );
    for ( const std::string filter : { "ucd/tets.param", "ucd/tets.gvl" } )
    {
        SCOPED_TRACE( filter );
        const Served raw = Serve( "filter_backed_raw", filter );
        ExpectSameDescription( split.description, raw.description );
        ASSERT_EQ( 4u, raw.particles.size() );
        for ( size_t i = 0; i < 4; ++i )
        {
            SCOPED_TRACE( i );
            ExpectSameParticles( split.particles[i], raw.particles[i] );
        }
    }
}

TEST( FilterBackedServing, InputFilesOutsideTheDataRootAreNotConverted )
{
    RunningServer server( "filter_backed_root" );
    TwoForms data;
    data.write( server );
    // The parameter file sits inside the root, the files it names do not.
    const std::string steps = "\nucd_inp=tets.inp\nstart_step=1\nend_step=2\n";
    // This parameter file lies inside the root but points outside it, data.param lies and points
    // outside, and whole.param stays inside altogether.
    const std::string inside = server.write( "root/tets.param", "in_dir=" + server.path( "ucd" ) + steps );
    server.write( "root/ucd/tets.inp", data.ucd() );
    const std::string whole = server.write( "root/whole.param", "in_dir=" + server.path( "root/ucd" ) + steps );
    server.setEnvironment( "GLIM_DATA_ROOT=" + server.path( "root" ) );
    ASSERT_TRUE( server.start( app_test::ServerProgram() ) );
    std::unique_ptr<Viewer> viewer = server.connect();
    ASSERT_TRUE( viewer->connected() );
    app_test::ExpectFailureReply( viewer->ask( ViewerRequest::Load( "", inside ) ) );
    app_test::ExpectFailureReply( viewer->ask( ViewerRequest::Load( "", data.param ) ) );
    // The accepted load shows that the root does not shut out everything and that the two refusals
    // did not end the server.
    EXPECT_EQ( 0, viewer->ask( ViewerRequest::Load( "", whole ) ).code() );
    EXPECT_EQ( 999, viewer->ask( ViewerRequest::Terminate() ).code() );
    EXPECT_EQ( 0, server.waitExit() );
}

// Batch mode writes the same point-object sets from the raw steps as from the split files.
TEST( FilterBackedServing, BatchOutputFromRawDataIsThatOfTheSplitFiles )
{
    // This RunningServer is never started; it only provides the directory to write into.
    RunningServer directory( "filter_backed_batch" );
    TwoForms data;
    data.write( directory );
    // Reads a directory into a map from file name to content, so that two sets are matched by name
    // whatever order the directory lists them in.
    const auto files = []( const std::filesystem::path& dir ) {
        std::map<std::string, std::string> out;
        for ( const auto& entry : std::filesystem::directory_iterator( dir ) )
        {
            std::ifstream in( entry.path(), std::ios::binary );
            out[entry.path().filename().string()] = std::string( std::istreambuf_iterator<char>( in ), {} );
        }
        return out;
    };
    std::map<std::string, std::string> sets[2];
    const std::vector<std::string> inputs[2] = { { "-vin", data.gvi }, { "-fin", data.param } };
    for ( int form = 0; form < 2; ++form )
    {
        const std::string out = directory.path( form == 0 ? "out_split" : "out_raw" );
        std::filesystem::create_directories( out );
        // Both forms write under the same prefix, run, in directories of their own, so that the
        // file names can be matched.
        std::vector<std::string> arguments = { "-B", "-pout", out + "/run" };
        arguments.insert( arguments.end(), inputs[form].begin(), inputs[form].end() );
        const app_test::ChildResult r =
            app_test::RunProgram( SerialProgram(), arguments, std::chrono::milliseconds( 60000 ), directory.path( "" ) );
        // RunProgram() reports -1 for a timeout, a signal or a failed start, so the check for 0
        // covers those too.
        ASSERT_EQ( 0, r.status ) << r.err;
        sets[form] = files( out );
    }
    // Two steps of one set (four files each) and the box file.
    ASSERT_EQ( 9u, sets[0].size() );
    for ( const auto& set : sets[0] )
    {
        SCOPED_TRACE( set.first );
        ASSERT_EQ( 1u, sets[1].count( set.first ) );
        EXPECT_TRUE( set.second == sets[1][set.first] );
        if ( set.first.find( "_coords.dat" ) != std::string::npos )
        {
            // Coordinate files of more than 1000 bytes show that the two forms agree on actual
            // output, not on empty sets.
            EXPECT_GT( set.second.size(), 1000u );
        }
    }
}

// VTK's own reader opens the file it is given: the data root holds for it as for the others. A VTK
// file that is not there is a fatal filter error, so one outside the root ends the server unread.
TEST( FilterBackedServing, VtkInputOutsideTheDataRootIsNotRead )
{
    const std::string program = app_test::ServerProgram();
    // "/glim_server" has 12 characters. The length test comes first because size() - 12 would wrap
    // around for a shorter path, and compare() would then throw std::out_of_range.
    if ( program.size() < 12 || program.compare( program.size() - 12, 12, "/glim_server" ) != 0 )
        GTEST_SKIP() << "no program with VTK input in this build";
    std::ifstream in( std::string( GLIM_TEST_DATA_DIR ) + "/filter_vtk/tetra_grid_42.vtk", std::ios::binary );
    const std::string grid( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
    ASSERT_FALSE( grid.empty() );
    for ( bool inside : { true, false } )
    {
        SCOPED_TRACE( inside ? "inside" : "outside" );
        RunningServer server( "filter_backed_vtk" );
        server.write( "outside/grid.vtk", grid );
        server.write( "root/in/grid.vtk", grid );
        const std::string param = server.write(
            "root/grid.param", "in_dir=" + server.path( inside ? "root/in" : "outside" ) + "\nvtk_file=grid.vtk\nstart_step=0\nend_step=0\n" );
        server.setEnvironment( "GLIM_DATA_ROOT=" + server.path( "root" ) );
        ASSERT_TRUE( server.start( program ) );
        std::unique_ptr<Viewer> viewer = server.connect();
        ASSERT_TRUE( viewer->connected() );
        ViewerRequest load = ViewerRequest::Load( "", param );
        if ( inside )
        {
            EXPECT_EQ( 0, viewer->ask( load ).code() ) << server.err();
            EXPECT_EQ( 999, viewer->ask( ViewerRequest::Terminate() ).code() );
            EXPECT_EQ( 0, server.waitExit() );
        }
        else
        {
            // No reply is awaited and no terminate request is sent here: the server has to end by
            // itself, with status 1.
            EXPECT_TRUE( viewer->send( load ) );
            EXPECT_EQ( 1, server.waitExit() );
        }
    }
}
