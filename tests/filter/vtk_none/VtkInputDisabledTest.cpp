/*
 * Checks how the filter behaves in a build without VTK when its parameters ask for VTK input. The
 * fixture writes a small grid and a parameter file into a test directory. Driver calls that end
 * the process run inside EXPECT_EXIT, while the reader steps that return a code are called
 * directly. Both kinds are then judged by the log file error.0000, which is removed before each
 * check so that old records cannot satisfy it.
 */
#include "filter/driver/GlimFilter.h"
#include "filter/vtk/VtkInputReader.h"

#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

using namespace glim::filter;

class VtkInputDisabledTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        // The base SetUp must run first, since write() and m_dir come from it. The grid declares 0
        // points, so a header is all it needs.
        write( "grid.vtk", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET POLYDATA\nPOINTS 0 float\n" );
    }

    // A parameter file naming the VTK input by one of its keys.
    std::string parameterFile( const std::string& key_lines )
    {
        return write( "vtk.param", "in_dir=" + m_dir + "\n" + key_lines + "start_step=0\nend_step=0\n" );
    }
};

using VtkInputDisabledDeathTest = VtkInputDisabledTest;

TEST_F( VtkInputDisabledTest, TheBuildSaysSo ) { EXPECT_FALSE( VtkInputBuilt() ); }

// Each entry of the driver ends the process with status 1 and its abort record; the count says so on
// standard error first. A series named by its prefix alone is VTK input too.
TEST_F( VtkInputDisabledDeathTest, DriverEntriesEndTheProcess )
{
    const std::string not_enabled = " ##!! Error: VTK Not enabled in this build\n. !!## | Aborting at line ";
    const std::string no_converter = " ##!! Error: FilterConvert can not create.. !!## | Aborting at line ";
    for ( const std::string keys : { "vtk_file=grid.vtk\n", "vtk_in_prefix=grid\n" } )
    {
        SCOPED_TRACE( keys );
        const std::string path = parameterFile( keys );
        // The local variable path hides the fixture's path() method, hence this->.
        std::filesystem::remove( this->path( "error.0000" ) );
        // The statement runs in a child process, and only its log file reaches the parent. The
        // pattern is anchored at both ends, so extra output on standard error fails the test.
        EXPECT_EXIT( GlimFilter().count_cellTypes( path.c_str() ), ::testing::ExitedWithCode( 1 ),
                     "^\\[Error\\] VTK Not enabled in this build\n$" );
        EXPECT_NE( errorLog().find( not_enabled ), std::string::npos ) << errorLog();

        std::filesystem::remove( this->path( "error.0000" ) );
        EXPECT_EXIT( GlimFilter().loadGlimFilter( path.c_str() ), ::testing::ExitedWithCode( 1 ), "^$" );
        EXPECT_NE( errorLog().find( no_converter ), std::string::npos ) << errorLog();

        std::filesystem::remove( this->path( "error.0000" ) );
        GlimFilter filter;
        filter.info->param.reset( new FilterParam() );
        // Parsing happens in the parent and must succeed, otherwise the exit below could have
        // another cause.
        ASSERT_EQ( read_filter_param( path, *filter.info->param ), 0 );
        EXPECT_EXIT( filter.readValue( 0, 0 ), ::testing::ExitedWithCode( 1 ), "^$" );
        EXPECT_NE( errorLog().find( not_enabled ), std::string::npos ) << errorLog();
    }
}

// The chain's geometry step logs by kind and gives no result.
TEST_F( VtkInputDisabledTest, GeometryStepsLogAndFail )
{
    // The two expected records differ only in the case of "not", which shows which branch
    // struct_grid selected.
    const struct
    {
        int8_t struct_grid;
        const char* record;
    } cases[] = { { 1, " VTK not enabled in this build.\n" }, { 0, " VTK Not enabled in this build.\n" } };
    for ( const auto& c : cases )
    {
        std::filesystem::remove( path( "error.0000" ) );
        GlimFilterInfo info;
        info.param.reset( new FilterParam() );
        info.param->input_format = FilterParam::VtkInput;
        info.param->struct_grid = c.struct_grid;
        const std::unique_ptr<InputReader> reader = MakeVtkInputReader();
        EXPECT_EQ( reader->readGeometry( info, TetrahedronElement ), 255 );
        EXPECT_EQ( reader->readGridCoordinates( info ), 255 );
        // Compared whole, so the two calls together must leave exactly one record.
        EXPECT_EQ( errorLog(), c.record );
        EXPECT_EQ( info.m_nnodes, 0 );
        EXPECT_TRUE( info.m_coords.empty() );
    }
}
