/*
 * Runs STL surfaces, text and binary, from a parameter file on disk through GlimFilter to its
 * results. loadGlimFilter fills results; the test then makes the single result the filter's own
 * info and reads step values through it. An absent input has to end the conversion with 255 and no
 * results.
 */
#include "filter/driver/GlimFilter.h"
#include "filter/stl/FilterIoStl.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace glim::filter;

// Adds nothing to the log fixture but a suite name of its own.
class StlConversionTest : public FilterLogFixture
{
};

// An STL surface through the whole conversion with the readers of this build: one result of
// triangles, and every step's values at the constant of STL input.
TEST_F( StlConversionTest, StlFilesConvertThroughTheChainIntoTrianglesWithConstantValues )
{
    const std::string data = std::string( GLIM_TEST_DATA_DIR ) + "/filter_stl";
    for ( const char* key : { "stl_ascii_file=vtk_ascii.stl", "stl_bin_file=vtk_binary.stl" } )
    {
        SCOPED_TRACE( key );
        const std::string param =
            this->write( "stl.param", "in_dir=" + data + "\n" + key + "\nstart_step=1\nend_step=2\nout_dir=" + m_dir + "\n" );
        GlimFilter filter;
        // These are set on the filter before loading, as the parameter file written above does not
        // carry them.
        filter.info->param->division_type = 1;
        filter.info->param->n_division = 0;
        ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        ASSERT_EQ( filter.results.size(), 1u );
        GlimFilterInfo& result = *filter.results[0];
        EXPECT_EQ( result.m_nelements, 90 );
        EXPECT_EQ( result.m_nkinds, 1 );
        // 90 facets with 3 nodes of their own give 270 nodes, and 3 coordinates for each make 810.
        EXPECT_EQ( result.m_gathered_ncoords, 3 * 270 );
        for ( int s = 0; s < 2; ++s )
        {
            EXPECT_EQ( result.m_value_min[s], StlNodeValue() );
            EXPECT_EQ( result.m_value_max[s], StlNodeValue() );
        }

        // The old info is deleted because its pointer is overwritten next. release() then hands
        // over the result without deleting it, so results no longer owns what info points to; the
        // reference result stays valid, as the object does not move.
        delete filter.info;
        filter.info = filter.results[0].release();
        // Going backwards shows that a step can be read without the one before it.
        for ( int32_t step : { 2, 1 } )
        {
            ASSERT_EQ( filter.readStepValue( step, 0, 0 ), 0 ) << this->errorLog();
            ASSERT_EQ( filter.info->m_nvalues, 270 );
            for ( int64_t i = 0; i < 270; ++i ) ASSERT_EQ( filter.info->m_values[i], StlNodeValue() ) << i;
        }
        EXPECT_NE( this->infoLog().find( " ENTER STL BRANCH.\n" ), std::string::npos );
    }
}

TEST_F( StlConversionTest, AnStlFileThatCannotBeReadFailsTheConversion )
{
    const std::string param = this->write( "stl.param", "in_dir=" + m_dir + "\nstl_bin_file=absent.stl\nstart_step=1\nend_step=1\n" );
    GlimFilter filter;
    filter.info->param->division_type = 1;
    EXPECT_EQ( filter.loadGlimFilter( param.c_str() ), 255 );
    EXPECT_TRUE( filter.results.empty() );
    EXPECT_NE( this->errorLog().find( "stl_bin_read_geom error in filter_convert .\n" ), std::string::npos ) << this->errorLog();
}
