#ifndef GLIM_TESTS_FILTER_PLOT3D_PLOT3D_FILES_H
#define GLIM_TESTS_FILTER_PLOT3D_PLOT3D_FILES_H

#include "filter/model/GlimFilterInfo.h"
#include "filter/plot3d/FilterIoPlot3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plot3d_test
{

// Binary PLOT3D numbers and records, written byte by byte as the layout gives them.
struct Bytes
{
    bool big = false;

    template <typename T>
    std::string number( T v ) const
    {
        char b[sizeof( T )];
        std::memcpy( b, &v, sizeof v );
        if ( big )
            for ( size_t i = 0; i < sizeof v / 2; ++i ) std::swap( b[i], b[sizeof v - 1 - i] );
        return std::string( b, sizeof v );
    }
    std::string ints( const std::vector<int32_t>& v ) const
    {
        std::string s;
        for ( int32_t x : v ) s += this->number( x );
        return s;
    }
    std::string reals( const std::vector<double>& v, bool dbl ) const
    {
        std::string s;
        for ( double x : v ) s += dbl ? this->number( x ) : this->number( float( x ) );
        return s;
    }
    // The payload framed by its length before and after, or bare.
    std::string record( const std::string& payload, bool markers, int32_t length_change = 0 ) const
    {
        if ( !markers ) return payload;
        const std::string n = this->number( int32_t( payload.size() ) + length_change );
        return n + payload + this->number( int32_t( payload.size() ) );
    }
};

// One block's arrays as the chain reads them: its coordinates and the rows of every value slot.
struct BlockRead
{
    int64_t dims[3] = { 0, 0, 0 };
    std::vector<float> coords;
    std::vector<float> values;
    int32_t kinds = 0;
    std::vector<float> min, max; // the step's range per slot
};

// Sets up block after block of the model's PLOT3D input and reads its coordinates and the
// values of `step`, as the conversion does; false (with a gtest failure) at the first failure.
inline bool ReadBlocks( glim::filter::GlimFilterInfo& info, int32_t step, std::vector<BlockRead>& blocks )
{
    using namespace glim::filter;
    FilterIoPlot3d reader( &info );
    if ( reader.read_plot3d_setup() != 0 ) return false;
    const int64_t s = step - info.param->start_step;
    for ( int32_t b = 0; b < info.m_nblocks; ++b )
    {
        info.m_block = b;
        if ( reader.setup_plot3d_block() != 0 ) return false;
        BlockRead r;
        r.dims[0] = info.param->dim1;
        r.dims[1] = info.param->dim2;
        r.dims[2] = info.param->dim3;
        r.kinds = info.m_nkinds;
        const int64_t n = info.m_nnodes;
        const int64_t K = info.m_nkinds;
        const int64_t ranges = int64_t( info.param->end_step - info.param->start_step + 1 ) * K;
        if ( !info.m_coords.allocate( 3 * n ) || !info.m_values.allocate( n * K ) || !info.m_value_min.allocate( ranges ) ||
             !info.m_value_max.allocate( ranges ) )
            return false;
        if ( reader.read_block_coordinates() != 0 || reader.plot3d_getBlockValuesForTstep( step ) != 0 ) return false;
        r.coords.assign( info.m_coords.get(), info.m_coords.get() + 3 * n );
        r.values.assign( info.m_values.get(), info.m_values.get() + n * K );
        r.min.assign( info.m_value_min.get() + s * K, info.m_value_min.get() + ( s + 1 ) * K );
        r.max.assign( info.m_value_max.get() + s * K, info.m_value_max.get() + ( s + 1 ) * K );
        blocks.push_back( std::move( r ) );
    }
    return true;
}

} // end of namespace plot3d_test

#endif
