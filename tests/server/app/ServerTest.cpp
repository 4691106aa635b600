#include "server/app/Argument.h"
#include "server/app/Server.h"
#include "server/data/FilterInformationList.h"

#include "tests/server/data/DataTestDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An empty command line: the names are set by each case, as a load request sets them.
class ServerTest : public DataTestDirectory
{
protected:
    void SetUp() override
    {
        DataTestDirectory::SetUp();
        std::filesystem::current_path( m_dir );
    }
    void TearDown() override
    {
        ::unsetenv( "GLIM_DATA_ROOT" );
        DataTestDirectory::TearDown();
    }

    // A .gvi file of n subvolumes: the count tells the test which file was loaded.
    void gvi( const std::string& name, int32_t n ) { write( name, GviContent::Make( n, 1, 0, 0 ).bytes() ); }
    void gvl( const std::string& name, const std::string& line ) { write( name, "#GLIM GVI FILES\n" + line + "\n" ); }

    Argument& argument( const std::string& input, const std::string& filter = "" )
    {
        char program[] = "glim_server";
        char* argv[] = { program, nullptr };
        m_argument.reset( new Argument( 1, argv ) );
        m_argument->setInputName( input );
        m_argument->setFilterFile( filter );
        return *m_argument;
    }

    std::unique_ptr<Argument> m_argument;
};

// Files of the scratch directory: run.gvi (1 subvolume), run.gvl (a list of two.gvi, 2), ab.gvi (3),
// data.GVI.gvi (4), only.gvi (5) and the same names for a prefix with only a .gvi.
struct LocationCase
{
    const char* name;
    std::string input;
    std::string filter;
    bool listed;             // a list comes back
    int32_t subvolumes;      // its subvolume count
    bool filterMode;
    std::string path;
};

TEST_F( ServerTest, NamesLeadToTheFileTheyMean )
{
    gvi( "run.gvi", 1 );
    gvi( "two.gvi", 2 );
    gvl( "run.gvl", "two.gvi" );
    gvi( "ab.gvi", 3 );
    gvi( "data.GVI.gvi", 4 );
    gvi( "only.gvi", 5 );
    write( "dir.gvi/keep", "" );

    const std::vector<LocationCase> cases = {
        { "information file", "run.gvi", "", true, 1, false, "run" },
        { "list file", "run.gvl", "", true, 2, false, "run" },
        { "prefix prefers the list", "run", "", true, 2, false, "run" },
        { "prefix falls back to the file", "only", "", true, 5, false, "only" },
        { "two characters are a prefix", "ab", "", true, 3, false, "ab" },
        { "suffix is case-sensitive", "data.GVI", "", true, 4, false, "data.GVI" },
        { "three characters: the whole name", "gvi", "", true, 0, false, "gvi" },
        { "missing prefix", "none", "", false, 0, false, "none" },
        { "a directory is not a candidate", "dir", "", false, 0, false, "dir" },
        { "neither name", "", "", false, 0, false, "" },
        { "filter path wins, no filter support", "run", "run.gvi", false, 0, true, "run.gvi" },
        { "missing filter file", "run", "nothing.txt", false, 0, true, "nothing.txt" },
    };
    for ( const LocationCase& c : cases )
    {
        SCOPED_TRACE( c.name );
        Server server( &argument( c.input, c.filter ) );
        const std::unique_ptr<FilterInformationList> list = server.load();
        ASSERT_EQ( c.listed, list != nullptr );
        if ( list )
        {
            EXPECT_EQ( c.subvolumes, list->subvolumeCount() );
        }
        EXPECT_EQ( c.filterMode, server.isFilterMode() );
        EXPECT_EQ( c.path, server.inputPath() );
    }
}

std::vector<std::string> MadeFrom;

std::unique_ptr<FilterInformationList> RecordingList()
{
    // Records the path instead of running the filter.
    class List : public FilterInformationList
    {
    public:
        int load( const std::string& path ) override
        {
            MadeFrom.push_back( path );
            return 0;
        }
    };
    return std::unique_ptr<FilterInformationList>( new List() );
}

TEST_F( ServerTest, FilterPathGoesToTheFilterBackedListWhenItExists )
{
    write( "set.param", "in_dir=.\n" );
    gvi( "run.gvi", 1 );
    MadeFrom.clear();
    Server server( &argument( "run", "set.param" ), RecordingList );
    EXPECT_NE( nullptr, server.load() );
    EXPECT_TRUE( server.isFilterMode() );
    EXPECT_EQ( "set.param", server.inputPath() );
    EXPECT_EQ( std::vector<std::string>{ "set.param" }, MadeFrom );

    // A missing file is not handed to the filter, and filter mode is still reported.
    m_argument->setFilterFile( "missing.param" );
    EXPECT_EQ( nullptr, server.load() );
    EXPECT_TRUE( server.isFilterMode() );
    EXPECT_EQ( "missing.param", server.inputPath() );

    // Back to the input name: filter mode ends.
    m_argument->setFilterFile( "" );
    EXPECT_NE( nullptr, server.load() );
    EXPECT_FALSE( server.isFilterMode() );
    EXPECT_EQ( 1u, MadeFrom.size() );
}

TEST_F( ServerTest, WithoutOptionsNothingChanges )
{
    Server server( nullptr );
    EXPECT_EQ( nullptr, server.load() );
    EXPECT_FALSE( server.isFilterMode() );
    EXPECT_EQ( "", server.inputPath() );
}

// A data root confines the candidates too: a .gvl that leads outside does not hide the .gvi inside,
// and a name holding a zero byte names nothing.
TEST_F( ServerTest, DataRootAndZeroBytesConfineTheCandidates )
{
    gvi( "root/run.gvi", 1 );
    gvi( "outside/two.gvi", 2 );
    gvl( "outside/run.gvl", path( "outside/two.gvi" ) );
    std::filesystem::create_symlink( path( "outside/run.gvl" ), path( "root/run.gvl" ) );
    gvi( "root/ok.gvi", 6 );
    ::setenv( "GLIM_DATA_ROOT", path( "root" ).c_str(), 1 );

    Server server( &argument( path( "root/run" ) ) );
    std::unique_ptr<FilterInformationList> list = server.load();
    ASSERT_NE( nullptr, list );
    EXPECT_EQ( 1, list->subvolumeCount() );

    m_argument->setInputName( path( "root/ok.gvi" ) + std::string( 1, '\0' ) + "/../../outside/two.gvi" );
    list = server.load();
    ASSERT_NE( nullptr, list );
    EXPECT_TRUE( list->files().empty() );

    m_argument->setInputName( path( "root/ok" ) + std::string( 1, '\0' ) );
    EXPECT_EQ( nullptr, server.load() );

    m_argument->setInputName( path( "outside/two.gvi" ) );
    list = server.load();
    ASSERT_NE( nullptr, list );
    EXPECT_TRUE( list->files().empty() );
}

} // namespace
