#ifndef GLIM_TESTS_FILTER_AVS_ONE_SUBVOLUME_H
#define GLIM_TESTS_FILTER_AVS_ONE_SUBVOLUME_H

#include "filter/driver/GlimFilter.h"

#include <gtest/gtest.h>

#include <string>

// Converts the input of a parameter file into one subvolume and hands the result to `loads`, a
// driver of its own, as the server's filter-backed files take theirs.
inline ::testing::AssertionResult ConvertIntoOneSubvolume( const std::string& param, glim::filter::GlimFilter& loads )
{
    glim::filter::GlimFilter convert;
    convert.info->param->division_type = 1;
    convert.info->param->n_division = 0;
    const int32_t result = convert.loadGlimFilter( param.c_str() );
    if ( result != 0 || convert.results.size() != 1 )
        return ::testing::AssertionFailure() << "the conversion gave " << result << " and " << convert.results.size() << " results";
    delete loads.info;
    loads.info = convert.results[0].release();
    if ( loads.info->m_nvolumes != 1 ) return ::testing::AssertionFailure() << loads.info->m_nvolumes << " subvolumes";
    return ::testing::AssertionSuccess();
}

#endif
