/*
 * Sends generation requests to a running server and checks the whole reply sequence: a header, one
 * reply per subvolume, and a final reply with status and histograms. The fixture's start() writes
 * a data set, launches the server and loads the set; request() builds requests over it, Generate()
 * collects the replies, and terminate() checks the exit status. Expected particle counts and
 * levels come from calling the particle generator's own density functions on the same box. Replies
 * are read strictly in order, so one request has to be read to its final reply before the next is
 * sent on the same connection.
 */
#include "tests/server/app/RunningServer.h"
#include "tests/server/app/TetDataSet.h"

#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CellByCellParticleGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

std::string Program()
{
    return app_test::ServerProgram();
}

// Red rises and green falls over [0, max] in 256 entries; the opacity is the same everywhere.
NamedTransferFunctionParameter RampFunction( const std::string& name, float max, float opacity )
{
    // With 256 entries, i and 255 - i both fit an unsigned char: entry 0 is (0, 255, 0), entry 128
    // is (128, 127, 0) and entry 255 is (255, 0, 0).
    const uint64_t n = 256;
    std::vector<unsigned char> rgb( 3 * n );
    std::vector<float> alpha( n, opacity );
    for ( uint64_t i = 0; i < n; ++i )
    {
        rgb[3 * i] = static_cast<unsigned char>( i );
        rgb[3 * i + 1] = static_cast<unsigned char>( 255 - i );
        rgb[3 * i + 2] = 0;
    }
    NamedTransferFunctionParameter f;
    f.setName( name );
    // For function A this gives Ac and Ao, the names that SetFunctions() binds to the expression
    // q1.
    f.setColorVariable( name + "c" );
    f.setOpacityVariable( name + "o" );
    f.setKind( NamedTransferFunctionParameter::TableKind );
    f.setColorRange( 0.0f, max );
    f.setOpacityRange( 0.0f, max );
    f.setTables( n, 0.0f, max, rgb.data(), alpha.data() );
    return f;
}

// Two functions over the node value; the colour and the opacity are those of the first.
void SetFunctions( ViewerRequest& r, float max, float opacity )
{
    r.transferFunctions().clear();
    r.transferFunctions().push_back( RampFunction( "A", max, opacity ) );
    r.transferFunctions().push_back( RampFunction( "B", max, opacity ) );
    r.variableExpressions() = { { "Ac", "q1" }, { "Ao", "q1" }, { "Bc", "q1" }, { "Bo", "q1" } };
    // B takes part in the expression but adds nothing, so colours can be checked against A alone
    // while the final reply still has two functions to give histograms for.
    r.setColorSynthesis( "A+B*0" );
    r.setOpacitySynthesis( "A+B*0" );
}

// Everything the viewer receives for one generation request.
struct Generation
{
    Reply header;
    std::vector<Reply> subvolumes;
    Reply last;
    // Set once the final reply has been read; the tests check it before they index the subvolume
    // replies.
    bool complete = false;
};

// Reads as many subvolume replies as the header announces. A reply that does not arrive is
// recorded as a failure and ends the reading, with complete still false.
Generation Generate( Viewer& viewer, ViewerRequest request )
{
    Generation g;
    std::string error;
    EXPECT_TRUE( viewer.send( request ) );
    if ( !viewer.reply( g.header, &error, 60000 ) )
    {
        ADD_FAILURE() << "header: " << error;
        return g;
    }
    EXPECT_EQ( 100, g.header.code() );
    for ( int32_t i = 0; i < g.header.subvolumeCount; ++i )
    {
        Reply r;
        if ( !viewer.reply( r, &error, 60000 ) )
        {
            ADD_FAILURE() << "subvolume " << i << ": " << error;
            return g;
        }
        EXPECT_EQ( 100, r.code() );
        EXPECT_EQ( 0, r.histogramFlag );
        g.subvolumes.push_back( r );
    }
    if ( !viewer.reply( g.last, &error, 60000 ) )
    {
        ADD_FAILURE() << "final reply: " << error;
        return g;
    }
    g.complete = true;
    return g;
}

void ExpectFailure( const Reply& r )
{
    app_test::ExpectFailureReply( r );
}

// A final reply of success: status 0, the histograms of both functions, each summing to the
// number of cells evaluated (the histograms count cells, not particles).
void ExpectHistograms( const Reply& r, uint64_t cells )
{
    EXPECT_EQ( 100, r.code() );
    EXPECT_EQ( 0, r.serverStatus );
    EXPECT_EQ( 1, r.histogramFlag );
    EXPECT_EQ( 0, r.particleCount );
    ASSERT_EQ( 2u, r.histograms.size() );
    for ( const Reply::Histogram& h : r.histograms )
    {
        // The bins of a histogram are added up, so the check holds however the cells spread over
        // them.
        uint64_t color = 0;
        uint64_t opacity = 0;
        for ( uint64_t c : h.color ) color += c;
        for ( uint64_t c : h.opacity ) opacity += c;
        EXPECT_EQ( cells, color ) << h.colorName;
        EXPECT_EQ( cells, opacity ) << h.opacityName;
    }
}

// The data set's box on the object, as every subvolume is placed; returns the sampling step, a
// tenth of the longest side (x).
float Place( const TetDataSet& set, glim::UnstructuredVolumeObject& placed )
{
    // The box starts at the origin, and object and external coordinates get the same one, so the
    // placement neither moves nor scales the mesh.
    const qiv::Vector3<float> min( 0, 0, 0 );
    const qiv::Vector3<float> max( set.boxMax( 0 ), set.boxMax( 1 ), set.boxMax( 2 ) );
    placed.setMinMaxObjectCoords( min, max );
    placed.setMinMaxExternalCoords( min, max );
    return static_cast<float>( static_cast<double>( set.boxMax( 0 ) ) * 0.1 );
}

// The particle count the density formula expects for the level the server chose: every cell has the
// same opacity, so n = V x rho x pd, each cell rounded up or down once.
double ExpectedCount( const TetDataSet& set, const qiv::Camera& camera, uint64_t level, float opacity, float pd,
                      int32_t cells )
{
    // The level and the sampling step give the density parameters, and these with the opacity give
    // the density rho.
    glim::UnstructuredVolumeObject placed;
    const float step = Place( set, placed );
    float k = 0, alpha_max = 0, rho_max = 0;
    glim::CellByCellParticleGenerator::CalculateDensityParameters( camera, placed, float( level ), step, &k, &alpha_max,
                                                                   &rho_max );
    const double rho = glim::CellByCellParticleGenerator::Density( opacity, k, alpha_max, rho_max );
    // For example, 8 cells of volume 0.25 at a density of 50 and pd = 1 give 8 x 0.25 x 50 = 100
    // particles.
    return double( cells ) * set.cellVolume() * rho * pd;
}

// The level the particle limit asks for, from the cells' volume and the density of level 1.
uint64_t ExpectedLevel( const TetDataSet& set, const qiv::Camera& camera, int32_t limit )
{
    glim::UnstructuredVolumeObject placed;
    const float step = Place( set, placed );
    const double d = glim::CellByCellParticleGenerator::CalculateMaximumParticleDensity( camera, placed, 1.0f, step );
    // The particle number is taken to grow with the square of the level. If level 1 gave 2000
    // particles over all cells, a limit of 200000 would ask for sqrt(100) = 10.
    const double level = std::sqrt( double( limit ) / ( d * set.cells() * set.cellVolume() ) );
    // The level is clamped to 1 to 12 and then rounded to the nearest integer: 7.4 becomes 7, 7.6
    // becomes 8, 0.3 becomes 1 and 15 becomes 12.
    return static_cast<uint64_t>( std::min( 12.0, std::max( 1.0, level ) ) + 0.5 );
}

// A test calls start() first, since the other helpers rely on the server, viewer and path it sets
// up. Changes to m_set belong before start(), which writes the set to disk.
class GenerationRequestTest : public ::testing::Test
{
protected:
    // Starts the server on a data set written into its directory and loads it.
    void start( const std::string& name, int32_t file_type = 0 )
    {
        // The new RunningServer is constructed before the old one is destroyed, so both exist for
        // a moment; tests that call start() in a loop give each server a name of its own.
        m_server.reset( new RunningServer( name ) );
        m_gvi = m_set.write( m_server->path( "data" ), "tets", file_type );
        ASSERT_TRUE( m_server->start( Program() ) );
        m_viewer = m_server->connect();
        ASSERT_TRUE( m_viewer->connected() );
        ViewerRequest load = ViewerRequest::Load( m_gvi );
        SetFunctions( load, m_set.maxValue( 0 ), 0.5f );
        const Reply loaded = m_viewer->ask( load );
        ASSERT_EQ( 0, loaded.code() );
        ASSERT_EQ( m_set.subvolumes, loaded.subvolumeCount );
    }

    // Asks for step 0 with the same table range as the load, so that values map to the same
    // colours.
    ViewerRequest request( char method, float opacity = 0.5f, int32_t limit = Limit ) const
    {
        ViewerRequest r = ViewerRequest::Generate( m_gvi, method, 0, 1, limit, 1.0f );
        SetFunctions( r, m_set.maxValue( 0 ), opacity );
        return r;
    }

    // Every particle of subvolume reply i inside a cell of subvolume j, with the colour of the
    // value at its point and a finite normal.
    void expectParticlesOf( const Reply& r, int32_t j, float max_value )
    {
        for ( int32_t p = 0; p < r.particleCount; ++p )
        {
            const float* x = &r.coords[3 * p];
            ASSERT_TRUE( m_set.inCell( j, x ) ) << "particle " << p << " at " << x[0] << " " << x[1] << " " << x[2];
            const float t = TetDataSet::Value( 0, x[0] ) / max_value;
            const float red = 255.0f * t;
            // A value halfway up the range expects 127.5 for red and for green, and 125 to 130
            // passes for both; the tolerance leaves room for the 256 table steps and the rounding
            // to whole numbers.
            ASSERT_NEAR( red, float( r.colors[3 * p] ), 2.5f ) << "particle " << p;
            ASSERT_NEAR( 255.0f - red, float( r.colors[3 * p + 1] ), 2.5f ) << "particle " << p;
            ASSERT_EQ( 0, r.colors[3 * p + 2] );
            for ( int k = 0; k < 3; ++k ) ASSERT_TRUE( std::isfinite( r.normals[3 * p + k] ) );
        }
    }

    void terminate()
    {
        const Reply bye = m_viewer->ask( ViewerRequest::Terminate() );
        EXPECT_EQ( 999, bye.code() );
        EXPECT_EQ( 0, m_server->waitExit() );
    }

    static const int32_t Limit = 200000;
    TetDataSet m_set;
    // Members are destroyed in reverse order, so the viewer goes before the server it is connected
    // to.
    std::unique_ptr<RunningServer> m_server;
    std::unique_ptr<Viewer> m_viewer;
    std::string m_gvi;
};

} // end of namespace

TEST_F( GenerationRequestTest, EverySamplerSendsItsParticlesSubvolumeBySubvolume )
{
    start( "methods" );
    const qiv::Camera camera;
    const uint64_t level = ExpectedLevel( m_set, camera, Limit );
    // A level strictly between the bounds 1 and 12 has not been clamped, so comparing it with the
    // server's choice tests the formula itself.
    ASSERT_GT( level, 1u );
    ASSERT_LT( level, 12u );
    // Two requests in a row per sampler: whatever a reply leaves in the stream would spoil the next.
    for ( char method : { 'u', 'r', 'm', 'u' } )
    {
        SCOPED_TRACE( std::string( "method " ) + method );
        const Generation g = Generate( *m_viewer, request( method ) );
        ASSERT_TRUE( g.complete );
        EXPECT_EQ( 0, g.header.serverStatus );
        EXPECT_EQ( 0, g.header.particleCount );
        EXPECT_EQ( 0, g.header.histogramFlag );
        EXPECT_EQ( 0, g.header.timeStep );
        ASSERT_EQ( m_set.subvolumes, g.header.subvolumeCount );
        uint64_t total = 0;
        for ( int32_t j = 0; j < m_set.subvolumes; ++j )
        {
            EXPECT_EQ( 0, g.subvolumes[j].serverStatus );
            expectParticlesOf( g.subvolumes[j], j, m_set.maxValue( 0 ) );
            // The range runs over the subvolumes sent so far: from the first cell's value up to
            // this subvolume's values (10 x, cells of subvolume j start at x = 2j to 2j + 0.5).
            const VariableRange& range = g.subvolumes[j].variableRange;
            ASSERT_EQ( 1u, range.maximum().count( "A_var_c" ) );
            EXPECT_EQ( 0.0f, range.minimum().at( "A_var_c" ) );
            // For j = 1 the maximum must lie between 25 and 29 and for j = 2 between 45 and 49,
            // while the minimum stays at the 0 of the first cell.
            EXPECT_GE( range.maximum().at( "A_var_c" ), 20.0f * j + 5.0f - 1e-3f );
            EXPECT_LE( range.maximum().at( "A_var_c" ), 20.0f * j + 9.0f + 1e-3f );
            total += uint64_t( g.subvolumes[j].particleCount );
            // Each cell rounds its expected count up or down: a wrong level, step or density misses by far more.
            const double expected = ExpectedCount( m_set, camera, level, 0.5f, 1.0f, m_set.cellsPerSubvolume() );
            EXPECT_NEAR( expected, g.subvolumes[j].particleCount, m_set.cellsPerSubvolume() ) << "subvolume " << j;
        }
                EXPECT_EQ( int32_t( level ), g.last.subpixelLevel );
        ExpectHistograms( g.last, uint64_t( m_set.cells() ) );
    }
    terminate();
}

TEST_F( GenerationRequestTest, CropBoxesSelectTheSubvolumesTheyMeet )
{
    start( "crop" );
    struct Case
    {
        const char* name;
        // The minimum x, y, z come first and then the maximum, so entries 0 and 3 bound x.
        float box[6];
        std::vector<int32_t> subvolumes;
    };
    // Subvolume j spans x in [2j, 2j + 1]; every box spans y and z.
    const Case cases[] = {
        { "none", { 10, -1, -1, 11, 2, 2 }, {} },
        { "the middle one", { 1.5f, -1, -1, 3.5f, 2, 2 }, { 1 } },
        { "the last two", { 2.5f, -1, -1, 9, 2, 2 }, { 1, 2 } },
        { "all", { -1, -1, -1, 9, 2, 2 }, { 0, 1, 2 } },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        ViewerRequest r = request( 'u' );
        r.setCropType( 1 );
        r.setCropParameters( c.box );
        const Generation g = Generate( *m_viewer, r );
        ASSERT_TRUE( g.complete );
        // Subvolumes that miss the box get no reply at all. For "none" the final reply follows the
        // header directly, and its two histograms must still be there, summing to 0.
        ASSERT_EQ( int32_t( c.subvolumes.size() ), g.header.subvolumeCount );
        uint64_t cells = 0;
        for ( size_t i = 0; i < c.subvolumes.size(); ++i )
        {
            const Reply& s = g.subvolumes[i];
            for ( int32_t p = 0; p < s.particleCount; ++p )
            {
                const float* x = &s.coords[3 * p];
                // Reply i must hold particles of the i-th subvolume listed in the case, so this
                // checks the order of the replies as well.
                ASSERT_TRUE( m_set.inCell( c.subvolumes[i], x ) ) << "particle " << p;
            }
            // Only cells whose first node lies in the box get particles and count in the histograms.
            for ( int32_t m = 0; m < m_set.cellsPerSubvolume(); ++m )
            {
                const float x0 = m_set.corners( c.subvolumes[i], m )[0];
                // The bounds are inclusive. For the box from x = 2.5, the cells of subvolume 1
                // that start at 2.5 count and those that start at 2 do not.
                if ( x0 >= c.box[0] && x0 <= c.box[3] ) cells++;
            }
            EXPECT_GT( s.particleCount, 0 );
        }
        ExpectHistograms( g.last, cells );
    }
    terminate();
}

TEST_F( GenerationRequestTest, AFailedSubvolumeCostsOnlyItsParticlesAndTheNextRequestIsServed )
{
    struct Case
    {
        const char* name;
        bool remove;
        std::string content;
    };
    const Case cases[] = {
        { "missing file", true, "" },
        { "file that does not import", false, "<?xml version=\"1.0\" ?>\n<QIVML><Object type=\"UnstructuredVolumeObject\">" },
        { "connection past the nodes", false, "" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The case's index becomes a digit at the end of the name: fail0, fail1, fail2.
        start( std::string( "fail" ) + char( '0' + ( &c - cases ) ) );
        // This is the file of subvolume 1 at step 0. It is damaged after start(), so the load has
        // already succeeded and the fault first shows when particles are generated.
        const std::string broken = TetDataSet::SplitName( m_server->path( "data" ) + "/tets", 0, 1, m_set.subvolumes );
        std::string content = c.content;
        if ( std::string( c.name ) == "connection past the nodes" )
        {
            content = m_set.split( 0, 1 );
            const std::string last = "</DataArray></Connection>";
            // A ninth cell, 99 1 2 3, is built by two insertions before the closing tags; the
            // second search finds the tags again, so its text lands after the 99. The cell count
            // rises to 9 to match, which leaves the node number 99 as the error under test.
            content.replace( content.find( last ), 0, " 99" );
            content.replace( content.find( "ncells=\"8\"" ), 10, "ncells=\"9\"" );
            content.replace( content.find( last ), 0, " 1 2 3" );
        }
        if ( c.remove )
            std::filesystem::remove( broken );
        else
            WriteTestFile( broken, content );

        const Generation g = Generate( *m_viewer, request( 'u' ) );
        ASSERT_TRUE( g.complete );
        // The failed subvolume still gets its reply, with no particles, so the number announced in
        // the header holds; the failure itself is reported in the final reply.
        ASSERT_EQ( 3u, g.subvolumes.size() );
        EXPECT_GT( g.subvolumes[0].particleCount, 0 );
        EXPECT_EQ( 0, g.subvolumes[1].particleCount );
        EXPECT_GT( g.subvolumes[2].particleCount, 0 );
        ExpectFailure( g.last );
        EXPECT_EQ( 0, g.last.histogramFlag );
        if ( c.remove )
        {
            EXPECT_NE( std::string::npos, m_server->out().find( "Error. read failed:" + broken ) );
        }
        EXPECT_NE( std::string::npos, m_server->out().find( "!!!!!!!!!!!! Send serverStatus = 1 " ) );

        // Mended, the next request sees every subvolume and success again.
        WriteTestFile( broken, m_set.split( 0, 1 ) );
        // The same server has to read the mended file anew, so this fails if it holds on to the
        // earlier error.
        const Generation again = Generate( *m_viewer, request( 'u' ) );
        ASSERT_TRUE( again.complete );
        EXPECT_EQ( 0, again.header.serverStatus );
        EXPECT_GT( again.subvolumes[1].particleCount, 0 );
        ExpectHistograms( again.last, uint64_t( m_set.cells() ) );
        terminate();
    }
}

TEST_F( GenerationRequestTest, TransparentDataGivesEmptyRepliesAndAnUnknownLetterFails )
{
    start( "empty" );
    // With opacity 0 no cell gets a particle, yet the cells are still evaluated and counted in the
    // histograms.
    const Generation clear = Generate( *m_viewer, request( 'u', 0.0f ) );
    ASSERT_TRUE( clear.complete );
    for ( const Reply& s : clear.subvolumes )
    {
        EXPECT_EQ( 0, s.particleCount );
        EXPECT_EQ( int64_t( s.messageSize ), int64_t( clear.header.messageSize ) ) << "no particle bytes";
    }
    ExpectHistograms( clear.last, uint64_t( m_set.cells() ) );

    const Generation unknown = Generate( *m_viewer, request( 'x' ) );
    ASSERT_TRUE( unknown.complete );
    // Even an unknown letter has to yield the full sequence of replies, so that the connection
    // stays usable for the request that follows.
    ASSERT_EQ( 3u, unknown.subvolumes.size() );
    for ( const Reply& s : unknown.subvolumes ) EXPECT_EQ( 0, s.particleCount );
    ExpectFailure( unknown.last );
    EXPECT_NE( std::string::npos, m_server->out().find( "Unknown sampling method:x" ) );

    const Generation next = Generate( *m_viewer, request( 'r' ) );
    ASSERT_TRUE( next.complete );
    EXPECT_EQ( 0, next.header.serverStatus );
    ExpectHistograms( next.last, uint64_t( m_set.cells() ) );
    terminate();
}

TEST_F( GenerationRequestTest, AggregateFilesAreImportedBySubvolume )
{
    // File type 1 changes how the set is stored but not the mesh, so the expected positions,
    // colours and counts are worked out as for the split files.
    start( "aggregate", 1 );
    const qiv::Camera camera;
    const uint64_t level = ExpectedLevel( m_set, camera, Limit );
    const Generation g = Generate( *m_viewer, request( 'u' ) );
    ASSERT_TRUE( g.complete );
    for ( int32_t j = 0; j < m_set.subvolumes; ++j )
    {
        expectParticlesOf( g.subvolumes[j], j, m_set.maxValue( 0 ) );
        const double expected = ExpectedCount( m_set, camera, level, 0.5f, 1.0f, m_set.cellsPerSubvolume() );
        EXPECT_NEAR( expected, g.subvolumes[j].particleCount, m_set.cellsPerSubvolume() ) << "subvolume " << j;
    }
    ExpectHistograms( g.last, uint64_t( m_set.cells() ) );
    terminate();
}

TEST_F( GenerationRequestTest, EveryValueTypeIsSampled )
{
    for ( const char* type : { "char", "uchar", "short", "ushort", "int", "uint", "long", "ulong", "float", "double" } )
    {
        SCOPED_TRACE( type );
        // The type has to be set before start(), which writes the files; each type gets a server
        // of its own.
        m_set.valueType = type;
        start( std::string( "type_" ) + type );
        for ( char method : { 'u', 'r', 'm' } )
        {
            SCOPED_TRACE( std::string( "method " ) + method );
            const Generation g = Generate( *m_viewer, request( method ) );
            ASSERT_TRUE( g.complete );
            const std::string word( type );
            if ( method == 'r' && ( word == "long" || word == "ulong" ) )
            {
                // The rejection sampler takes no 64-bit integers: a failure, not an empty success.
                for ( const Reply& s : g.subvolumes ) EXPECT_EQ( 0, s.particleCount );
                ExpectFailure( g.last );
                EXPECT_NE( std::string::npos, m_server->err().find( "Cannot sample the subvolume: unsupported data type" ) );
                continue;
            }
            // The particles are summed over the subvolumes, so a type for which a sampler reports
            // success but produces nothing is noticed.
            uint64_t total = 0;
            for ( int32_t j = 0; j < m_set.subvolumes; ++j )
            {
                const Reply& s = g.subvolumes[j];
                total += uint64_t( s.particleCount );
                for ( int32_t p = 0; p < s.particleCount; ++p ) ASSERT_TRUE( m_set.inCell( j, &s.coords[3 * p] ) ) << p;
            }
            EXPECT_GT( total, 0u );
            EXPECT_EQ( 0, g.last.serverStatus );
            EXPECT_EQ( 1, g.last.histogramFlag );
        }
        terminate();
    }
}

TEST_F( GenerationRequestTest, AViewerGoneDuringTheRepliesLeavesTheServerToTheNext )
{
    start( "gone" );
    // Many particles, so that the replies outgrow what the sockets buffer.
    ASSERT_TRUE( m_viewer->send( request( 'u', 0.9f, 5000000 ) ) );
    Reply header;
    std::string error;
    ASSERT_TRUE( m_viewer->reply( header, &error, 60000 ) ) << error;
    // The subvolume replies and the final one are left unread, so the viewer goes away in the
    // middle of a sequence.
    m_viewer.reset();

    // No load is sent on the new connection: the generation request names the information file
    // itself.
    m_viewer = m_server->connect();
    ASSERT_TRUE( m_viewer->connected() );
    const Generation g = Generate( *m_viewer, request( 'u' ) );
    ASSERT_TRUE( g.complete );
    EXPECT_EQ( 3u, g.subvolumes.size() );
    ExpectHistograms( g.last, uint64_t( m_set.cells() ) );
    terminate();
}
