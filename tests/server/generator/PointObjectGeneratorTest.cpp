/*
 * Runs the point generators on volumes built in memory and checks what they sample, print, throw
 * and hold afterwards. InMemory replaces the import methods, notes their arguments and returns the
 * volume that its make function builds; from there on the real generator code prints and samples.
 * The tests set an information file before generating, except for the one that checks its absence.
 * Capture() and Failure() turn the output and the exception of a call into text to compare. For
 * the sampler choice the reference comes from a sampler run directly on a volume prepared the same
 * way.
 */
#include "server/generator/GlimPointObjectGenerator.h"
#include "server/generator/PointObjectGenerator.h"

#include "server/app/Argument.h"
#include "server/data/FilterInformationFile.h"
#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "tests/server/app/CommandLineWords.h"
#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using app_test::ParsedArgument;
using glim::PointObject;
using glim::PointObjectGenerator;
using glim::UnstructuredVolumeObject;

namespace
{

// A volume that reports its own destruction.
class TrackedVolume : public UnstructuredVolumeObject
{
public:
    // The flag belongs to the test and has to outlive the volume, because the destructor writes
    // through this pointer.
    explicit TrackedVolume( bool* deleted ): m_deleted( deleted ) { *m_deleted = false; }
    ~TrackedVolume() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// A 2 x 2 x 2 grid of tetrahedra over [0, 1]^3.
UnstructuredVolumeObject* Grid( UnstructuredVolumeObject* v )
{
    // Returning the pointer lets the same helper fill a volume on the stack or one made by new
    // inside a make function.
    particle_test::TetraGrid( *v, 2 );
    return v;
}

// What one import was asked for. The value -1 marks what the import was not given: importFile()
// receives just a path. resultHeld tells whether the generator still had an earlier result when
// the import began.
struct ImportCall
{
    std::string path;
    int32_t fileType = -1;
    int step = -1;
    int subvolume = -1;
    bool resultHeld = false;
};

// Imports come from memory: the volume-making function stands in for the files.
template <typename Base>
class InMemory : public Base
{
public:
    // Makes a new volume per import. The generator takes it over and has to delete it, also when
    // the generation fails, which the tests with TrackedVolume check.
    std::function<UnstructuredVolumeObject*()> make = [] { return Grid( new UnstructuredVolumeObject() ); };
    std::vector<ImportCall> calls;

protected:
    UnstructuredVolumeObject* importSubvolume( const std::string& base_path, int32_t file_type, int time_step,
                                               int subvolume ) override
    {
        // The call is noted before the volume is made, so the entry shows the generator's state at
        // the start of the import. The this-> is needed because result() comes from a base that
        // depends on the template parameter.
        calls.push_back( { base_path, file_type, time_step, subvolume, this->result() != nullptr } );
        return make();
    }
    UnstructuredVolumeObject* importFile( const std::string& path ) override
    {
        calls.push_back( { path, -1, -1, -1, this->result() != nullptr } );
        return make();
    }
    // This has no override keyword because the template is used over two bases, and the keyword
    // compiles just where the base declares such a virtual method.
    UnstructuredVolumeObject* importFromFilter( const FilterInformationFile& file, int time_step, int subvolume )
    {
        calls.push_back( { file.path(), file.fileType(), time_step, subvolume, this->result() != nullptr } );
        return make();
    }
};

typedef InMemory<PointObjectGenerator> FileGenerator;

// Adds a switch for a data set that has no filter behind it: with holdsFilter off, the import
// returns null and leaves no entry in calls.
class FilterGenerator : public InMemory<glim::GlimPointObjectGenerator>
{
public:
    bool holdsFilter = true;

protected:
    UnstructuredVolumeObject* importFromFilter( const FilterInformationFile& file, int time_step,
                                                int subvolume ) override
    {
        if ( !holdsFilter ) return nullptr;
        return InMemory<glim::GlimPointObjectGenerator>::importFromFilter( file, time_step, subvolume );
    }
};

// The data set's description: a box other than the grid's own and a wider value range.
FilterInformationFile DataSet( const std::string& path = "data/run.gvi", int32_t type = 1 )
{
    FilterInformationFile f;
    f.setPath( path );
    f.setFileType( type );
    f.setComponentCount( 1 );
    f.setMinCoord( 0, 0, 0 );
    f.setMaxCoord( 1, 2, 3 );
    f.setValueRange( -1.0f, 4.0f );
    return f;
}

struct Output
{
    std::string out;
    std::string err;
};

// Standard output and error of one call.
Output Capture( const std::function<void()>& call )
{
    // GoogleTest allows one capture per stream at a time, so calls of this helper must not be
    // nested.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    // Text still in the stdio buffers has to be written out before the captures end, or it would
    // be missing from the strings.
    std::fflush( stdout );
    std::fflush( stderr );
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// The text of the std::runtime_error that the call throws ("" when none), and its output.
std::string Failure( const std::function<void()>& call, Output* output )
{
    std::string what;
    *output = Capture( [&] {
        // The exception is caught inside the captured call, so Capture() runs to its end, gives
        // both streams back and still returns what was printed before the throw.
        try
        {
            call();
        }
        catch ( const std::runtime_error& e )
        {
            what = e.what();
        }
    } );
    return what;
}

std::vector<float> Coords( const PointObject& p )
{
    return std::vector<float>( p.coords().data(), p.coords().data() + p.coords().size() );
}

// The letter is the value given to -S, and the line is the text expected after "CPU - " in the
// output.
struct MethodCase
{
    char letter;
    const char* line;
    // A sampler of that kind run straight on the volume, with the generator's arguments.
    std::function<PointObject*( const qiv::Camera&, UnstructuredVolumeObject*, TransferFunctionSynthesizer*,
                                const Argument& )>
        direct;
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter
// as its letter instead of as raw bytes.
void PrintTo( const MethodCase& c, std::ostream* os )
{
    *os << c.letter;
}

// One template serves the three samplers because their constructors take the same arguments. The
// level 1 and the step 0.05 must equal those passed to generate() in the test. The caller owns the
// returned object.
template <typename Sampler>
PointObject* Direct( const qiv::Camera& camera, UnstructuredVolumeObject* v, TransferFunctionSynthesizer* s,
                     const Argument& a )
{
    glim::TransferFunction f;
    f.setColorMap( a.transferFunction().colorMap() );
    f.setOpacityMap( a.transferFunction().opacityMap() );
    return new Sampler( &camera, v, 1, 0.05f, f, s, a.cropRegion(), a.particleDensity(), a.isBatch() );
}

class SamplerChoice : public testing::TestWithParam<MethodCase>
{
};

// The letter picks the sampler, and the sampler gets the data set's box and range, the level, the
// step and the Argument's density, crop region, synthesizer and batch flag: a generation gives the
// very particles of a direct run on a volume set up that way.
TEST_P( SamplerChoice, RunsTheSamplerOfTheLetterOnTheDataSetsBox )
{
    const MethodCase& c = GetParam();
    ParsedArgument parsed( { "-S", std::string( 1, c.letter ), "-pd", "2.5", "-B" } );
    Argument& argument = parsed.argument;
    CropRegion crop;
    crop.setType( CropRegion::Box );
    // The box ends at 0.8 while the grid reaches 1, so a crop region lost on the way to the
    // sampler would show as different particles.
    const float box[6] = { 0.0f, 0.0f, 0.0f, 0.8f, 0.8f, 0.8f };
    crop.setParameters( box );
    argument.setCropRegion( crop );
    const qiv::Camera camera = particle_test::Camera512();
    const FilterInformationFile file = DataSet();

    std::vector<float> expected;
    {
        // The reference run has a block of its own, so its generators and synthesizer are gone
        // before the second run creates new ones. The coordinates are copied out, because the
        // point object goes away with the block too.
        particle_test::FreshGenerators fresh;
        std::unique_ptr<TransferFunctionSynthesizer> synthesizer = particle_test::MakeSynthesizer();
        UnstructuredVolumeObject v;
        Grid( &v );
        // The range and box repeat those of DataSet(). The grid's own box is the unit cube, so a
        // generator that kept it would give other particles.
        v.setMinMaxValues( -1.0, 4.0 );
        v.setMinMaxObjectCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 2, 3 ) );
        v.setMinMaxExternalCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 2, 3 ) );
        const CoordinateSynthesis none;
        v.setCoordinateSynthesis( &none );
        std::unique_ptr<PointObject> p( c.direct( camera, &v, synthesizer.get(), argument ) );
        expected = Coords( *p );
    }
    // Guards against a comparison of two empty lists, which would pass without a single particle.
    ASSERT_GT( expected.size(), 0u );

    particle_test::FreshGenerators fresh;
    std::unique_ptr<TransferFunctionSynthesizer> synthesizer = particle_test::MakeSynthesizer();
    argument.setSynthesizer( synthesizer.get() );
    FileGenerator generator;
    // The setter takes a pointer to a non-const object, hence the cast. The file is declared
    // before the generator and therefore outlives it.
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    const Output o = Capture( [&] { generator.generate( argument, camera, 1, 0.05f, 0, 0 ); } );

    ASSERT_NE( generator.result(), nullptr );
    EXPECT_EQ( Coords( *generator.result() ), expected );
    EXPECT_NE( o.out.find( std::string( "\n\nCPU - " ) + c.line + "\n" ), std::string::npos ) << o.out;
}

// The last argument names the instances after their letter, as in Letters/SamplerChoice with the
// ending /m, so a single sampler can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(
    Letters, SamplerChoice,
    testing::Values( MethodCase{ 'm', "Metropolis sampling", Direct<glim::CellByCellMetropolisSampling> },
                     MethodCase{ 'r', "Rejection sampling", Direct<glim::CellByCellRejectionSampling> },
                     MethodCase{ 'u', "Uniform sampling", Direct<glim::CellByCellUniformSampling> } ),
    []( const testing::TestParamInfo<MethodCase>& info ) { return std::string( 1, info.param.letter ); } );

TEST( PointObjectGenerator, PrintsTheVolumeWithTheDataSetsRangeAndBoxes )
{
    ParsedArgument parsed( {} );
    std::unique_ptr<TransferFunctionSynthesizer> synthesizer = particle_test::MakeSynthesizer();
    parsed.argument.setSynthesizer( synthesizer.get() );
    const FilterInformationFile file = DataSet();
    FileGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    const Output o = Capture( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); } );
    // The range -1 to 4 and both boxes come from the data set, while the 27 nodes and 48 cells
    // come from the grid. The order matters as well: the volume is described before the sampling
    // method is named.
    const std::string head = "Object type:  unstructured volume object\n"
                             "Cell type:  tetrahedra\n"
                             "Number of nodes:  27\n"
                             "Number of cells:  48\n"
                             "Min. value:  -1\n"
                             "Max. value:  4\n"
                             "min:0 0 0, max:1 2 3\n"
                             "min:0 0 0, max:1 2 3\n"
                             "\n"
                             "CPU - Uniform sampling\n"
                             "\n"
                             "CPU:generate_particles: ";
    // The comparison stops after the last label, since what follows it is not fixed by this test.
    EXPECT_EQ( o.out.substr( 0, head.size() ), head );
}

TEST( PointObjectGenerator, UnknownLetterIsARuntimeErrorAndNoResult )
{
    ParsedArgument parsed( { "-S", "x" } );
    const FilterInformationFile file = DataSet();
    FileGenerator generator;
    bool deleted = false;
    // The tracked volume shows that the import is released although the generation ends with an
    // exception.
    generator.make = [&] { return Grid( new TrackedVolume( &deleted ) ); };
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    Output o;
    const std::string what = Failure( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); }, &o );
    EXPECT_EQ( what, "Unknown sampling method:x" );
    const std::string tail = "\n\nCPU - Unknown sampling method:x\n";
    // Without this check the subtraction below could wrap around for a short output, and substr()
    // would then throw.
    ASSERT_GE( o.out.size(), tail.size() );
    EXPECT_EQ( o.out.substr( o.out.size() - tail.size() ), tail );
    EXPECT_EQ( generator.result(), nullptr );
    EXPECT_TRUE( deleted );
}

TEST( PointObjectGenerator, CoordinateExpressionThatDoesNotParseFailsBeforeSampling )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet();
    FileGenerator generator;
    bool deleted = false;
    generator.make = [&] { return Grid( new TrackedVolume( &deleted ) ); };
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    // The expression ends after an opening bracket, so it cannot be parsed.
    generator.setCoordinateSynthesis( CoordinateSynthesis( 0, "X*(", "", "" ) );
    Output o;
    const std::string what = Failure( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); }, &o );
    // "Function : " is 11 characters long; the rest of the message is left open.
    EXPECT_EQ( what.substr( 0, 11 ), "Function : " ) << what;
    // The sampling label is missing from the output, which shows that the failure came before the
    // sampler ran.
    EXPECT_EQ( o.out.find( "CPU:generate_particles" ), std::string::npos );
    EXPECT_EQ( generator.result(), nullptr );
    EXPECT_TRUE( deleted );
}

TEST( PointObjectGenerator, SecondGenerationDestroysTheFirstResultBeforeItsImport )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet();
    FileGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    Capture( [&] {
        generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 );
        // The first result is checked between the two calls, because the second one destroys it.
        EXPECT_NE( generator.result(), nullptr );
        generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 1, 0 );
    } );
    ASSERT_EQ( generator.calls.size(), 2u );
    // The old particles are gone when the second import starts, so they are not in memory together
    // with the new volume.
    EXPECT_FALSE( generator.calls[1].resultHeld );
    EXPECT_NE( generator.result(), nullptr );
}

struct BasePathCase
{
    const char* path;
    const char* base;
};

class BasePaths : public testing::TestWithParam<BasePathCase>
{
};

// Only the final extension goes: data-set names with dots keep their whole prefix.
TEST_P( BasePaths, ImportGetsTheSubvolumeFilesPrefix )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet( GetParam().path, 2 );
    FileGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    // Step 12 and subvolume 3 differ, so swapped arguments would be noticed in the recorded call.
    Capture( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 12, 3 ); } );
    ASSERT_EQ( generator.calls.size(), 1u );
    EXPECT_EQ( generator.calls[0].path, GetParam().base );
    EXPECT_EQ( generator.calls[0].fileType, 2 );
    EXPECT_EQ( generator.calls[0].step, 12 );
    EXPECT_EQ( generator.calls[0].subvolume, 3 );
    // The static function is also checked directly, so it has to agree with the path that the
    // import received.
    EXPECT_EQ( PointObjectGenerator::BasePath( GetParam().path ), GetParam().base );
}

// A bare file name gets "./" in front, "run.v2.gvi" loses just ".gvi", and a path without an
// extension stays as it is.
INSTANTIATE_TEST_SUITE_P( Paths, BasePaths,
                          testing::Values( BasePathCase{ "data/run.gvi", "data/run" },
                                           BasePathCase{ "vol.gvi", "./vol" },
                                           BasePathCase{ "/srv/sets/run.v2.gvi", "/srv/sets/run.v2" },
                                           BasePathCase{ "data/plain", "data/plain" } ) );

TEST( PointObjectGenerator, GenerateFromFileImportsTheCurrentSubvolumeFile )
{
    char name[] = "generator_subvolume_XXXXXX";
    // mkstemp() creates a real, empty file and writes the final name into the array, which is why
    // the name is not a constant. The file has to exist although its content is not read here,
    // because generateFromFile() refuses a missing file before it imports.
    const int fd = mkstemp( name );
    ASSERT_GE( fd, 0 );
    close( fd );
    ParsedArgument parsed( {} );
    parsed.argument.setCurrentSubvolumeFile( name );
    const FilterInformationFile file = DataSet( "data/run.gvi", 0 );
    FileGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    const Output o = Capture( [&] { generator.generateFromFile( parsed.argument, particle_test::Camera512(), 1, 0.05f ); } );
    // Removed before the assertions, so that a failing ASSERT does not leave the file behind.
    std::remove( name );
    ASSERT_EQ( generator.calls.size(), 1u );
    EXPECT_EQ( generator.calls[0].path, name );
    EXPECT_NE( generator.result(), nullptr );
    // The boxes of the data set are applied on this path too, not just for imports by step and
    // subvolume.
    EXPECT_NE( o.out.find( "min:0 0 0, max:1 2 3\nmin:0 0 0, max:1 2 3\n" ), std::string::npos );
}

// A missing file fails that generation only: the caller decides whether the run ends.
TEST( PointObjectGenerator, MissingSubvolumeFileIsARuntimeError )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet( "data/run.gvi", 0 );
    FileGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    // A successful generation comes first, so the null result at the end shows that a failed one
    // drops what was held before.
    Capture( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); } );
    ASSERT_NE( generator.result(), nullptr );
    parsed.argument.setCurrentSubvolumeFile( "no/such/dir/v_00000_0000001_0000001.qivml" );
    Output o;
    const std::string what = Failure( [&] { generator.generateFromFile( parsed.argument, particle_test::Camera512(), 1, 0.05f ); }, &o );
    EXPECT_EQ( what, "Error. read failed:no/such/dir/v_00000_0000001_0000001.qivml" );
    EXPECT_EQ( o.out, "Error. read failed:no/such/dir/v_00000_0000001_0000001.qivml\n" );
    // The count is still the one from the first generation: the missing file was noticed before
    // importFile() was called.
    EXPECT_EQ( generator.calls.size(), 1u );
    EXPECT_EQ( generator.result(), nullptr );
}

TEST( PointObjectGenerator, WithoutAnInformationFileNothingIsImported )
{
    ParsedArgument parsed( {} );
    FileGenerator generator;
    // No information file has been set, so the exception has to come before the import; the empty
    // call list confirms it.
    EXPECT_THROW( generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ), std::runtime_error );
    EXPECT_TRUE( generator.calls.empty() );
}

TEST( GlimPointObjectGenerator, FileWithoutAFilterFailsBeforeAnythingIsPrinted )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet();
    FilterGenerator generator;
    // The import now returns null, which the generator has to turn into a std::runtime_error with
    // some text, and without printing the volume or a sampling line.
    generator.holdsFilter = false;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    Output o;
    const std::string what =
        Failure( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); }, &o );
    EXPECT_NE( what, "" );
    EXPECT_EQ( o.out, "" );
    EXPECT_EQ( o.err, "" );
    EXPECT_EQ( generator.result(), nullptr );
}

TEST( GlimPointObjectGenerator, SamplesTheFiltersSubvolumeAndReportsFailures )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet();
    FilterGenerator generator;
    generator.setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    Capture( [&] { generator.generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 4, 2 ); } );
    ASSERT_EQ( generator.calls.size(), 1u );
    // The path is that of the information file with its extension. It shows that the import went
    // through importFromFilter(), as importSubvolume() would have recorded "data/run".
    EXPECT_EQ( generator.calls[0].path, "data/run.gvi" );
    EXPECT_EQ( generator.calls[0].step, 4 );
    EXPECT_EQ( generator.calls[0].subvolume, 2 );
    ASSERT_NE( generator.result(), nullptr );
    EXPECT_GT( generator.result()->numberOfVertices(), 0u );

    // The same generator is used again, so its earlier result has to be gone after this failure.
    ParsedArgument unknown( { "-S", "q" } );
    Output o;
    const std::string what = Failure( [&] { generator.generate( unknown.argument, particle_test::Camera512(), 1, 0.05f, 4, 2 ); }, &o );
    EXPECT_EQ( what, "Unknown sampling method:q" );
    // The whole text counts, including the number in the prefix and the space before the line end,
    // so a change to that message has to be repeated here.
    EXPECT_EQ( o.err, "[GlimPointObjectGenerator::63] runtime_error::Unknown sampling method:q \n" );
    EXPECT_EQ( generator.result(), nullptr );
}

// The owner may destroy any generator through the base; a held result goes with it.
TEST( GlimPointObjectGenerator, DestroyedThroughTheBaseWithItsResult )
{
    ParsedArgument parsed( {} );
    const FilterInformationFile file = DataSet();
    // Deleting the object through the base type is well defined just with a virtual destructor in
    // the base, which this test relies on.
    std::unique_ptr<PointObjectGenerator> generator( new FilterGenerator() );
    generator->setInformationFile( const_cast<FilterInformationFile*>( &file ) );
    Capture( [&] { generator->generate( parsed.argument, particle_test::Camera512(), 1, 0.05f, 0, 0 ); } );
    // The result is deliberately still held here, so the generator's destructor has to deal with
    // it at the end of the test.
    EXPECT_NE( generator->result(), nullptr );
}

} // namespace
