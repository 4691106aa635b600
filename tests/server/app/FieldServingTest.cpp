/*
 * Starts a real server process on an irregular field written below its directory and checks the
 * description and the particles it sends back. Field writes the coordinates, values, header and
 * parameter file and keeps the path that a load request needs, so write() comes before the use of
 * param. A viewer connects to the started server, loads, may generate, and ends with a terminate
 * request, after which the process must exit with status 0.
 */
#include "tests/server/app/RunningServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using app_test::RunningServer;
using app_test::Viewer;
using viewer::Reply;
using viewer::ViewerRequest;

// An irregular field of 3 x 3 x 3 nodes over steps 1 and 2: node n = (i, j, k) lies at
// (2 + i, -1 + 0.5 j + 0.125 i, 10 + k) and holds 10 s + n at step s.
struct Field
{
    // Path of the parameter file; empty until write() has run.
    std::string param;

    // The coordinates go to `coordinates` (below the server's directory), which the header in `dir`
    // names as `name`.
    void write( const RunningServer& server, const std::string& dir, const std::string& coordinates, const std::string& name )
    {
        // The loops run i fastest, so node (i, j, k) has the number n = i + 3 j + 9 k, and the
        // values are written in that same order.
        std::vector<float> xyz, values;
        for ( int k = 0; k < 3; ++k )
            for ( int j = 0; j < 3; ++j )
                for ( int i = 0; i < 3; ++i ) xyz.insert( xyz.end(), { 2.0f + i, -1.0f + 0.5f * j + 0.125f * i, 10.0f + k } );
        for ( int s = 1; s <= 2; ++s )
            for ( int n = 0; n < 27; ++n ) values.push_back( float( 10 * s + n ) );
        server.write( coordinates, std::string( reinterpret_cast<const char*>( xyz.data() ), 4 * xyz.size() ) );
        server.write( dir + "/values.bin", std::string( reinterpret_cast<const char*>( values.data() ), 4 * values.size() ) );
        std::string header = "nstep=2\nndim=3\ndim1=3\ndim2=3\ndim3=3\nnspace=3\nveclen=1\ndata=float\nfield=irregular\n";
        // The coordinates are interleaved x y z floats, so axis a starts 4 a bytes into the file
        // and takes every third float: y has skip=4 and stride=3.
        for ( int a = 0; a < 3; ++a )
            header += "coord " + std::to_string( a + 1 ) + " file=" + name + " filetype=binary skip=" + std::to_string( 4 * a ) +
                      " stride=3\n";
        header += "DO\nvariable 1 file=values.bin filetype=binary close=0\nEOT\nENDDO\n";
        server.write( dir + "/grid.fld", header );
        param = server.write( dir + "/grid.param", "in_dir=" + server.path( dir ) + "\nfield_file=grid.fld\nstart_step=1\nend_step=2\n" );
    }
};

ViewerRequest WithFunction( ViewerRequest r )
{
    // The table range 10 to 50 covers both steps, whose values run from 10 to 36 and from 20 to
    // 46.
    r.addTableFunction( "A", "Ac", "Ao", 256, 10.0f, 50.0f );
    r.variableExpressions() = { { "Ac", "q1" }, { "Ao", "q1" } };
    r.setColorSynthesis( "A" );
    r.setOpacitySynthesis( "A" );
    return r;
}

} // end of namespace

TEST( FieldServing, AnIrregularFieldIsDescribedByItsCoordinatesAndServesParticles )
{
    RunningServer server( "field_serving" );
    Field field;
    field.write( server, "field", "field/xyz.bin", "xyz.bin" );
    ASSERT_TRUE( server.start( app_test::SerialServerProgram() ) );
    std::unique_ptr<Viewer> viewer = server.connect();
    ASSERT_TRUE( viewer->connected() );
    const Reply d = viewer->ask( WithFunction( ViewerRequest::Load( "", field.param ) ) );
    ASSERT_EQ( 0, d.code() ) << server.err();
    EXPECT_EQ( 1, d.startStep );
    EXPECT_EQ( 2, d.endStep );
    // y is smallest at i = j = 0 with -1 and largest at i = j = 2 with -1 + 1 + 0.25 = 0.25.
    // Floats hold these numbers exactly, so equality can be asked for.
    const float lo[3] = { 2.0f, -1.0f, 10.0f }, hi[3] = { 4.0f, 0.25f, 12.0f };
    for ( int a = 0; a < 3; ++a )
    {
        EXPECT_EQ( lo[a], d.minCoord[a] ) << a;
        EXPECT_EQ( hi[a], d.maxCoord[a] ) << a;
    }
    // Three nodes along an axis bound two cells, hence 2 x 2 x 2 = 8.
    EXPECT_EQ( 8, d.elementCount );

    // Step 2 goes first, so the second request has to go back to values stored earlier in
    // values.bin.
    for ( int32_t step : { 2, 1 } )
    {
        SCOPED_TRACE( step );
        ASSERT_TRUE( viewer->send( WithFunction( ViewerRequest::Generate( "", 'u', step, 1, 20000, 1.0f ) ) ) );
        Reply header, last;
        std::string error;
        ASSERT_TRUE( viewer->reply( header, &error, 60000 ) ) << error;
        int64_t particles = 0;
        // The header tells how many subvolume replies follow; reading exactly that many leaves the
        // final reply, with the status, next in the stream.
        for ( int32_t i = 0; i < header.subvolumeCount; ++i )
        {
            Reply s;
            ASSERT_TRUE( viewer->reply( s, &error, 60000 ) ) << error;
            particles += s.particleCount;
        }
        ASSERT_TRUE( viewer->reply( last, &error, 60000 ) ) << error;
        EXPECT_EQ( 0, last.serverStatus ) << server.err();
        EXPECT_GT( particles, 0 );
    }
    EXPECT_EQ( 999, viewer->ask( ViewerRequest::Terminate() ).code() );
    EXPECT_EQ( 0, server.waitExit() );
}

TEST( FieldServing, FieldFilesOutsideTheDataRootAreNotRead )
{
    RunningServer server( "field_root" );
    Field outside, inside;
    // The header and its parameter file lie inside the root; the coordinates of one lie outside.
    outside.write( server, "root/a", "outside/xyz.bin", "../../outside/xyz.bin" );
    inside.write( server, "root/b", "root/b/xyz.bin", "xyz.bin" );
    server.setEnvironment( "GLIM_DATA_ROOT=" + server.path( "root" ) );
    ASSERT_TRUE( server.start( app_test::ServerProgram() ) );
    std::unique_ptr<Viewer> viewer = server.connect();
    ASSERT_TRUE( viewer->connected() );
    app_test::ExpectFailureReply( viewer->ask( ViewerRequest::Load( "", outside.param ) ) );
    // This load uses the same connection, so it also shows that a refused load leaves the server
    // serving.
    EXPECT_EQ( 0, viewer->ask( ViewerRequest::Load( "", inside.param ) ).code() ) << server.err();
    EXPECT_EQ( 999, viewer->ask( ViewerRequest::Terminate() ).code() );
    EXPECT_EQ( 0, server.waitExit() );
}
