/*
 * Compares the particles generated from subvolume files on disk with those of a sampler run
 * straight on the same grid in memory. The fixture writes an information file and the grid in one
 * of two layouts, run() carries out the generation, and directRun() gives the reference.
 * writeInformationFile() has to come before the generation, because it also loads m_file, which
 * the generator works from. Both runs set up their own FreshGenerators and synthesizer, and they
 * have to agree on box, value range, level and step for the coordinates to match exactly.
 */
#include "server/generator/PointObjectGenerator.h"

#include "server/app/Argument.h"
#include "server/data/FilterInformationFile.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "tests/server/app/CommandLineWords.h"
#include "tests/server/data/DataTestDirectory.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using app_test::ParsedArgument;
using glim::PointObjectGenerator;
using glim::UnstructuredVolumeObject;

namespace
{

// The generators on files written by the test: the volume importer reads them, the sampler runs on
// what it read.
class GeneratorImport : public DataTestDirectory
{
protected:
    void SetUp() override
    {
        DataTestDirectory::SetUp();
        // Two cells along an axis give 3 * 3 * 3 = 27 nodes and 2 * 2 * 2 * 6 = 48 tetrahedra, the
        // counts that writeSplitFile() has in its text.
        particle_test::TetraGrid( m_grid, 2 );
    }

    // A one-subvolume information file for the grid, its box other than the grid's own.
    std::string writeInformationFile( const std::string& name, int32_t file_type )
    {
        GviContent g;
        g.nodes = int32_t( m_grid.numberOfNodes() );
        g.elements = int32_t( m_grid.numberOfCells() );
        g.fileType = file_type;
        // With a single subvolume the lists have one entry, equal to the totals of the whole grid.
        g.subvolumeNodes = { g.nodes };
        g.subvolumeElements = { g.elements };
        g.box[3] = 1;
        g.box[4] = 2;
        g.box[5] = 3;
        g.subvolumeBoxes = { { 0, 0, 0, 1, 2, 3 } };
        g.ranges = { { -1.0f, 4.0f } };
        const std::string path = write( name, g.bytes() );
        // Loading the file here fills m_file as well as proving that it can be read. The tests
        // pass m_file to the generator, not the returned path.
        EXPECT_EQ( m_file.read( path ), 0 );
        return path;
    }

    // The raw memory of n elements in the byte order of the machine; n counts elements, not bytes.
    template <typename T>
    static std::string Bytes( const T* p, uint64_t n )
    {
        return std::string( reinterpret_cast<const char*>( p ), n * sizeof( T ) );
    }

    // The step-aggregate layout: connections, coordinates and the values of step 0.
    void writeStepAggregate( const std::string& base, const std::vector<unsigned int>& connections )
    {
        // The base has to be the path of the information file without its last extension, since
        // that is where the generator looks for these files.
        write( base + "_connect.dat", Bytes( connections.data(), connections.size() ) );
        write( base + "_coord.dat", Bytes( m_grid.coords().data(), m_grid.coords().size() ) );
        write( base + "_00000_value.dat",
               Bytes( static_cast<const float*>( m_grid.values().data() ), m_grid.numberOfNodes() ) );
    }

    std::vector<unsigned int> gridConnections() const
    {
        return std::vector<unsigned int>( m_grid.connections().data(),
                                          m_grid.connections().data() + m_grid.connections().size() );
    }

    static std::string Numbers( const float* p, uint64_t n )
    {
        std::string out;
        char text[32];
        for ( uint64_t i = 0; i < n; ++i )
        {
            // Nine significant digits are enough to bring a float back unchanged from text, so the
            // split file yields the same values as the grid in memory. The longest such number
            // with its space stays well below 32 characters.
            std::snprintf( text, sizeof( text ), "%s%.9g", i ? " " : "", p[i] );
            out += text;
        }
        return out;
    }

    // A split subvolume file of the grid with inline arrays.
    std::string writeSplitFile( const std::string& name )
    {
        std::string connections;
        for ( uint64_t i = 0; i < m_grid.connections().size(); ++i )
        {
            connections += ( i ? " " : "" ) + std::to_string( m_grid.connections().data()[i] );
        }
        // The counts are fixed for the grid of SetUp(): 27 nodes with one value, 27 * 3 = 81
        // coordinates and 48 cells. Another grid size needs other numbers here.
        const std::string text =
            "<?xml version=\"1.0\" ?>\n<QIVML><Object type=\"UnstructuredVolumeObject\">"
            "<UnstructuredVolumeObject cell_type=\"tetrahedra\"><Node nnodes=\"27\"><Value veclen=\"1\">"
            "<DataArray type=\"float\">" +
            Numbers( static_cast<const float*>( m_grid.values().data() ), 27 ) +
            "</DataArray></Value><Coord><DataArray type=\"float\">" + Numbers( m_grid.coords().data(), 81 ) +
            "</DataArray></Coord></Node><Cell ncells=\"48\"><Connection><DataArray type=\"uint\">" + connections +
            "</DataArray></Connection></Cell></UnstructuredVolumeObject></Object></QIVML>\n";
        return write( name, text );
    }

    // The particles of a uniform run straight on the in-memory grid with the data set's box and range.
    std::vector<float> directRun( const Argument& argument )
    {
        particle_test::FreshGenerators fresh;
        std::unique_ptr<TransferFunctionSynthesizer> synthesizer = particle_test::MakeSynthesizer();
        UnstructuredVolumeObject v;
        particle_test::TetraGrid( v, 2 );
        // The range and box repeat what writeInformationFile() stores. If one side changes, the
        // other has to follow, or the particles differ.
        v.setMinMaxValues( -1.0, 4.0 );
        v.setMinMaxObjectCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 2, 3 ) );
        v.setMinMaxExternalCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 2, 3 ) );
        const qiv::Camera camera = particle_test::Camera512();
        // The level 1 and the step 0.05 are the same as in the tests' generate calls.
        glim::CellByCellUniformSampling s( &camera, &v, 1, 0.05f, argument.transferFunction(), synthesizer.get(),
                                           argument.cropRegion(), argument.particleDensity(), argument.isBatch() );
        return std::vector<float>( s.coords().data(), s.coords().data() + s.coords().size() );
    }

    // Runs the call with fresh generators and a synthesizer of its own, its output swallowed; the
    // text of the std::runtime_error it throws, "" when none.
    std::string run( Argument& argument, const std::function<void()>& call )
    {
        particle_test::FreshGenerators fresh;
        std::unique_ptr<TransferFunctionSynthesizer> synthesizer = particle_test::MakeSynthesizer();
        argument.setSynthesizer( synthesizer.get() );
        std::string what;
        testing::internal::CaptureStdout();
        try
        {
            call();
        }
        catch ( const std::runtime_error& e )
        {
            what = e.what();
        }
        std::fflush( stdout );
        testing::internal::GetCapturedStdout();
        // The argument holds a plain pointer to the synthesizer, which is destroyed when this
        // function returns, so the pointer is cleared first.
        argument.setSynthesizer( nullptr );
        return what;
    }

    // A missing result becomes an empty list, so comparing it with a non-empty expectation fails
    // instead of following a null pointer.
    static std::vector<float> Coords( const glim::PointObject* p )
    {
        return p ? std::vector<float>( p->coords().data(), p->coords().data() + p->coords().size() ) : std::vector<float>();
    }

    UnstructuredVolumeObject m_grid;
    FilterInformationFile m_file;
};

TEST_F( GeneratorImport, StepAggregateSubvolumeSamplesLikeTheVolumeInMemory )
{
    ParsedArgument parsed( {} );
    // The extra dot in the name shows that just ".gvi" is removed: the data files are looked up
    // under "sets/grid.v2", not "sets/grid".
    writeInformationFile( "sets/grid.v2.gvi", 2 );
    writeStepAggregate( "sets/grid.v2", gridConnections() );
    PointObjectGenerator generator;
    generator.setInformationFile( &m_file );
    const std::string what =
        run( parsed.argument, [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); } );
    EXPECT_EQ( what, "" );
    const std::vector<float> expected = directRun( parsed.argument );
    // Without this check two empty lists would compare equal and the test would pass with nothing
    // sampled.
    ASSERT_GT( expected.size(), 0u );
    EXPECT_EQ( Coords( generator.result() ), expected );
}

TEST_F( GeneratorImport, SplitFileSamplesLikeTheVolumeInMemory )
{
    ParsedArgument parsed( {} );
    writeInformationFile( "grid.gvi", 0 );
    // This path reads the subvolume named in the argument, while the box and the range still come
    // from the information file.
    parsed.argument.setCurrentSubvolumeFile( writeSplitFile( "grid_00000_0000001_0000001.qivml" ) );
    PointObjectGenerator generator;
    generator.setInformationFile( &m_file );
    const std::string what =
        run( parsed.argument, [&] { generator.generateFromFile( parsed.argument, particle_test::Camera512(), 1, 0.05f ); } );
    EXPECT_EQ( what, "" );
    EXPECT_EQ( Coords( generator.result() ), directRun( parsed.argument ) );
}

// A failed import fails the generation: never an empty volume reported as zero particles.
TEST_F( GeneratorImport, FailedImportIsARuntimeErrorAndNoResult )
{
    ParsedArgument parsed( {} );
    writeInformationFile( "grid.gvi", 2 );
    std::vector<unsigned int> spoiled = gridConnections();
    spoiled[5] = 27; // one past the last node
    writeStepAggregate( "grid", spoiled );
    PointObjectGenerator generator;
    generator.setInformationFile( &m_file );
    std::string what =
        run( parsed.argument, [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); } );
    // rfind() with position 0 matches at the start alone, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ( what.rfind( "Cannot import the subvolume: ", 0 ), 0u ) << what;
    EXPECT_EQ( generator.result(), nullptr );

    // A step the information file does not hold.
    what = run( parsed.argument, [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 1, 0 ); } );
    EXPECT_EQ( what.rfind( "Cannot import the subvolume: ", 0 ), 0u ) << what;
    EXPECT_EQ( generator.result(), nullptr );
}

} // namespace
