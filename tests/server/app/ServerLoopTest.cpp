#include "tests/server/app/RunningServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using app_test::RunningServer;
using app_test::Viewer;
using viewer::Reply;
using viewer::ViewerRequest;

std::string Program()
{
    return app_test::ServerProgram();
}

size_t Count( const std::string& text, const std::string& what )
{
    size_t n = 0;
    for ( size_t at = text.find( what ); at != std::string::npos; at = text.find( what, at + 1 ) ) n++;
    return n;
}

// Two subvolumes, two components, steps 3 to 5: component 0 spans (-3, 4) and component 1 (7, 14)
// in the first step.
GviContent FirstSet()
{
    GviContent g = GviContent::Make( 2, 2, 3, 5 );
    g.nodes = 140;
    g.elements = 60;
    g.elementType = 7;
    g.fileType = 1;
    const float box[6] = { -1, -2, -3, 4, 5, 6 };
    std::copy( box, box + 6, g.box );
    return g;
}

// Three subvolumes, one component, steps 10 to 12.
GviContent SecondSet()
{
    GviContent g = GviContent::Make( 3, 1, 10, 12 );
    g.nodes = 30;
    g.elements = 9;
    return g;
}

ViewerRequest TimeMode( int32_t kind, int32_t mode )
{
    ViewerRequest r( kind );
    r.setTimeParam( mode );
    r.setMemorySize( 64 );
    return r;
}

// A load whose one transfer function reads component 0 for colour and twice component 1 for opacity.
ViewerRequest LoadWithFunctions( const std::string& path )
{
    ViewerRequest r = ViewerRequest::Load( path );
    r.addTableFunction( "T1", "cv", "ov", 4, 0.0f, 1.0f );
    r.variableExpressions() = { { "cv", "q1" }, { "ov", "q2*2" } };
    r.setColorSynthesis( "T1" );
    r.setOpacitySynthesis( "T1" );
    return r;
}

void ExpectFailure( const Reply& r )
{
    app_test::ExpectFailureReply( r );
}

void ExpectCode( const Reply& r, int code )
{
    EXPECT_EQ( code, r.code() );
    EXPECT_EQ( 0, r.serverStatus );
    EXPECT_EQ( 0, r.particleCount );
    EXPECT_EQ( 0, r.histogramFlag );
}

// Everything the viewer learns from a load, and what a reply keeps from the one before it.
void ExpectFirstSet( const Reply& r )
{
    EXPECT_EQ( 2, r.subvolumeCount );
    EXPECT_EQ( 3, r.startStep );
    EXPECT_EQ( 5, r.endStep );
    EXPECT_EQ( 3, r.stepCount );
    EXPECT_EQ( -1.0f, r.minCoord[0] );
    EXPECT_EQ( -3.0f, r.minCoord[2] );
    EXPECT_EQ( 6.0f, r.maxCoord[2] );
    // Over every step and component: from step 5's (-5, 6) and (5, 16).
    EXPECT_EQ( -5.0f, r.minValue );
    EXPECT_EQ( 16.0f, r.maxValue );
    EXPECT_EQ( 140, r.nodeCount );
    EXPECT_EQ( 60, r.elementCount );
    EXPECT_EQ( 7, r.elementType );
    EXPECT_EQ( 1, r.fileType );
    EXPECT_EQ( 2, r.componentCount );
}

class ServerLoopTest : public ::testing::Test
{
protected:
    std::unique_ptr<Viewer> connect( RunningServer& server )
    {
        std::unique_ptr<Viewer> v = server.connect();
        EXPECT_TRUE( v->connected() );
        return v;
    }

    // Terminates the server and checks that it ends as it should.
    void terminate( RunningServer& server, Viewer& viewer )
    {
        ExpectCode( viewer.ask( ViewerRequest::Terminate() ), 999 );
        EXPECT_TRUE( viewer.closedByServer() );
        EXPECT_EQ( 0, server.waitExit() );
        EXPECT_NE( std::string::npos, server.out().find( "Server terminated" ) );
    }
};

} // end of namespace

TEST_F( ServerLoopTest, LoadsDescribeTheDataSetAndStateOutlivesTheViewer )
{
    RunningServer server( "describe" );
    server.write( "set.gvi", FirstSet().bytes() );
    server.write( "second.gvi", SecondSet().bytes() );
    ASSERT_TRUE( server.start( Program() ) );

    std::unique_ptr<Viewer> first = connect( server );
    // Particles before any data set: the failure reply, and the server goes on.
    ExpectFailure( first->ask( ViewerRequest::GenerateHeld( 99 ) ) );

    const Reply loaded = first->ask( LoadWithFunctions( "set" ) );
    ExpectCode( loaded, 0 );
    ExpectFirstSet( loaded );
    EXPECT_EQ( 3, loaded.timeStep );
    // The request's functions over the first step's component ranges.
    EXPECT_EQ( ( VariableRange::Map{ { "T1_var_c", -3.0f }, { "T1_var_o", 14.0f } } ), loaded.variableRange.minimum() );
    EXPECT_EQ( ( VariableRange::Map{ { "T1_var_c", 4.0f }, { "T1_var_o", 28.0f } } ), loaded.variableRange.maximum() );

    // The stored step 99 was clamped down to the last step by the load.
    const Reply held = first->ask( TimeMode( 0, 0 ) );
    ExpectCode( held, 130 );
    EXPECT_EQ( 5, held.timeStep );
    ExpectFirstSet( held );

    ExpectCode( first->ask( ViewerRequest::Leave() ), 899 );
    EXPECT_TRUE( first->closedByServer() );

    std::unique_ptr<Viewer> second = connect( server );
    ViewerRequest mode1 = ViewerRequest::Generate( "ignored", 'm', 0 );
    mode1.setTimeParam( 1 );
    mode1.setBeginTime( 2 );
    mode1.setEndTime( 8 );
    mode1.setRepeatLevel( 7 );
    mode1.setTransParam( 1 );
    mode1.setLevelIndex( 4 );
    const Reply r130 = second->ask( mode1 );
    ExpectCode( r130, 130 );
    EXPECT_EQ( 5, r130.timeStep );
    EXPECT_EQ( 7, r130.repeatLevel );
    EXPECT_EQ( 4, r130.levelIndex );
    ExpectFirstSet( r130 );

    // A second load replaces the data set; the stored step 5 is clamped up to 10.
    const Reply again = second->ask( ViewerRequest::Load( "second.gvi" ) );
    ExpectCode( again, 0 );
    EXPECT_EQ( 3, again.subvolumeCount );
    EXPECT_EQ( 10, again.timeStep );
    EXPECT_EQ( 1, again.componentCount );
    // A kind beyond the protocol's with time mode 0 is served as kind 0.
    const Reply odd = second->ask( TimeMode( 7, 0 ) );
    ExpectCode( odd, 130 );
    EXPECT_EQ( 10, odd.timeStep );
    EXPECT_EQ( 3, odd.subvolumeCount );
    // Without a level index of its own the request keeps the last one sent.
    EXPECT_EQ( 4, odd.levelIndex );

    terminate( server, *second );
    const std::string out = server.out();
    EXPECT_NE( std::string::npos, out.find( " time step = 3 subvolume division = 2\n" ) );
    EXPECT_NE( std::string::npos, out.find( " time step = 3 subvolume division = 3\n" ) );
    EXPECT_NE( std::string::npos, out.find( "SERVER-LOOP[timer_count=4] :: time = " ) );
    // Every request but the terminate has its timing line.
    EXPECT_EQ( 7u, Count( out, "SERVER-LOOP[" ) );
    EXPECT_NE( std::string::npos, out.find( "initParam = 7\n" ) );
    EXPECT_NE( std::string::npos, out.find( "beginTime = 2\nendTime = 8\nmemorySize = 0\ntransParam = 1\nlevelIndex = 4\n" ) );
}

TEST_F( ServerLoopTest, LoadsThatFindNothingFailAndTheNextLoadIsServed )
{
    RunningServer server( "missing" );
    server.write( "root/good.gvi", FirstSet().bytes() );
    const std::string outside = server.write( "outside/x.gvi", SecondSet().bytes() );
    std::filesystem::create_symlink( outside, server.path( "root/link.gvi" ) );
    server.write( "root/out.gvl", "#GLIM GVI FILES\n" + outside + "\n../outside/x.gvi\n" );
    server.write( "root/noheader.gvl", outside + "\n" );
    server.setEnvironment( "GLIM_DATA_ROOT=" + server.path( "root" ) );
    ASSERT_TRUE( server.start( Program() ) );

    struct Case
    {
        std::string request;
        std::string message; // the path the error names
    };
    const std::vector<Case> cases = {
        { "missing", "missing" },
        { "root/missing.gvi", "root/missing" },
        { "root", "root" },
        { outside, outside.substr( 0, outside.size() - 4 ) },
        { "root/link.gvi", "root/link" },
        { "root/out.gvl", "root/out" },
        { "root/noheader.gvl", "root/noheader" },
        // The file system would see only the part before the zero byte, a file that exists.
        { "root/good.gvi" + std::string( 1, '\0' ) + "/../../outside/x.gvi", "root/good.gvi" },
    };
    std::unique_ptr<Viewer> v = connect( server );
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.message );
        ExpectFailure( v->ask( ViewerRequest::Load( c.request ) ) );
        EXPECT_NE( std::string::npos, server.err().find( "Error: parameter file (" + c.message + ")  doesn't exist\n" ) );
        // Nothing is loaded now: particles are refused too.
        ExpectFailure( v->ask( ViewerRequest::GenerateHeld( 3 ) ) );
    }
    // A filter parameter file whose input cannot be converted loads nothing; one outside the root is
    // not even converted.
    server.write( "root/set.param", "in_dir=.\n" );
    ExpectFailure( v->ask( ViewerRequest::Load( "root/good.gvi", "root/set.param" ) ) );
    EXPECT_NE( std::string::npos, server.err().find( "Error: parameter file (root/set.param)  doesn't exist\n" ) );
    ExpectFailure( v->ask( ViewerRequest::Load( "root/good.gvi", outside ) ) );
    EXPECT_NE( std::string::npos, server.err().find( "Error: parameter file (" + outside + ")  doesn't exist\n" ) );

    const Reply good = v->ask( ViewerRequest::Load( "root/good.gvi" ) );
    ExpectCode( good, 0 );
    ExpectFirstSet( good );
    // The failure reply left no server status behind.
    ExpectCode( v->ask( TimeMode( 0, 0 ) ), 130 );
    terminate( server, *v );
    // A failed load has no timing line.
    EXPECT_EQ( cases.size() + 2, Count( server.out(), "SERVER-LOOP[" ) );
}

namespace
{

std::string Head( int32_t declared, int32_t kind, const char* word = "VQMP /1.0" )
{
    std::string m( word, 9 );
    m += std::string( 2, '\0' );
    m.append( reinterpret_cast<const char*>( &declared ), 4 );
    m.append( reinterpret_cast<const char*>( &kind ), 4 );
    return m;
}

} // end of namespace

TEST_F( ServerLoopTest, HostilePeersLoseTheirConnectionAndTheNextViewerIsServed )
{
    RunningServer server( "hostile" );
    server.write( "set.gvi", FirstSet().bytes() );
    ASSERT_TRUE( server.start( Program() ) );
    {
        std::unique_ptr<Viewer> v = connect( server );
        ExpectCode( v->ask( ViewerRequest::Load( "set.gvi" ) ), 0 );
    }

    int64_t huge_path = 1000;
    const std::string truncated_block =
        Head( 40, -3 ) + std::string( reinterpret_cast<const char*>( &huge_path ), 8 ) + std::string( 13, 'a' );
    struct Case
    {
        const char* name;
        std::string bytes;
        bool closeAfter; // the peer goes away after sending
    };
    const std::vector<Case> cases = {
        { "garbage", std::string( 64, 'x' ), false },
        { "wrong protocol word", Head( 31, 0, "VQMP /2.0" ) + std::string( 12, '\0' ), false },
        { "size below a head", Head( 18, 0 ), false },
        { "huge declared size", Head( INT_MAX, 0 ), false },
        { "negative declared size", Head( -5, 0 ), false },
        { "block past its message", truncated_block, false },
        { "message cut short", Head( 200, -3 ) + std::string( 21, '\0' ), true },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        std::unique_ptr<Viewer> v = connect( server );
        ASSERT_TRUE( v->sendRaw( c.bytes ) );
        if ( c.closeAfter )
            v->client().close();
        else
            EXPECT_TRUE( v->closedByServer() );
        EXPECT_TRUE( server.running() );
    }

    // A request that fails to decode after a good one is not served as the good one again.
    std::unique_ptr<Viewer> v = connect( server );
    ExpectCode( v->ask( TimeMode( 0, 0 ) ), 130 );
    ASSERT_TRUE( v->sendRaw( Head( 31, 0, "XXXX /1.0" ) + std::string( 12, '\0' ) ) );
    EXPECT_TRUE( v->closedByServer() );

    std::unique_ptr<Viewer> good = connect( server );
    const Reply r = good->ask( TimeMode( 0, 1 ) );
    ExpectCode( r, 130 );
    ExpectFirstSet( r );
    terminate( server, *good );
    EXPECT_NE( std::string::npos, server.err().find( "Request refused" ) );
}

TEST_F( ServerLoopTest, ViewerThatGoesAwayWithoutLeavingIsReplaced )
{
    RunningServer server( "gone" );
    server.write( "set.gvi", FirstSet().bytes() );
    ASSERT_TRUE( server.start( Program() ) );
    for ( const bool reset : { false, true } )
    {
        std::unique_ptr<Viewer> v = connect( server );
        ExpectCode( v->ask( ViewerRequest::Load( "set.gvi" ) ), 0 );
        if ( reset )
            v->client().reset();
        else
            v->client().close();
    }
    std::unique_ptr<Viewer> next = connect( server );
    const Reply r = next->ask( TimeMode( 0, 0 ) );
    ExpectCode( r, 130 );
    ExpectFirstSet( r );
    terminate( server, *next );
}

// Once the first request has installed the handler, a signal only marks the server: the next
// request is answered as a terminate request.
TEST_F( ServerLoopTest, SignalIsServedAsTheNextRequestsTermination )
{
    for ( const int signal_number : { SIGINT, SIGTERM, SIGABRT } )
    {
        SCOPED_TRACE( signal_number );
        RunningServer server( "signal" + std::to_string( signal_number ) );
        ASSERT_TRUE( server.start( Program() ) );
        std::unique_ptr<Viewer> v = connect( server );
        ExpectCode( v->ask( TimeMode( 0, 0 ) ), 130 );
        ASSERT_EQ( 0, ::kill( server.pid(), signal_number ) );
        EXPECT_TRUE( server.running() );
        ExpectCode( v->ask( TimeMode( 0, 0 ) ), 999 );
        EXPECT_TRUE( v->closedByServer() );
        EXPECT_EQ( 0, server.waitExit() );
        const std::string out = server.out();
        EXPECT_NE( std::string::npos, out.find( "*** SigServer-2\nRecieve message initParam = -2\n" ) );
        EXPECT_NE( std::string::npos, out.find( "Server terminated" ) );
        EXPECT_EQ( 1u, Count( out, "SERVER-LOOP[" ) );
    }
}

TEST_F( ServerLoopTest, TimeModeOutsideTheProtocolEndsTheServerWithoutAReply )
{
    for ( const int32_t mode : { 3, -1 } )
    {
        SCOPED_TRACE( mode );
        RunningServer server( "mode" + std::to_string( mode + 1 ) );
        ASSERT_TRUE( server.start( Program() ) );
        std::unique_ptr<Viewer> v = connect( server );
        ASSERT_TRUE( v->send( TimeMode( 0, mode ) ) );
        EXPECT_TRUE( v->closedByServer() );
        EXPECT_EQ( 0, server.waitExit() );
        EXPECT_NE( std::string::npos, server.out().find( "Server terminated" ) );
        EXPECT_EQ( 0u, Count( server.out(), "SERVER-LOOP[" ) );
    }
}

TEST_F( ServerLoopTest, PortThatCannotBeBoundEndsTheServerAtOnce )
{
    // Our own listener holds the port.
    int port = 0;
    const int s = app_test::BoundLoopbackSocket( port );
    ASSERT_LE( 0, s );
    ASSERT_EQ( 0, ::listen( s, 1 ) );
    RunningServer server( "bound" );
    EXPECT_FALSE( server.start( Program(), { "-p", std::to_string( port ) }, false ) );
    EXPECT_EQ( 0, server.waitExit() );
    ::close( s );
    EXPECT_NE( std::string::npos, server.out().find( "Server bind error\nServer terminated\n" ) );
}

TEST_F( ServerLoopTest, WithoutArgumentsTheServerListensOnPortSixtyThousand )
{
    RunningServer server( "default" );
    if ( !server.start( Program(), {}, false ) )
    {
        server.waitExit();
        GTEST_SKIP() << "port 60000 is taken on this machine";
    }
    EXPECT_EQ( 60000, server.port() );
    std::unique_ptr<Viewer> v = connect( server );
    terminate( server, *v );
}

// The three programs share the loop; each of them serves a load and ends on request.
TEST_F( ServerLoopTest, EveryProgramServesALoad )
{
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string program;
    int n = 0;
    while ( std::getline( list, program, ':' ) )
    {
        SCOPED_TRACE( program );
        RunningServer server( "program" + std::to_string( n++ ) );
        server.write( "set.gvi", FirstSet().bytes() );
        ASSERT_TRUE( server.start( program ) );
        std::unique_ptr<Viewer> v = connect( server );
        const Reply r = v->ask( ViewerRequest::Load( "set.gvi" ) );
        ExpectCode( r, 0 );
        ExpectFirstSet( r );
        terminate( server, *v );
    }
    EXPECT_LT( 0, n );
}
