/*
 * Runs the whole conversion of a small hexahedral grid with the subvolume files switched on and
 * compares the output directory with values taken from the source mesh. A case writes a text
 * series and a parameter file, converts them and reads the binary results back as 4-byte words.
 * The set of file names is compared as well, so a leftover temporary makes a case fail. The
 * layouts differ in how geometry and values are spread over files, while the information file
 * keeps one form. The failing cases check the reverse, that a conversion which stops early leaves
 * nothing behind.
 */
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/chain/SourceMesh.h"
#include "tests/filter/driver/SubvolumeFiles.h"
#include "tests/filter/driver/UcdFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Steps in the series, numbered from 1. The case of an unreadable step asks for step 4, so this
// has to stay below 4.
constexpr int Steps = 3;

// The file as 4-byte words.
template <typename T>
std::vector<T> Words( const std::string& bytes, size_t from = 0, size_t count = size_t( -1 ) )
{
    // Both from and count are in words and are cut to what the file holds, so a short file gives a
    // short vector and a failed comparison, not a read past the end. With 10 bytes and from = 1
    // the result is one word: 10 / 4 = 2, less 1. An incomplete last word is dropped.
    const size_t n = std::min( count, bytes.size() / 4 - std::min( from, bytes.size() / 4 ) );
    std::vector<T> out( n );
    if ( n > 0 ) std::memcpy( out.data(), bytes.data() + 4 * from, 4 * n );
    return out;
}

// T is taken from the first argument alone when the second is a braced list, which lets callers
// append { minimum, maximum } directly.
template <typename T>
void Append( std::vector<T>& to, const std::vector<T>& more )
{
    to.insert( to.end(), more.begin(), more.end() );
}

class SubvolumeFilesTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        out = this->path( "out" );
        // The conversion does not create its output directory; a missing one is among the failing
        // cases below.
        std::filesystem::create_directory( out );
    }

    // A text series of steps 1 .. Steps divided into `volumes` runs of cells.
    std::string writeInput( int volumes )
    {
        // Series and parameter file are written anew on each call, so a case that alters either
        // must do so afterwards.
        WriteUcdList( mesh, this->path( "series.inp" ), Steps, "data" );
        return this->write( "mesh.param", "in_dir=" + m_dir + "\nucd_inp=series.inp\nstart_step=1\nend_step=" +
                                              std::to_string( Steps ) + "\nn_division=" + std::to_string( volumes ) + "\n" );
    }

    // The values set here are starting values: run.convert reads the parameter file into the same
    // object. The 0 for n_division is thus replaced by the number writeInput wrote, while
    // division_type keeps its 2 because that file does not name it.
    int32_t convert( GlimFilter& filter, const SubvolumeFileRun& run, const std::string& param )
    {
        filter.info->param->division_type = 2;
        filter.info->param->n_division = 0;
        return run.convert( filter, param );
    }

    // Lists direct entries, directories included but not their contents. The set makes comparisons
    // independent of the order in which the directory is read.
    std::set<std::string> written() const
    {
        std::set<std::string> names;
        for ( const auto& e : std::filesystem::directory_iterator( out ) ) names.insert( e.path().filename().string() );
        return names;
    }

    std::string file( const std::string& name ) const { return ReadFile( out + "/" + name ); }

    const SourceMesh mesh = SourceMesh::Grid( 4, 3, 2 );
    std::string out;
};

// One way of spreading the data over files. Type 0 writes separate files for each subvolume, type
// 1 packs geometry and values of a run of subvolumes into one file, and type 2 writes one geometry
// for the whole mesh and one value file per step.
struct Layout
{
    const char* what;
    int8_t file_type;
    int volumes;
    // Requested number of data files. With 0 the aggregate layout gives each subvolume its own
    // file, here 3.
    int64_t out_num;
    int64_t files; // data files the information file names
};

const Layout Layouts[] = {
    { "split, one subvolume", 0, 1, 0, 0 },        { "split, three subvolumes", 0, 3, 0, 0 },
    { "aggregate, a file each", 1, 3, 0, 3 },      { "aggregate, two files", 1, 3, 2, 2 },
    { "step aggregate", 2, 3, 0, 0 },
};

TEST_F( SubvolumeFilesTest, EachFileTypeWritesItsFilesAndAnInformationFileOfTheSizeTheReaderChecks )
{
    for ( const Layout& c : Layouts )
    {
        SCOPED_TRACE( c.what );
        // The layouts share one directory. Without emptying it, names from the previous layout
        // would break the last comparison.
        std::filesystem::remove_all( out );
        std::filesystem::create_directory( out );
        SubvolumeFileRun run;
        run.file_type = c.file_type;
        run.out_dir = out;
        run.out_num = c.out_num;
        GlimFilter filter;
        ASSERT_EQ( this->convert( filter, run, this->writeInput( c.volumes ) ), 0 ) << this->errorLog();
        ASSERT_EQ( filter.results.size(), 1u );
        const int S = c.volumes, C = mesh.kinds;
        std::vector<SourceMesh::Subvolume> subvolumes;
        for ( int p = 0; p < S; ++p ) subvolumes.push_back( mesh.subvolume( p, S ) );

        // The information file: header, counts, boxes, ranges, nothing more.
        const std::string gvi = this->file( "mesh.gvi" );
        // 15 header words make 60 bytes, a subvolume adds two counts and six box values (32
        // bytes), and a slot adds a minimum and a maximum per step (8 bytes). Three subvolumes, 2
        // slots and 3 steps give 60 + 96 + 48 = 204.
        ASSERT_EQ( gvi.size(), size_t( 60 + 32 * S + 8 * C * Steps ) );
        const std::vector<int32_t> head = Words<int32_t>( gvi, 0, 9 );
        EXPECT_EQ( head, ( std::vector<int32_t>{ int32_t( mesh.nodes.size() ), int32_t( mesh.cells.size() ), 7, c.file_type,
                                                 int32_t( c.files ), C, 1, Steps, S } ) );
        std::vector<uint32_t> counts;
        std::vector<float> boxes, ranges;
        // The counts are grouped by kind: the node counts of the subvolumes come first, then their
        // cell counts. A cell has 8 connections, hence the division.
        for ( const auto& s : subvolumes ) counts.push_back( uint32_t( s.nodes.size() ) );
        for ( const auto& s : subvolumes ) counts.push_back( uint32_t( s.connections.size() / 8 ) );
        for ( const auto& s : subvolumes )
        {
            boxes.insert( boxes.end(), s.min.begin(), s.min.end() );
            boxes.insert( boxes.end(), s.max.begin(), s.max.end() );
        }
        // Ranges run step by step and, within a step, slot by slot. They cover the whole mesh, not
        // single subvolumes.
        for ( int t = 1; t <= Steps; ++t )
            for ( int k = 0; k < C; ++k ) Append( ranges, { mesh.minimum( t, k ), mesh.maximum( t, k ) } );
        // Offsets in words: with S = 3 the counts start at 15, the boxes at 21 and the ranges at
        // 39, and the 12 range values end at word 51, which is the 204 bytes checked above.
        EXPECT_EQ( Words<uint32_t>( gvi, 15, size_t( 2 * S ) ), counts );
        EXPECT_EQ( Words<float>( gvi, size_t( 15 + 2 * S ), size_t( 6 * S ) ), boxes );
        EXPECT_EQ( Words<float>( gvi, size_t( 15 + 8 * S ) ), ranges );

        // The data files, and not one file more (no temporary is left).
        std::set<std::string> names = { "mesh.gvi" };
        char name[96];
        if ( c.file_type == 0 )
            for ( int p = 0; p < S; ++p )
            {
                const auto& s = subvolumes[size_t( p )];
                // Subvolumes are numbered from 1 in file names, followed by their total: the first
                // of three is mesh_0000001_0000003.
                std::snprintf( name, sizeof name, "mesh_%07d_%07d", p + 1, S );
                const std::string geometry = name;
                EXPECT_EQ( Words<float>( this->file( geometry + "_coord.dat" ) ), s.coords );
                EXPECT_EQ( Words<uint32_t>( this->file( geometry + "_connect.dat" ) ), s.connections );
                names.insert( { geometry + "_coord.dat", geometry + "_connect.dat" } );
                // Geometry does not change with time and is written once per subvolume, while
                // values and description appear for each step. Three subvolumes and 3 steps so
                // make 3 * (2 + 3 * 2) = 24 files beside the information file.
                for ( int t = 1; t <= Steps; ++t )
                {
                    std::snprintf( name, sizeof name, "mesh_%05d_%07d_%07d", t, p + 1, S );
                    EXPECT_EQ( Words<float>( this->file( std::string( name ) + "_value.dat" ) ), mesh.values( s, t ) );
                    names.insert( { std::string( name ) + "_value.dat", std::string( name ) + ".qivml" } );
                }
            }
        else if ( c.file_type == 1 )
            for ( int k = 0; k < c.files; ++k )
            {
                // Subvolumes dealt in turn: file k holds as many as there are i with i mod D = k.
                const int first = k * ( S / int( c.files ) ) + std::min( k, S % int( c.files ) );
                // The files hold consecutive runs, and the first S mod D files take one subvolume
                // more. For S = 3 and D = 2, file 0 holds 0 .. 1 and file 1 holds 2 .. 2.
                const int last = first + S / int( c.files ) + ( k < S % int( c.files ) ? 1 : 0 ) - 1;
                // A file opens with the first and last subvolume it holds, counted from 0,
                // although the number in its name counts from 1.
                std::vector<int32_t> expected = { first, last };
                for ( int p = first; p <= last; ++p )
                {
                    const auto& s = subvolumes[size_t( p )];
                    Append( expected, std::vector<int32_t>( s.connections.begin(), s.connections.end() ) );
                    // The file mixes integers and floats, so floats are compared by their bits as
                    // integers. Within a subvolume the connections come before the coordinates.
                    Append( expected, Words<int32_t>( std::string( reinterpret_cast<const char*>( s.coords.data() ), 4 * s.coords.size() ) ) );
                }
                // The values follow the geometry of the whole run, with the step as the outer
                // loop: step 1 of each subvolume in the file, then step 2, and so on.
                for ( int t = 1; t <= Steps; ++t )
                    for ( int p = first; p <= last; ++p )
                    {
                        const std::vector<float> v = mesh.values( subvolumes[size_t( p )], t );
                        Append( expected, Words<int32_t>( std::string( reinterpret_cast<const char*>( v.data() ), 4 * v.size() ) ) );
                    }
                std::snprintf( name, sizeof name, "mesh_%07d_%07d.dat", k + 1, int( c.files ) );
                EXPECT_EQ( Words<int32_t>( this->file( name ) ), expected ) << name;
                names.insert( name );
            }
        else
        {
            std::vector<float> coords;
            std::vector<uint32_t> connections;
            for ( const auto& s : subvolumes )
            {
                // Subvolumes are joined as they are. Connections get no offset, so a reader needs
                // the counts in the information file to find where a subvolume begins.
                Append( coords, s.coords );
                Append( connections, s.connections );
            }
            EXPECT_EQ( Words<float>( this->file( "mesh_coord.dat" ) ), coords );
            EXPECT_EQ( Words<uint32_t>( this->file( "mesh_connect.dat" ) ), connections );
            names.insert( { "mesh_coord.dat", "mesh_connect.dat" } );
            for ( int t = 1; t <= Steps; ++t )
            {
                std::vector<float> values;
                for ( const auto& s : subvolumes ) Append( values, mesh.values( s, t ) );
                std::snprintf( name, sizeof name, "mesh_%05d_value.dat", t );
                EXPECT_EQ( Words<float>( this->file( name ) ), values );
                names.insert( name );
            }
        }
        EXPECT_EQ( this->written(), names );
    }
}

TEST_F( SubvolumeFilesTest, TheDescriptionNamesItsFilesBesideIt )
{
    SubvolumeFileRun run;
    run.out_dir = out;
    GlimFilter filter;
    ASSERT_EQ( this->convert( filter, run, this->writeInput( 2 ) ), 0 ) << this->errorLog();
    // Subvolumes count from 0 here, so this is the second of two, the one named 0000002_0000002 in
    // the files.
    const SourceMesh::Subvolume s = mesh.subvolume( 1, 2 );
    // The value file carries the step in its name, the coordinate and connection files do not,
    // since the steps share them. File names stand without a directory, so the data set can be
    // moved as a whole.
    EXPECT_EQ( this->file( "mesh_00003_0000002_0000002.qivml" ),
               "<?xml version=\"1.0\" ?>\n"
               "<QIVML>\n"
               "    <Object type=\"UnstructuredVolumeObject\">\n"
               "        <UnstructuredVolumeObject cell_type=\"hexahedra\">\n"
               "            <Node nnodes=\"" +
                   std::to_string( s.nodes.size() ) +
                   "\">\n"
                   "                <Value veclen=\"2\">\n"
                   "                    <DataArray type=\"float\" file=\"mesh_00003_0000002_0000002_value.dat\" format=\"binary\" />\n"
                   "                </Value>\n"
                   "                <Coord>\n"
                   "                    <DataArray type=\"float\" file=\"mesh_0000002_0000002_coord.dat\" format=\"binary\" />\n"
                   "                </Coord>\n"
                   "            </Node>\n"
                   "            <Cell ncells=\"" +
                   std::to_string( s.connections.size() / 8 ) +
                   "\">\n"
                   "                <Connection>\n"
                   "                    <DataArray type=\"uint\"  file=\"mesh_0000002_0000002_connect.dat\" format=\"binary\" />\n"
                   "                </Connection>\n"
                   "            </Cell>\n"
                   "        </UnstructuredVolumeObject>\n"
                   "    </Object>\n"
                   "</QIVML>\n" );
    // Reading a step again for the server writes nothing.
    const std::set<std::string> before = this->written();
    GlimFilter steps;
    // The filter comes with an info of its own, which is deleted before the pointer is replaced.
    // release() hands over the converted one, so that results no longer deletes it.
    delete steps.info;
    steps.info = filter.results[0].release();
    ASSERT_EQ( steps.readStepValue( 2, 1, 0 ), 0 ) << this->errorLog();
    EXPECT_EQ( this->written(), before );
}

// The information file and the descriptions name the slots the value files hold, so that every
// reader takes what was written.
TEST_F( SubvolumeFilesTest, AChosenComponentIsDescribedWithTheSlotsItsFilesHold )
{
    const std::string param = this->writeInput( 1 );
    // Has to follow writeInput, which writes the series with a single component of two slots.
    SplitUcdComponents( this->path( "series.inp" ) );
    for ( int8_t type : { 0, 2 } )
    {
        SCOPED_TRACE( int( type ) );
        SubvolumeFileRun run;
        run.file_type = type;
        run.out_dir = out;
        // Components count from 0, so this selects temperature, the second one. The default -1
        // keeps them all.
        run.component = 1;
        GlimFilter filter;
        ASSERT_EQ( this->convert( filter, run, param ), 0 ) << this->errorLog();
        const std::string gvi = this->file( "mesh.gvi" );
        // One subvolume and one slot: 60 + 32 + 24 = 116 bytes. Two slots would give 140.
        ASSERT_EQ( gvi.size(), size_t( 60 + 32 + 8 * Steps ) );
        EXPECT_EQ( Words<int32_t>( gvi, 5, 1 ), std::vector<int32_t>{ 1 } );
        std::vector<float> ranges;
        for ( int t = 1; t <= Steps; ++t ) Append( ranges, { mesh.minimum( t, 1 ), mesh.maximum( t, 1 ) } );
        EXPECT_EQ( Words<float>( gvi, 15 + 8 ), ranges );
        const SourceMesh::Subvolume s = mesh.subvolume( 0, 1 );
        std::vector<float> values = mesh.values( s, 2 );
        // The mesh lists the values of slot 0 for all nodes and then those of slot 1. Dropping one
        // value per node leaves the chosen slot.
        values.erase( values.begin(), values.begin() + std::ptrdiff_t( s.nodes.size() ) );
        const std::string name = type == 0 ? "mesh_00002_0000001_0000001_value.dat" : "mesh_00002_value.dat";
        EXPECT_EQ( Words<float>( this->file( name ) ), values );
        if ( type == 0 )
        {
            EXPECT_NE( this->file( "mesh_00002_0000001_0000001.qivml" ).find( "<Value veclen=\"1\">" ), std::string::npos );
        }
    }
}

TEST_F( SubvolumeFilesTest, TheBigEndianFlagSwapsEveryWord )
{
    SubvolumeFileRun run;
    run.file_type = 2;
    run.out_dir = out;
    run.big_endian = 1;
    GlimFilter filter;
    ASSERT_EQ( this->convert( filter, run, this->writeInput( 1 ) ), 0 ) << this->errorLog();
    std::string coords = this->file( "mesh_coord.dat" );
    // Reverses the bytes of each word, 0 with 3 and 1 with 2, so that the swapped file can be
    // compared with the plain coordinates.
    for ( size_t i = 0; i + 4 <= coords.size(); i += 4 ) std::swap( coords[i], coords[i + 3] ), std::swap( coords[i + 1], coords[i + 2] );
    EXPECT_EQ( Words<float>( coords ), mesh.subvolume( 0, 1 ).coords );
    // Word 8 is the number of subvolumes, 1. Its bytes 0, 0, 0, 1 read as 1 << 24 on a
    // little-endian host, which this comparison presumes.
    EXPECT_EQ( Words<int32_t>( this->file( "mesh.gvi" ), 8, 1 ), std::vector<int32_t>{ 1 << 24 } );
}

TEST_F( SubvolumeFilesTest, AFailedWriteOrStepLeavesNoFileOfTheDataSet )
{
    struct Case
    {
        const char* what;
        std::string dir, prefix;
        bool missing_step; // the last step cannot be read
        const char* record;
        // This case has to stay last: the directory it makes is not removed, and a later case
        // would find it in the output directory.
        std::string blocker = ""; // a directory where the information file would go
    } cases[] = {
        { "no output directory", "/missing", "mesh", false, "can not open " },
        { "a prefix that leaves the directory", "", "../mesh", false, "is not a file name in" },
        { "a prefix with a directory", "", "sub/mesh", false, "is not a file name in" },
        { "a step that cannot be read", "", "mesh", true, "read_ucdbin_data error.\n" },
        // The data files have their names by then; they go again.
        { "an information file that cannot be renamed", "", "mesh", false, "can not rename ", "mesh.gvi" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        std::filesystem::create_directory( out + "/sub" );
        // What may be in the output directory after the failure: the directories made here and
        // nothing from the conversion.
        std::set<std::string> left = { "sub" };
        if ( !c.blocker.empty() )
        {
            std::filesystem::create_directory( out + "/" + c.blocker );
            left.insert( c.blocker );
        }
        std::string param = this->writeInput( 2 );
        // Relies on the later end_step line taking the place of the earlier one. The series ends
        // at step 3, so step 4 fails after the steps before it could be read.
        if ( c.missing_step ) param = this->write( "mesh.param", ReadFile( param ) + "end_step=4\n" );
        SubvolumeFileRun run;
        run.out_dir = out + c.dir;
        run.out_prefix = c.prefix;
        GlimFilter filter;
        // 255 comes from the conversion itself. The helper returns -1 when the parameter file
        // cannot be read, so a broken input would not pass for the expected failure.
        EXPECT_EQ( this->convert( filter, run, param ), 255 );
        EXPECT_TRUE( filter.results.empty() );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
        EXPECT_EQ( this->written(), left );
        EXPECT_TRUE( std::filesystem::is_empty( out + "/sub" ) );
        // With the prefix ../mesh the information file would land here, one level above the output
        // directory, where written() does not look.
        EXPECT_FALSE( std::filesystem::exists( m_dir + "/mesh.gvi" ) );
    }
}

} // end of namespace
