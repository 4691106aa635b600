#include "filter/vtk/VtkInput.h"

#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

using namespace glim::filter;

class VtkInputDisabledTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        m_param.input_format = FilterParam::VtkInput;
        m_param.in_dir = m_dir;
        m_param.field_file = write( "grid.vtk", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET POLYDATA\n" );
    }

    FilterParam m_param;
    GlimFilterInfo m_info;
};

using VtkInputDisabledDeathTest = VtkInputDisabledTest;

TEST_F( VtkInputDisabledTest, TheBuildSaysSo ) { EXPECT_FALSE( VtkInputBuilt() ); }

// The driver's count and value load end the process with status 1 and the abort record; the count
// says so on standard error first.
TEST_F( VtkInputDisabledDeathTest, DriverEntriesEndTheProcess )
{
    const std::string record = " ##!! Error: VTK Not enabled in this build\n. !!## | Aborting at line ";
    EXPECT_EXIT( VtkCountCellTypes( m_param, m_info ), ::testing::ExitedWithCode( 1 ),
                 "^\\[Error\\] VTK Not enabled in this build\n$" );
    EXPECT_NE( errorLog().find( record ), std::string::npos ) << errorLog();

    std::filesystem::remove( path( "error.0000" ) );
    EXPECT_EXIT( VtkReadStepValues( m_param, m_info, 0 ), ::testing::ExitedWithCode( 1 ), "^$" );
    EXPECT_NE( errorLog().find( record ), std::string::npos ) << errorLog();

    std::filesystem::remove( path( "error.0000" ) );
    VtkInput input( m_param, m_info );
    EXPECT_EXIT( input.readStep( 0 ), ::testing::ExitedWithCode( 1 ), "^$" );
    EXPECT_NE( errorLog().find( record ), std::string::npos ) << errorLog();
}

// The chain's geometry step logs by kind and goes on without a result.
TEST_F( VtkInputDisabledTest, GeometryStepsLogAndFail )
{
    const struct
    {
        int8_t struct_grid;
        const char* record;
    } cases[] = { { 1, " VTK not enabled in this build.\n" }, { 0, " VTK Not enabled in this build.\n" } };
    for ( const auto& c : cases )
    {
        std::filesystem::remove( path( "error.0000" ) );
        m_param.struct_grid = c.struct_grid;
        VtkInput input( m_param, m_info );
        EXPECT_EQ( input.readGeometry(), 255 );
        EXPECT_EQ( input.readUnstructuredGeometry( TetrahedronElement ), 255 );
        EXPECT_EQ( input.readStructuredCoordinates(), 255 );
        EXPECT_EQ( errorLog().substr( 0, std::string( c.record ).size() ), c.record );
        EXPECT_EQ( m_info.m_nnodes, 0 );
        EXPECT_TRUE( m_info.m_coords.empty() );
    }
}
