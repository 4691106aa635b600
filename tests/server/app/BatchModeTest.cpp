/*
 * Runs the server program in batch mode as a child process on small generated data sets and checks
 * its exit status, its messages and the files it leaves. A typical test calls prepare() for the
 * input, run() for the program, then compares Names() with the expected list from SetFiles() and
 * checks the particles through ReadSet() and ExpectParticlesOfTheRamp(). The data's value equals x
 * and the colour table is a ramp over it, so a particle's colour can be checked from its position
 * alone. The last tests call BatchMode directly for crop regions and output names.
 */
#include "server/app/BatchMode.h"
#include "server/app/ParameterFileReader.h"

#include "tests/server/app/BatchDataSet.h"
#include "tests/server/app/ChildProcess.h"
#include "tests/server/data/DataTestDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The serial build where there is one: its random sequences are fixed.
std::string Program()
{
    // GLIM_SERVER_PROGRAMS is a list of paths separated by colons. A path ending in the serial
    // name wins wherever it stands; otherwise the first non-empty path is taken, and an empty list
    // gives an empty string.
    std::istringstream list( GLIM_SERVER_PROGRAMS );
    std::string path;
    std::string first;
    while ( std::getline( list, path, ':' ) )
    {
        if ( first.empty() ) first = path;
        if ( path.size() >= 18 && path.compare( path.size() - 18, 18, "glim_server_serial" ) == 0 ) return path;
    }
    return first;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up in the callers
// as wrong content or a wrong count.
std::string ReadAll( const std::filesystem::path& p )
{
    std::ifstream in( p, std::ios::binary );
    return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
}

// The colour ramp: entry i is (i, 255 - i, 7) over q1 in [0, 6]; the opacity, fade, is 0.5 everywhere.
// Colour and opacity functions have names of their own: a later definition of a name replaces an
// earlier one.
std::string TransferFunctionKeys( const std::string& opacity = "0.5" )
{
    // 256 triplets joined by commas, with no comma before the first: "0,255,7,1,254,7," and so on
    // up to "255,0,7".
    std::string table;
    for ( int i = 0; i < 256; ++i )
        table += ( i ? "," : "" ) + std::to_string( i ) + "," + std::to_string( 255 - i ) + ",7";
    return "TF_RESOLUTION=256\nTF_SYNTH_C=ramp\nTF_SYNTH_O=fade\n"
           "TF_NAME1_C=ramp\nTF_NAME1_MIN_C=0\nTF_NAME1_MAX_C=6\nTF_NAME1_VAR_C=q1\nTF_NAME1_TABLE_C=" +
           table +
           "\n"
           "TF_NAME1_O=fade\nTF_NAME1_MIN_O=0\nTF_NAME1_MAX_O=6\nTF_NAME1_VAR_O=q1\nTF_NAME1_TABLE_O=" +
           opacity + "\n";
}

// One point-object file set read back through its header.
struct ParticleSet
{
    // False when the header file is missing; the other members then keep their empty defaults.
    bool exists = false;
    std::string header;
    // Taken from the header, not from the array sizes, so that the two can be compared.
    uint64_t n = 0;
    // Three entries per particle, as in colors and normals: particle i starts at 3 * i.
    std::vector<float> coords;
    std::vector<unsigned char> colors;
    std::vector<float> normals;
    // The number after the first DataValue tag of the header; stays 0 if there is none.
    float size = 0;
};

// Reads the file as raw values in the machine's own byte order. Bytes at the end that do not fill
// a whole T are dropped, and a missing file gives an empty vector.
template <typename T>
std::vector<T> ReadArray( const std::filesystem::path& p )
{
    const std::string bytes = ReadAll( p );
    std::vector<T> v( bytes.size() / sizeof( T ) );
    if ( !v.empty() ) std::memcpy( v.data(), bytes.data(), v.size() * sizeof( T ) );
    return v;
}

// prefix is the path of a set without its suffixes. The checks in here are EXPECT and not ASSERT
// because ASSERT needs a function returning void; a wrong header is reported and the reading goes
// on.
ParticleSet ReadSet( const std::filesystem::path& prefix )
{
    ParticleSet set;
    const std::filesystem::path header = prefix.string() + ".qivml";
    if ( !std::filesystem::exists( header ) ) return set;
    set.exists = true;
    set.header = ReadAll( header );
    // The searched text is 11 characters long, so the number starts at + 11 and strtoull stops at
    // the closing quote.
    const std::string::size_type at = set.header.find( "nvertices=\"" );
    if ( at != std::string::npos ) set.n = std::strtoull( set.header.c_str() + at + 11, nullptr, 10 );
    const std::string base = prefix.filename().string();
    // The header names its arrays relative to its own directory.
    EXPECT_NE( set.header.find( "file=\"" + base + "_coords.dat\"" ), std::string::npos );
    EXPECT_NE( set.header.find( "file=\"" + base + "_colors.dat\"" ), std::string::npos );
    EXPECT_NE( set.header.find( "file=\"" + base + "_normals.dat\"" ), std::string::npos );
    // The tag and its line break are 12 characters, which puts the number at the start of the next
    // line.
    const std::string::size_type value = set.header.find( "<DataValue>\n" );
    if ( value != std::string::npos ) set.size = std::strtof( set.header.c_str() + value + 12, nullptr );
    set.coords = ReadArray<float>( prefix.string() + "_coords.dat" );
    set.colors = ReadArray<unsigned char>( prefix.string() + "_colors.dat" );
    set.normals = ReadArray<float>( prefix.string() + "_normals.dat" );
    return set;
}

// Every particle inside the box, coloured by the ramp at its x (q1 = x), sized to the level.
void ExpectParticlesOfTheRamp( const ParticleSet& set, float xmin, float xmax )
{
    // These checks come first because the loop indexes the arrays by set.n. A failed ASSERT leaves
    // this helper but not the calling test. A set of 0 particles passes, so tests that need
    // particles check n themselves.
    ASSERT_TRUE( set.exists );
    ASSERT_EQ( set.coords.size(), 3 * set.n );
    ASSERT_EQ( set.colors.size(), 3 * set.n );
    ASSERT_EQ( set.normals.size(), 3 * set.n );
    uint64_t wrong_place = 0;
    uint64_t wrong_colour = 0;
    std::string first_wrong;
    for ( uint64_t i = 0; i < set.n; ++i )
    {
        const float* p = &set.coords[3 * i];
        // Written as a negated "inside" so that a NaN coordinate, for which each comparison is
        // false, counts as misplaced.
        if ( !( p[0] >= xmin && p[0] <= xmax && p[1] >= 0 && p[1] <= 1 && p[2] >= 0 && p[2] <= 1 ) ) ++wrong_place;
        const unsigned char* c = &set.colors[3 * i];
        // The ramp spans [0, 6], so x = 1.5 should give red 63.75. Red may be off by 3, while red
        // and green together must stay within 1 of 255, as they do in each table entry.
        const double red = 255.0 * p[0] / 6.0;
        if ( std::fabs( c[0] - red ) > 3 || std::abs( int( c[0] ) + int( c[1] ) - 255 ) > 1 || c[2] != 7 )
        {
            // The counter is raised here in either case; the text is kept for the first wrong
            // particle alone, so a bad run does not flood the log.
            if ( wrong_colour++ == 0 )
                first_wrong = "x " + std::to_string( p[0] ) + " gave " + std::to_string( c[0] ) + "," +
                              std::to_string( c[1] ) + "," + std::to_string( c[2] );
        }
    }
    EXPECT_EQ( wrong_place, 0u ) << "of " << set.n;
    EXPECT_EQ( wrong_colour, 0u ) << "of " << set.n << "; first: " << first_wrong;
}

std::vector<std::string> Names( const std::filesystem::path& dir )
{
    // A missing directory counts as an empty one. Directories inside it are listed by name but not
    // entered, and the list is sorted because directory iteration has no fixed order.
    std::vector<std::string> names;
    if ( !std::filesystem::exists( dir ) ) return names;
    for ( const auto& e : std::filesystem::directory_iterator( dir ) ) names.push_back( e.path().filename().string() );
    std::sort( names.begin(), names.end() );
    return names;
}

// The four files of each named set.
std::vector<std::string> SetFiles( const std::vector<std::string>& prefixes )
{
    // Sorted to compare with Names(); a test that adds another file to the result has to sort it
    // again.
    std::vector<std::string> names;
    for ( const std::string& p : prefixes )
        for ( const char* suffix : { ".qivml", "_colors.dat", "_coords.dat", "_normals.dat" } ) names.push_back( p + suffix );
    std::sort( names.begin(), names.end() );
    return names;
}

// Counts from the "  N perticles generated" lines, in order.
std::vector<uint64_t> GeneratedCounts( const std::string& out )
{
    std::vector<uint64_t> counts;
    std::istringstream lines( out );
    std::string line;
    while ( std::getline( lines, line ) )
    {
        // The text has to match the program's line letter for letter, otherwise the line is
        // skipped and the test sees too few counts. strtoull skips the leading blanks and stops
        // after the number.
        const std::string::size_type at = line.find( " perticles generated" );
        if ( at != std::string::npos ) counts.push_back( std::strtoull( line.c_str(), nullptr, 10 ) );
    }
    return counts;
}

// Each test works in its own m_dir: the inputs lie in "data" and "p.param", the results go to
// "out".
class BatchModeTest : public DataTestDirectory
{
protected:
    app_test::ChildResult run( const std::vector<std::string>& arguments ) const
    {
        // The child works in m_dir, which is why the tests pass relative paths. The exit status is
        // left to the caller, since some tests expect a failure.
        const app_test::ChildResult r =
            app_test::RunProgram( Program(), arguments, std::chrono::milliseconds( 60000 ), m_dir.string() );
        EXPECT_FALSE( r.timedOut );
        // In the sanitized build the program is sanitized too; an error run exits 1 either way.
        EXPECT_EQ( r.err.find( "Sanitizer" ), std::string::npos ) << r.err;
        EXPECT_EQ( r.err.find( "runtime error:" ), std::string::npos ) << r.err;
        return r;
    }

    // A data set "data/set.gvi" and a parameter file "p.param" of the ramp and the extra lines.
    void prepare( const app_test::BatchDataSet& set, const std::string& extra = "" )
    {
        // Also creates "out", which the program does not do itself: a missing output directory is
        // an error, as ErrorsExitOneWithTheirMessage shows. The extra lines come last in the
        // parameter file.
        set.write( m_dir / "data", "set" );
        write( "p.param", "PARTICLE_LIMIT=20000\n" + TransferFunctionKeys() + extra );
        std::filesystem::create_directories( m_dir / "out" );
    }
};

} // end of namespace

// One set per step holds the particles of every subvolume; the box file names the data set's box.
TEST_F( BatchModeTest, JoinWritesOneSetPerStepFromEverySubvolume )
{
    prepare( app_test::BatchDataSet() );
    const app_test::ChildResult r = run( { "-B", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    EXPECT_NE( r.out.find( " start step = 0 end step = 1 time step = 2 subvolume division = 3\n" ), std::string::npos )
        << r.out;
    EXPECT_NE( r.out.find( "subpixel level = " ), std::string::npos );
    EXPECT_NE( r.out.find( "sampling_step = 0.3\n" ), std::string::npos ) << r.out;

    // Joined sets are numbered 1 of 1, however many subvolumes went into them.
    std::vector<std::string> want = SetFiles( { "run_00000_0000001_0000001", "run_00001_0000001_0000001" } );
    want.push_back( "run_gvi_coords_minmax.txt" );
    std::sort( want.begin(), want.end() );
    EXPECT_EQ( Names( m_dir / "out" ), want );
    // The box of the whole data set: three unit cubes side by side along x.
    EXPECT_EQ( get( "out/run_gvi_coords_minmax.txt" ), "0.000000 0.000000 0.000000 3.000000 1.000000 1.000000\n" );

    const std::vector<uint64_t> counts = GeneratedCounts( r.out );
    // One count line per step in join mode, so counts[step] belongs to the set of that step.
    // ASSERT, because the loop below indexes the vector.
    ASSERT_EQ( counts.size(), 2u ) << r.out;
    for ( int step = 0; step < 2; ++step )
    {
        SCOPED_TRACE( step );
        const ParticleSet set = ReadSet( m_dir / "out" / ( "run_0000" + std::to_string( step ) + "_0000001_0000001" ) );
        EXPECT_EQ( set.n, counts[step] );
        // About the particle limit, from all three subvolumes.
        EXPECT_GT( set.n, 2000u );
        ExpectParticlesOfTheRamp( set, 0, 3 );
        for ( int s = 0; s < 3; ++s )
        {
            bool found = false;
            // The bounds are strict so that a particle on a face shared by two subvolumes proves
            // neither of them.
            for ( uint64_t i = 0; i < set.n && !found; ++i ) found = set.coords[3 * i] > s && set.coords[3 * i] < s + 1;
            EXPECT_TRUE( found ) << "no particle in subvolume " << s;
        }
        // The label is 17 characters long. The first level printed is compared with the particle
        // size in the sets of both steps.
        const std::string level = r.out.substr( r.out.find( "subpixel level = " ) + 17 );
        EXPECT_EQ( set.size, std::strtof( level.c_str(), nullptr ) );
    }
}

// -Bd: one set per subvolume and step, numbered from 1 of the subvolume count, each inside its box.
TEST_F( BatchModeTest, DivideWritesEverySubvolumeOnItsOwn )
{
    prepare( app_test::BatchDataSet() );
    const app_test::ChildResult r = run( { "-B", "-Bd", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    std::vector<std::string> prefixes;
    // Steps outside and subvolumes inside, the order in which the program prints its counts;
    // counts[i] and prefixes[i] are paired on that below.
    for ( int step = 0; step < 2; ++step )
        for ( int s = 1; s <= 3; ++s )
            prefixes.push_back( "run_0000" + std::to_string( step ) + "_000000" + std::to_string( s ) + "_0000003" );
    std::vector<std::string> want = SetFiles( prefixes );
    want.push_back( "run_gvi_coords_minmax.txt" );
    std::sort( want.begin(), want.end() );
    EXPECT_EQ( Names( m_dir / "out" ), want );

    const std::vector<uint64_t> counts = GeneratedCounts( r.out );
    ASSERT_EQ( counts.size(), 6u ) << r.out;
    for ( size_t i = 0; i < prefixes.size(); ++i )
    {
        SCOPED_TRACE( prefixes[i] );
        const ParticleSet set = ReadSet( m_dir / "out" / prefixes[i] );
        EXPECT_EQ( set.n, counts[i] );
        EXPECT_GT( set.n, 0u );
        // With three subvolumes per step, i = 4 is step 1, subvolume 2, whose particles lie at x
        // in [1, 2].
        const float s = float( i % 3 );
        ExpectParticlesOfTheRamp( set, s, s + 1 );
    }
}

// A list of two information files: jobs are numbered over the whole data set, each subvolume is
// read from its own file's split files through that file's slot.
TEST_F( BatchModeTest, ListOfInformationFilesNumbersSubvolumesOverTheDataSet )
{
    // The first file covers x in [0, 2] with two subvolumes and the second x in [2, 3] with one.
    // Number 3 of the data set is therefore number 1 of its own file.
    app_test::BatchDataSet first;
    first.subvolumes = 2;
    first.endStep = 0;
    app_test::BatchDataSet second = first;
    second.subvolumes = 1;
    second.origin = 2;
    first.write( m_dir / "data", "a" );
    second.write( m_dir / "data", "b" );
    // The entries are relative to the working directory of the run, not to the directory of the
    // list.
    write( "data/all.gvl", "#GLIM GVI FILES\ndata/a.gvi\ndata/b.gvi\n" );
    write( "p.param", "PARTICLE_LIMIT=20000\n" + TransferFunctionKeys() );
    std::filesystem::create_directories( m_dir / "out" );
    const app_test::ChildResult r = run( { "-B", "-Bd", "-vin", "data/all.gvl", "-pa", "p.param", "-pout", "out/run" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    EXPECT_NE( r.out.find( " time step = 1 subvolume division = 3\n" ), std::string::npos ) << r.out;
    const std::vector<std::string> prefixes = { "run_00000_0000001_0000003", "run_00000_0000002_0000003",
                                                "run_00000_0000003_0000003" };
    std::vector<std::string> want = SetFiles( prefixes );
    want.push_back( "run_gvi_coords_minmax.txt" );
    std::sort( want.begin(), want.end() );
    EXPECT_EQ( Names( m_dir / "out" ), want );
    for ( size_t i = 0; i < prefixes.size(); ++i )
    {
        SCOPED_TRACE( prefixes[i] );
        const ParticleSet set = ReadSet( m_dir / "out" / prefixes[i] );
        EXPECT_GT( set.n, 0u );
        // Had subvolume 3 been read from the first file's split files, its particles would lie
        // outside [2, 3].
        ExpectParticlesOfTheRamp( set, float( i ), float( i + 1 ) );
    }
}

// Without -pout the sets go into the working directory, named from the step part on, and no box
// file is written.
TEST_F( BatchModeTest, DefaultOutputIsTheWorkingDirectory )
{
    app_test::BatchDataSet data;
    data.subvolumes = 1;
    data.endStep = 0;
    prepare( data );
    const app_test::ChildResult r = run( { "-B", "-vin", "data/set.gvi", "-pa", "p.param" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    std::vector<std::string> want = SetFiles( { "_00000_0000001_0000001" } );
    // The whole working directory is compared, so the inputs and the unused "out" belong in the
    // list; a box file would show up as an extra name.
    for ( const char* other : { "data", "out", "p.param" } ) want.push_back( other );
    std::sort( want.begin(), want.end() );
    EXPECT_EQ( Names( m_dir ), want );
    ExpectParticlesOfTheRamp( ReadSet( m_dir / "_00000_0000001_0000001" ), 0, 1 );
}

// -Bs and -Be narrow the steps; the parameter file alone can name the data set, and its coordinate
// expressions move the particles.
TEST_F( BatchModeTest, StepRangeAndParameterFileDataSet )
{
    // Six steps on disk, 0 to 5, of which the run is asked for 2 and 3. There is no -vin, so
    // GVI_PATH_SERVER is what leads to the data.
    app_test::BatchDataSet data;
    data.subvolumes = 2;
    data.endStep = 5;
    prepare( data, "GVI_PATH_SERVER=data/set.gvi\nCOORD1_SYNTH=x + 10\n" );
    const app_test::ChildResult r = run( { "-B", "-Bs", "2", "-Be", "3", "-pa", "p.param", "-pout", "out/run" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    // A parameter-file load prints the step count and the subvolumes only.
    EXPECT_NE( r.out.find( " time step = 2 subvolume division = 2\n" ), std::string::npos ) << r.out;
    EXPECT_EQ( r.out.find( " start step = " ), std::string::npos ) << r.out;
    // The files carry the step numbers of the data set and do not restart at 0.
    std::vector<std::string> want = SetFiles( { "run_00002_0000001_0000001", "run_00003_0000001_0000001" } );
    want.push_back( "run_gvi_coords_minmax.txt" );
    std::sort( want.begin(), want.end() );
    EXPECT_EQ( Names( m_dir / "out" ), want );
    const ParticleSet set = ReadSet( m_dir / "out" / "run_00002_0000001_0000001" );
    ASSERT_GT( set.n, 0u );
    // x in [0, 2] moves to [10, 12]. The ramp check does not fit here, as it derives the colour
    // from the written x: 11 would ask for red 467.5, more than a byte holds.
    for ( uint64_t i = 0; i < set.n; ++i )
    {
        ASSERT_GE( set.coords[3 * i], 10.0f );
        ASSERT_LE( set.coords[3 * i], 12.0f );
    }
}

// One crop setting and the output expected from it, on three subvolumes and a single step.
struct CropCase
{
    const char* name;
    std::string keys;
    bool join;
    // Written sets (join: one per step; divided: the subvolumes met, numbered from 1).
    std::vector<std::string> sets;
    // The upper x of the region kept: 3 stands for the whole data set, and 0 marks a case whose
    // sets must be empty.
    float xmax;
};

// The crop keys select the subvolumes that meet the crop box, and the particles of the cells whose
// first node is inside it (so up to one cell, 1/3, beyond it).
TEST_F( BatchModeTest, CropKeysSelectSubvolumesAndParticles )
{
    // A box up to 1.5 meets subvolumes 1 and 2 but not 3. The divided names still end in 3, the
    // count of the whole data set. If nothing is met, join mode still writes its one set with 0
    // vertices, while divided mode writes none.
    const std::vector<CropCase> cases = {
        { "box over the first half, joined", "CROP_TYPE=1\nCROP_CXMAX=1.5\n", true, { "run_00000_0000001_0000001" }, 1.5f },
        { "box over the first half, divided", "CROP_TYPE=1\nCROP_CXMAX=1.5\n", false,
          { "run_00000_0000001_0000003", "run_00000_0000002_0000003" }, 1.5f },
        { "box beside the data, joined", "CROP_TYPE=1\nCROP_CXMIN=10\nCROP_CXMAX=11\n", true,
          { "run_00000_0000001_0000001" }, 0 },
        { "box beside the data, divided", "CROP_TYPE=1\nCROP_CXMIN=10\nCROP_CXMAX=11\n", false, {}, 0 },
        { "type without a shape", "CROP_TYPE=9\nCROP_CXMAX=1.5\n", true, { "run_00000_0000001_0000001" }, 3 },
    };
    for ( const CropCase& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The directory is compared as a whole, so files of the case before must go; prepare()
        // creates it anew.
        std::filesystem::remove_all( m_dir / "out" );
        app_test::BatchDataSet data;
        data.endStep = 0;
        prepare( data, c.keys );
        std::vector<std::string> arguments = { "-B", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" };
        if ( !c.join ) arguments.push_back( "-Bd" );
        const app_test::ChildResult r = run( arguments );
        ASSERT_EQ( r.status, 0 ) << r.err;
        std::vector<std::string> want = SetFiles( c.sets );
        want.push_back( "run_gvi_coords_minmax.txt" );
        std::sort( want.begin(), want.end() );
        EXPECT_EQ( Names( m_dir / "out" ), want );
        for ( const std::string& name : c.sets )
        {
            const ParticleSet set = ReadSet( m_dir / "out" / name );
            // An empty set has no particles to place, so its header is checked and the ramp check
            // skipped.
            if ( c.xmax == 0 )
            {
                EXPECT_EQ( set.n, 0u );
                EXPECT_NE( set.header.find( "nvertices=\"0\"" ), std::string::npos );
                continue;
            }
            EXPECT_GT( set.n, 0u );
            // One cell of slack. A cell whose first node is at x = 4/3 is inside the limit 1.5 but
            // reaches 5/3; the check allows up to 1.5 + 1/3.
            ExpectParticlesOfTheRamp( set, 0, c.xmax + 1.0f / 3.0f );
        }
    }
}

// A transfer function of opacity 0 gives no particle: every step still gets its set, with 0 vertices.
TEST_F( BatchModeTest, StepsWithoutParticlesStillGetTheirSets )
{
    // The files are written without prepare(), because its parameter file has the opacity fixed at
    // 0.5.
    app_test::BatchDataSet().write( m_dir / "data", "set" );
    write( "p.param", TransferFunctionKeys( "0" ) );
    std::filesystem::create_directories( m_dir / "out" );
    const app_test::ChildResult r = run( { "-B", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    // A count line is printed for each of the two steps even when nothing was generated.
    EXPECT_EQ( GeneratedCounts( r.out ), ( std::vector<uint64_t>{ 0, 0 } ) );
    for ( const char* name : { "run_00000_0000001_0000001", "run_00001_0000001_0000001" } )
    {
        const ParticleSet set = ReadSet( m_dir / "out" / name );
        ASSERT_TRUE( set.exists ) << name;
        EXPECT_NE( set.header.find( "<Vertex nvertices=\"0\">" ), std::string::npos );
        EXPECT_TRUE( set.coords.empty() && set.colors.empty() && set.normals.empty() );
    }
}

// One command line that must fail, and the message it must leave.
struct FailingRun
{
    const char* name;
    std::vector<std::string> arguments;
    // The parameter file's lines, when the run has one.
    std::string parameters;
    // On standard error, in full or (partial) as a part.
    std::string message;
    // Set where other text may surround the message. Without it the whole of standard error has to
    // equal the message, so one additional line fails the case.
    bool partial;
};

// Every error ends the run with status 1 and its message; nothing is written.
TEST_F( BatchModeTest, ErrorsExitOneWithTheirMessage )
{
    // The data set itself is good, so a case that uses it fails for the reason it names and not
    // for its input.
    app_test::BatchDataSet data;
    data.subvolumes = 1;
    data.endStep = 0;
    data.write( m_dir / "data", "set" );
    write( "data/none.gvl", "#GLIM GVI FILES\nmissing.gvi\n" );
    std::filesystem::create_directories( m_dir / "out" );
    const std::vector<FailingRun> runs = {
        { "output directory missing", { "-B", "-vin", "data/set.gvi", "-pout", "missing/dir/run" }, "",
          "missing/dir : The directory does not exist\n", false },
        { "output directory is a file", { "-B", "-vin", "data/set.gvi", "-pout", "data/set.gvi/run" }, "",
          "data/set.gvi : The directory does not exist\n", false },
        { "prefix without a file part", { "-B", "-vin", "data/set.gvi", "-pout", "out/" }, "",
          "Error \"-pout\" : Prefix does not exist\n", false },
        { "explicit ./", { "-B", "-vin", "data/set.gvi", "-pout", "./" }, "", "Error \"-pout\" : Prefix does not exist\n",
          false },
        { "no data set at all", { "-B", "-pout", "out/run" }, "", "Error: parameter file ()  doesn't exist\n", false },
        { "data set missing", { "-B", "-vin", "data/other.gvi", "-pout", "out/run" }, "",
          "Error: parameter file (data/other)  doesn't exist\n", false },
        { "parameter file names no data set", { "-B", "-pa", "p.param", "-pout", "out/run" }, "PARTICLE_LIMIT=5\n",
          "Error: not found Parameter Filename in pa.\n", false },
        { "parameter file's data set missing", { "-B", "-pa", "p.param", "-pout", "out/run" },
          "GVI_PATH_SERVER=data/other\n", "Error: parameter file (data/other)  doesn't exist\n", false },
        { "parameter file's list holds no file", { "-B", "-pa", "p.param", "-pout", "out/run" },
          "GVI_PATH_SERVER=data/none.gvl\n", "Error: gvifile doesn't exist\n", true },
        // The filter parameter file wins over the information file; one that converts nothing loads
        // no information file.
        { "filter file wins", { "-B", "-pa", "p.param", "-pout", "out/run" },
          "GVI_PATH_SERVER=data/set.gvi\nFILTER_PARAMETER_FILENAME=p.param\n", "Error: gvifile doesn't exist\n", true },
        { "parameter file unreadable, nothing loaded", { "-B", "-pa", "missing.param", "-pout", "out/run" }, "",
          "Error: parameter file ()  doesn't exist\n", true },
    };
    for ( const FailingRun& f : runs )
    {
        SCOPED_TRACE( f.name );
        // Each case starts without the parameter file of the one before. Where parameters is
        // empty, no "p.param" exists during the run.
        std::filesystem::remove( m_dir / "p.param" );
        if ( !f.parameters.empty() ) write( "p.param", f.parameters );
        const app_test::ChildResult r = run( f.arguments );
        EXPECT_EQ( r.status, 1 );
        if ( f.partial )
            EXPECT_NE( r.err.find( f.message ), std::string::npos ) << r.err;
        else
            EXPECT_EQ( r.err, f.message );
        EXPECT_EQ( GeneratedCounts( r.out ).size(), 0u );
        // "out" is not cleared between the cases: a file left by one run would fail that case and
        // the ones after it.
        EXPECT_TRUE( Names( m_dir / "out" ).empty() );
    }
}

// A parameter file that cannot be opened is reported; the command line's data set still runs.
TEST_F( BatchModeTest, UnreadableParameterFileLeavesTheCommandLineRun )
{
    app_test::BatchDataSet data;
    data.subvolumes = 1;
    data.endStep = 0;
    prepare( data );
    // Without its parameter file the run also has no transfer function keys from the test, so the
    // set is checked for being there and not for its colours.
    const app_test::ChildResult r = run( { "-B", "-vin", "data/set.gvi", "-pa", "missing.param", "-pout", "out/run" } );
    EXPECT_EQ( r.status, 0 ) << r.err;
    EXPECT_NE( r.err.find( "Cannot open missing.param\n" ), std::string::npos ) << r.err;
    EXPECT_TRUE( ReadSet( m_dir / "out" / "run_00000_0000001_0000001" ).exists );
}

// A subvolume file missing ends the run at once with status 1.
TEST_F( BatchModeTest, MissingSubvolumeFileEndsTheRun )
{
    app_test::BatchDataSet data;
    data.subvolumes = 2;
    prepare( data );
    // Removes the second of two subvolumes in step 0. The first one can still be read, which is
    // what makes the two modes differ in what they leave behind.
    std::filesystem::remove( m_dir / "data" / app_test::BatchDataSet::SplitName( "set", 0, 1, 2 ) );
    for ( const bool join : { true, false } )
    {
        SCOPED_TRACE( join );
        std::filesystem::remove_all( m_dir / "out" );
        std::filesystem::create_directories( m_dir / "out" );
        std::vector<std::string> arguments = { "-B", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" };
        if ( !join ) arguments.push_back( "-Bd" );
        const app_test::ChildResult r = run( arguments );
        EXPECT_EQ( r.status, 1 );
        // This message is expected on standard output, unlike the others in these tests, which are
        // looked for on standard error.
        EXPECT_NE( r.out.find( "Error. read failed:data/" + app_test::BatchDataSet::SplitName( "set", 0, 1, 2 ) + "\n" ),
                   std::string::npos )
            << r.out;
        // Nothing of the failed step in join mode; in -Bd only the subvolume before it.
        std::vector<std::string> want = SetFiles( join ? std::vector<std::string>{}
                                                       : std::vector<std::string>{ "run_00000_0000001_0000002" } );
        // The box file is there although the run failed, so its presence says nothing about the
        // sets.
        want.push_back( "run_gvi_coords_minmax.txt" );
        std::sort( want.begin(), want.end() );
        EXPECT_EQ( Names( m_dir / "out" ), want );
    }
}

// A subvolume that cannot be imported costs its particles; the others are written, and the run
// ends with status 1 so that the loss is not taken for success.
TEST_F( BatchModeTest, FailedSubvolumeCostsItsParticlesAndFailsTheRun )
{
    app_test::BatchDataSet data;
    data.subvolumes = 2;
    data.endStep = 0;
    prepare( data );
    // Replaces the file of subvolume 2 with a document that breaks off. It can still be opened, so
    // the run takes another path than with a missing file: it goes on and reports the loss at the
    // end.
    write( "data/" + app_test::BatchDataSet::SplitName( "set", 0, 1, 2 ), "<QIVML><Object>" );
    const app_test::ChildResult r = run( { "-B", "-Bd", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" } );
    EXPECT_EQ( r.status, 1 );
    EXPECT_NE( r.err.find( "Error: 1 subvolume generation(s) failed; their particles are missing.\n" ), std::string::npos )
        << r.err;
    EXPECT_TRUE( ReadSet( m_dir / "out" / "run_00000_0000001_0000002" ).exists );
    // The failed subvolume gets no set at all, which differs from a subvolume without particles.
    EXPECT_FALSE( ReadSet( m_dir / "out" / "run_00000_0000002_0000002" ).exists );
}

// An output file that cannot be written ends the run with status 1 and leaves no part of its set.
TEST_F( BatchModeTest, UnwritableOutputEndsTheRun )
{
    app_test::BatchDataSet data;
    data.subvolumes = 1;
    prepare( data );
    // /dev/full can be opened, but writing to it fails as on a full disk. prepare() has to come
    // first, as it creates the directory that holds the link.
    ASSERT_EQ( ::symlink( "/dev/full", path( "out/run_00000_0000001_0000001_normals.dat" ).c_str() ), 0 );
    const app_test::ChildResult r = run( { "-B", "-vin", "data/set.gvi", "-pa", "p.param", "-pout", "out/run" } );
    EXPECT_EQ( r.status, 1 );
    EXPECT_NE( r.err.find( "Error: cannot write out/run_00000_0000001_0000001_normals.dat: " ), std::string::npos )
        << r.err;
    // Step 1 is not attempted after the failure.
    EXPECT_EQ( Names( m_dir / "out" ), std::vector<std::string>{ "run_gvi_coords_minmax.txt" } );
}

// The committed sample data set runs with its own parameter file.
TEST_F( BatchModeTest, SampleDataSetRuns )
{
    const std::filesystem::path top = std::filesystem::path( GLIM_TEST_DATA_DIR ).parent_path().parent_path();
    // The parameter file is named relative to the working directory, so the repository's "data" is
    // linked into the test directory. The output goes to a real "out" beside it and not into the
    // repository.
    std::filesystem::create_symlink( top / "data", m_dir / "data" );
    std::filesystem::create_directories( m_dir / "out" );
    const app_test::ChildResult r = run( { "-B", "-pa", "data/sample/sample.param", "-pout", "out/sample" } );
    ASSERT_EQ( r.status, 0 ) << r.err;
    const std::vector<uint64_t> counts = GeneratedCounts( r.out );
    // Three steps are expected; the loop indexes the counts, so a wrong number stops the test
    // here.
    ASSERT_EQ( counts.size(), 3u ) << r.out;
    for ( int step = 0; step < 3; ++step )
    {
        const ParticleSet set = ReadSet( m_dir / "out" / ( "sample_0000" + std::to_string( step ) + "_0000001_0000001" ) );
        EXPECT_EQ( set.n, counts[step] );
        EXPECT_GT( set.n, 10000u );
    }
}

// The lines of a parameter file with the region type and the six parameters that must come out of
// them.
struct CropRegionCase
{
    const char* name;
    std::string keys;
    int type;
    std::vector<float> parameters;
};

// Defaults from the box (0,0,0)-(2,2,2); each key that is set replaces its parameter.
TEST( BatchModeCropRegion, KeysAndDefaultsByType )
{
    // The defaults follow from this box. The sphere has its centre (1, 1, 1) and the distance to a
    // corner, sqrt(3), as radius. A pillar starts at the centre of the low face of its axis, with
    // radius sqrt(2), half the diagonal of that 2 x 2 face, and height 2. Parameters a shape does
    // not use are 0.
    const float min[3] = { 0, 0, 0 };
    const float max[3] = { 2, 2, 2 };
    const float r2 = std::sqrt( 2.0f );
    const std::vector<CropRegionCase> cases = {
        { "box defaults", "CROP_TYPE=1\n", 1, { 0, 0, 0, 2, 2, 2 } },
        { "box keys", "CROP_TYPE=1\nCROP_CYMIN=0.5\nCROP_CZMAX=1.5\n", 1, { 0, 0.5f, 0, 2, 2, 1.5f } },
        { "sphere defaults", "CROP_TYPE=2\n", 2, { 1, 1, 1, std::sqrt( 3.0f ), 0, 0 } },
        { "sphere keys", "CROP_TYPE=2\nCROP_SCENTERY=0.25\nCROP_SRADIUS=0.5\n", 2, { 1, 0.25f, 1, 0.5f, 0, 0 } },
        { "pillar z", "CROP_TYPE=3\n", 3, { 1, 1, 0, r2, 2, 0 } },
        { "pillar z keys", "CROP_TYPE=3\nCROP_PCENTERZ=0.5\nCROP_PHEIGHT=1\n", 3, { 1, 1, 0.5f, r2, 1, 0 } },
        { "pillar x", "CROP_TYPE=4\n", 4, { 0, 1, 1, r2, 2, 0 } },
        { "pillar y", "CROP_TYPE=5\nCROP_PRADIUS=0.75\n", 5, { 1, 0, 1, 0.75f, 2, 0 } },
    };
    for ( const CropRegionCase& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The file goes into the current directory, so the process id keeps test processes running
        // side by side from sharing it.
        const std::string path = "crop." + std::to_string( ::getpid() ) + ".param";
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before the reader opens it.
        std::ofstream( path ) << c.keys;
        ParameterFileReader reader;
        ASSERT_TRUE( reader.read( path ) );
        // Gone before the region is read: ReadCropRegion() works from what the reader holds, not
        // from the file.
        std::filesystem::remove( path );
        CropRegion region;
        ASSERT_TRUE( BatchMode::ReadCropRegion( reader, min, max, region ) );
        EXPECT_EQ( region.type(), c.type );
        for ( int i = 0; i < 6; ++i ) EXPECT_EQ( region.parameter( i ), c.parameters[i] ) << i;
    }
    // Type 0, a type above 5 and crop keys without a type give no region: the call returns false
    // and the region stays at type 0.
    for ( const char* keys : { "CROP_TYPE=0\nCROP_CXMIN=1\n", "CROP_TYPE=6\n", "CROP_CXMIN=1\n" } )
    {
        const std::string path = "crop." + std::to_string( ::getpid() ) + ".param";
        std::ofstream( path ) << keys;
        ParameterFileReader reader;
        ASSERT_TRUE( reader.read( path ) );
        std::filesystem::remove( path );
        CropRegion region;
        EXPECT_FALSE( BatchMode::ReadCropRegion( reader, min, max, region ) ) << keys;
        EXPECT_EQ( region.type(), 0 );
    }
}

TEST( BatchModeNames, OutputPrefixAndNames )
{
    std::string prefix;
    // "./" passes with false and stays as it is; given on the command line it is an error, as the
    // "explicit ./" case shows.
    EXPECT_TRUE( BatchMode::OutputPrefix( "./", false, prefix ) );
    EXPECT_EQ( prefix, "./" );
    EXPECT_TRUE( BatchMode::OutputPrefix( "run", true, prefix ) );
    // A bare name gets the working directory put in front; a path that has a directory is kept.
    EXPECT_EQ( prefix, "./run" );
    EXPECT_TRUE( BatchMode::OutputPrefix( "/tmp/run", true, prefix ) );
    EXPECT_EQ( prefix, "/tmp/run" );
    EXPECT_EQ( BatchMode::OutputName( "out/run", 3, 1, 1 ), "out/run_00003_0000001_0000001" );
    // With "./" as prefix the name starts at the underscore of the step part, which is where the
    // default output names come from.
    EXPECT_EQ( BatchMode::OutputName( "./", 12, 3, 4 ), "./_00012_0000003_0000004" );
    // Five and seven digits are minimum widths: longer numbers are written in full and never cut.
    EXPECT_EQ( BatchMode::OutputName( "p", 123456, 12345678, 1 ), "p_123456_12345678_0000001" );
}
