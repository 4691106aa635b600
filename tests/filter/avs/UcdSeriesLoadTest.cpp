/*
 * Converts text and binary UCD series of 18 nodes and 7 components and compares the values and
 * ranges of each step with expected rows. Convert does the work for both kinds of input: it runs
 * the conversion, checks the ranges, then moves the single result into a second GlimFilter and
 * loads steps from it. The test itself only names the input and passes a function that returns the
 * expected rows of a step.
 */
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/avs/UcdTestModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glim::filter;

namespace
{

const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_ucd";

using Rows = std::vector<std::vector<double>>;

class UcdSeriesLoadTest : public FilterLogFixture
{
protected:
    // Converts the input of a parameter file into one subvolume, then loads its steps again as the
    // server does (out of order); values and ranges must be the expected rows of each step.
    void Convert( const std::string& keys, int steps, const std::function<Rows( int )>& expected )
    {
        // The fatal assertions below return from Convert alone, so the calling test still goes on
        // to its next series.
        const std::string param = this->write( "ucd.param", keys );
        GlimFilter convert;
        convert.info->param->division_type = 1;
        convert.info->param->n_division = 0;
        ASSERT_EQ( convert.loadGlimFilter( param.c_str() ), 0 ) << ReadFile( this->path( "error.0000" ) );
        ASSERT_EQ( convert.results.size(), 1u );
        GlimFilter loads;
        delete loads.info;
        loads.info = convert.results[0].release();
        GlimFilterInfo& result = *loads.info;
        ASSERT_EQ( result.m_nvolumes, 1 );
        ASSERT_EQ( result.m_nkinds, 7 );
        const int64_t nnodes = result.m_nodes_per_subvolume[0];
        ASSERT_EQ( nnodes, 18 );
        for ( int s = 1; s <= steps; ++s )
        {
            const Rows rows = expected( s );
            for ( int k = 0; k < 7; ++k )
            {
                double max = -3.4028235e38, min = 3.4028235e38;
                for ( const auto& row : rows )
                {
                    // Null entries are left out of the expected range only; the value loop further
                    // down still compares them.
                    if ( result.m_nullflag[k] && static_cast<float>( row[k] ) == result.m_nulldata[k] ) continue;
                    max = std::max( max, row[k] );
                    min = std::min( min, row[k] );
                }
                // Ranges are stored step after step, 7 per step: component 3 of step 2 is entry 7
                // + 3 = 10.
                EXPECT_NEAR( result.m_value_max[( s - 1 ) * 7 + k], max, 1e-5 * ( 1 + std::fabs( max ) ) ) << s << " " << k;
                EXPECT_NEAR( result.m_value_min[( s - 1 ) * 7 + k], min, 1e-5 * ( 1 + std::fabs( min ) ) ) << s << " " << k;
            }
        }
        // With three steps the order is 3, 1, 2; with two it is 2, 1, 2, which loads step 2 again
        // after another step.
        for ( int s : { steps, 1, 2 } )
        {
            SCOPED_TRACE( s );
            const Rows rows = expected( s );
            ASSERT_EQ( loads.loadMpiSubvolume( s, 0 ), 0 );
            ASSERT_EQ( loads.readStepValue( s, 0, 0 ), 0 );
            EXPECT_FALSE( result.m_ucd_inp_file ) << "a list is closed after each read";
            ASSERT_EQ( result.m_nvalues, 7 * nnodes );
            for ( int64_t k = 0; k < 7; ++k )
                for ( int64_t i = 0; i < nnodes; ++i )
                {
                    // m_subvolume_nodes turns a gathered node into its row, counted from 0. Values
                    // are grouped by component, so component 2 of node 5 is at 2 * 18 + 5 = 41.
                    const double want = rows[result.m_subvolume_nodes[i]][k];
                    EXPECT_NEAR( result.m_values[k * nnodes + i], want, 1e-5 * ( 1 + std::fabs( want ) ) ) << k << " " << i;
                }
            loads.freeValue();
        }
    }
};

TEST_F( UcdSeriesLoadTest, TextAndBinarySeriesAreConvertedAndLoadedStepByStep )
{
    const Rows text = ReadRows( DataDir + "/expected.txt" );
    for ( const char* list : { "cycle1.inp", "cycle2.inp" } )
    {
        SCOPED_TRACE( list );
        // The text rows of all steps follow each other in one file, 18 per step, so step 2 takes
        // rows 18 to 35.
        this->Convert( "in_dir=" + DataDir + "\nucd_inp=" + list + "\nstart_step=1\nend_step=3\n", 3,
                       [&]( int s ) { return Rows( text.begin() + 18 * ( s - 1 ), text.begin() + 18 * s ); } );
    }
    for ( const char* series : { "marked_nodes4_values3", "bare_nodes1_values4" } )
    {
        SCOPED_TRACE( series );
        const std::string dir = DataDir + "/" + series;
        this->Convert( "in_dir=" + dir + "\nin_prefix=ucd\nin_suffix=.bin\nstart_step=1\nend_step=2\n", 2,
                       [&]( int s ) { return ReadRows( dir + "/expected" + std::to_string( s ) + ".txt" ); } );
    }
}

} // end of namespace
