#ifndef GLIM_TESTS_FILTER_AVS_UCD_TEST_MODEL_H
#define GLIM_TESTS_FILTER_AVS_UCD_TEST_MODEL_H

#include "filter/division/SubvolumeCounting.h"
#include "filter/model/GlimFilterInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Rows of numbers, one per line, as the fixture scripts write them.
inline std::vector<std::vector<double>> ReadRows( const std::string& path )
{
    std::vector<std::vector<double>> rows;
    std::ifstream in( path );
    std::string line;
    while ( std::getline( in, line ) )
    {
        std::istringstream words( line );
        std::vector<double> row;
        double v;
        while ( words >> v ) row.push_back( v );
        rows.push_back( row );
    }
    return rows;
}

// Readies a model whose geometry was read for its steps, as the conversion does: connections as node
// positions, the node-to-element lists, and room for the values and the ranges of every step.
inline void PrepareSteps( glim::filter::GlimFilterInfo& info )
{
    using namespace glim::filter;
    info.m_nodes_per_type = UcdNodesPerType;
    info.numpe = info.numpe_geom = info.numpe_div = info.numpe_spare = 1;
    if ( info.param->nodesearch )
    {
        ASSERT_EQ( connect_osrt( &info ), 0 );
        info.param->nodesearch = 0;
    }
    info.m_nsteps = static_cast<int32_t>( info.param->end_step - info.param->start_step + 1 );
    const int64_t ranges = int64_t( info.m_nsteps ) * info.m_nkinds;
    ASSERT_TRUE( info.m_value_max.allocate( ranges ) && info.m_value_min.allocate( ranges ) &&
                 info.mt_nullflag.allocate( ranges ) && info.mt_nulldata.allocate( ranges ) );
    ASSERT_TRUE( info.m_values.allocate( info.m_nnodes * info.m_nkinds ) );
    if ( info.m_nelemcomponents > 0 )
    {
        ASSERT_TRUE( info.m_node_nelems.allocate( info.m_nnodes ) && info.m_node_elem_start.allocate( info.m_nnodes ) );
        ASSERT_EQ( set_element_in_node( &info ), 0 );
    }
}

// m_values of the model against the expected node rows, and the step's ranges against theirs (null
// values of kinds with a null flag left out).
inline void ExpectStep( const glim::filter::GlimFilterInfo& info, const std::vector<std::vector<double>>& rows, int step )
{
    const int64_t nkinds = info.m_nkinds;
    ASSERT_EQ( static_cast<int64_t>( rows.size() ), info.m_nnodes );
    const int64_t slot = ( step - info.param->start_step ) * nkinds;
    for ( int64_t k = 0; k < nkinds; ++k )
    {
        double max = -3.4028235e38, min = 3.4028235e38;
        for ( int64_t j = 0; j < info.m_nnodes; ++j )
        {
            ASSERT_EQ( static_cast<int64_t>( rows[j].size() ), nkinds );
            const double want = rows[j][k];
            const float got = info.m_values[j * nkinds + k];
            EXPECT_NEAR( got, want, 1e-5 * ( 1.0 + std::fabs( want ) ) ) << "node " << j << " kind " << k << " step " << step;
            if ( info.m_nullflag[k] && static_cast<float>( want ) == info.m_nulldata[k] ) continue;
            max = std::max( max, want );
            min = std::min( min, want );
        }
        EXPECT_NEAR( info.m_value_max[slot + k], max, 1e-5 * ( 1.0 + std::fabs( max ) ) ) << "kind " << k;
        EXPECT_NEAR( info.m_value_min[slot + k], min, 1e-5 * ( 1.0 + std::fabs( min ) ) ) << "kind " << k;
        EXPECT_EQ( info.mt_nullflag[slot + k], info.m_nullflag[k] );
    }
}

inline std::string Label( const glim::filter::ComponentLabel& label ) { return std::string( label.begin(), label.end() ); }

#endif
