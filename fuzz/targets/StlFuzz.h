// What the two STL targets share: the input written as the model's STL file, read in one form, and
// the model checked against what a read that succeeds must give.
#ifndef GLIM_FUZZ_TARGETS_STL_FUZZ_H
#define GLIM_FUZZ_TARGETS_STL_FUZZ_H

#include "filter/model/GlimFilterInfo.h"
#include "filter/stl/FilterIoStl.h"
#include "fuzz/common/FuzzFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    // A directory that does not exist: every log record is dropped instead of filling a file.
    const std::string logs = glim_fuzz::ScratchDirectory() + "/no_logs/filter";
    setenv( "FILTER_LOGFILE", logs.c_str(), 1 );
    setenv( "FILTER_ERRFILE", logs.c_str(), 1 );
    return 0;
}

namespace glim_fuzz
{

inline void ReadStl( const uint8_t* data, size_t size, int32_t format )
{
    using namespace glim::filter;
    WriteScratchFile( "input.stl", data, size );
    GlimFilterInfo info;
    info.param->in_dir = ScratchDirectory();
    info.param->geom_file = "input.stl";
    info.param->input_format = format;
    if ( ReadStlGeometry( info ) != 0 ) return;

    const int64_t n = info.m_nelements;
    if ( n < 1 || info.m_nnodes != 3 * n || info.m_connectsize != 3 * n ) std::abort();
    if ( info.m_coords.size() != static_cast<size_t>( 9 * n ) || info.m_connections.size() != static_cast<size_t>( 3 * n ) ||
         info.m_ids.size() != static_cast<size_t>( 3 * n ) || info.m_types[TriangleElement] != n )
        std::abort();
    for ( int64_t i = 0; i < 3 * n; ++i )
    {
        if ( info.m_connections[i] != static_cast<uint32_t>( i + 1 ) ) std::abort();
        for ( int axis = 0; axis < 3; ++axis )
        {
            const float c = info.m_coords[3 * i + axis];
            if ( !std::isfinite( c ) || c < info.m_min[axis] || c > info.m_max[axis] ) std::abort();
        }
    }
    if ( format == glim::filter::FilterParam::StlBinaryInput )
    {
        // The records the count asks for lie in the input, and the coordinates are theirs.
        if ( size < 84 || static_cast<uint64_t>( n ) > ( size - 84 ) / 50 ) std::abort();
        if ( std::memcmp( info.m_coords.get(), data + 84 + 12, 36 ) != 0 ) std::abort();
    }
    if ( ReadStlStep( info, 1 ) != 0 ) std::abort();
}

} // end of namespace glim_fuzz

#endif
