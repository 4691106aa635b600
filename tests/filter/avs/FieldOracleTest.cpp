/*
 * Checks converted AVS field sets against reference readings of the same grids. For each grid
 * name, a parameter file covering steps 0 and 1 is converted into one subvolume, and its
 * coordinates, box, values and value ranges are compared with the .expected file. The subvolume's
 * node list links the two sides, because gathered data need not follow the order of the reference
 * points. Geometry is compared first, then each step is loaded, compared and freed.
 */
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/avs/OneSubvolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Each fixture grid is written as an AVS field set and as a VTK legacy file; <name>.expected holds
// what VTK's own reader finds in the latter (tests/data/filter_avs_field/make_fixtures.py).
const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_avs_field";

struct VtkReading
{
    std::vector<std::array<double, 3>> points; // i fastest
    std::map<std::pair<int, int>, std::vector<double>> values; // (step, kind)
    std::array<double, 6> bounds{};

    // Reads sections led by a word, in whatever order they come, and passes over words it does not
    // know. A file that cannot be opened leaves points empty, which the test asserts against
    // before it uses anything else.
    explicit VtkReading( const std::string& file )
    {
        std::ifstream in( file );
        std::string word;
        while ( in >> word )
            if ( word == "points" )
            {
                size_t n = 0;
                in >> n;
                points.resize( n );
                for ( auto& p : points ) in >> p[0] >> p[1] >> p[2];
            }
            else if ( word == "values" )
            {
                int s = 0, k = 0;
                in >> s >> k;
                std::string line;
                // No value count is stored, so the end of the line ends the row. The values must
                // stand on the same line as their step and kind.
                std::getline( in, line );
                std::istringstream row( line );
                std::vector<double>& v = values[{ s, k }];
                for ( double x; row >> x; ) v.push_back( x );
            }
            else if ( word == "bounds" )
                for ( double& b : bounds ) in >> b;
    }
};

// Equal within single precision.
void ExpectSingle( double got, double want, const std::string& what )
{
    // The allowance is absolute near 0 and relative for large values: 4e-7 for a wanted 0, about
    // 4e-5 for a wanted 100.
    EXPECT_NEAR( got, want, 4e-7 * ( 1.0 + std::fabs( want ) ) ) << what;
}

class FieldOracleTest : public FilterLogFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P( FieldOracleTest, NodesValuesAndBoxesAreThoseVtkReads )
{
    const std::string name = GetParam();
    const VtkReading vtk( DataDir + "/" + name + ".expected" );
    ASSERT_FALSE( vtk.points.empty() );
    const int64_t n = int64_t( vtk.points.size() );

    const std::string param =
        this->write( "f.param", "in_dir=" + DataDir + "\nfield_file=" + name + ".fld\nstart_step=0\nend_step=1\n" );
    GlimFilter loads;
    ASSERT_TRUE( ConvertIntoOneSubvolume( param, loads ) ) << this->errorLog();
    const GlimFilterInfo& result = *loads.info;
    ASSERT_EQ( result.m_nnodes, n );
    ASSERT_EQ( result.m_nodes_per_subvolume[0], uint32_t( n ) );

    for ( int64_t i = 0; i < n; ++i )
    {
        // i counts within the subvolume, while node is the 0-based position in the whole grid and
        // therefore in vtk.points.
        const uint32_t node = result.m_subvolume_nodes[size_t( i )];
        ASSERT_LT( node, uint32_t( n ) );
        for ( int a = 0; a < 3; ++a )
            ExpectSingle( result.m_gathered_coords[size_t( 3 * i + a )], vtk.points[node][a],
                          "node " + std::to_string( node ) + " axis " + std::to_string( a ) );
    }
    for ( int a = 0; a < 3; ++a )
    {
        // Bounds come as min and max pairs per axis, so axis 1 uses entries 2 and 3.
        ExpectSingle( result.m_min[a], vtk.bounds[2 * a], "min " + std::to_string( a ) );
        ExpectSingle( result.m_max[a], vtk.bounds[2 * a + 1], "max " + std::to_string( a ) );
    }

    const int kinds = result.m_nkinds;
    ASSERT_EQ( kinds, 2 );
    // Step 1 goes first, so a load that relied on the step before it being loaded would show up.
    for ( int s : { 1, 0 } )
    {
        ASSERT_EQ( loads.loadMpiSubvolume( s, 0 ), 0 ) << this->errorLog();
        ASSERT_EQ( loads.readStepValue( s, 0, 0 ), 0 ) << this->errorLog();
        ASSERT_EQ( result.m_nvalues, kinds * n );
        for ( int k = 0; k < kinds; ++k )
        {
            const std::vector<double>& want = vtk.values.at( { s, k } );
            ASSERT_EQ( int64_t( want.size() ), n );
            // Values lie kind after kind: those of kind 1 start at index n.
            for ( int64_t i = 0; i < n; ++i )
                ExpectSingle( result.m_values[size_t( k * n + i )], want[result.m_subvolume_nodes[size_t( i )]],
                              "step " + std::to_string( s ) + " kind " + std::to_string( k ) + " node " + std::to_string( i ) );
            // Ranges are kept for both steps at once, so step 1, kind 0 is entry 2.
            ExpectSingle( result.m_value_min[size_t( s * kinds + k )], *std::min_element( want.begin(), want.end() ), "min value" );
            ExpectSingle( result.m_value_max[size_t( s * kinds + k )], *std::max_element( want.begin(), want.end() ), "max value" );
        }
        loads.freeValue();
    }
}

INSTANTIATE_TEST_SUITE_P( Grids, FieldOracleTest, ::testing::Values( "uniform", "rectilinear", "irregular", "interleaved", "flat" ) );

} // end of namespace
