#include "filter/division/FilterWrite.h"

#include "filter/log/FilterLogger.h"

#include <cinttypes>

namespace glim
{
namespace filter
{

namespace
{

void Corner( const float p[3] )
{
    FilterLogger::instance().log( FilterLogger::Information, "%20.8f,%20.8f,%20.8f\n", p[0], p[1], p[2] );
}

} // end of namespace

int32_t FilterWrite::write_gvi( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    info->m_path = info->param->out_dir + "/" + info->param->out_prefix + ".gvi";
    if ( this->writesFiles() ) return this->filesNotWritten();
    const int64_t N = info->m_nvolumes;
    if ( N < 0 || info->m_tree_size < N || info->m_tree.size() < static_cast<size_t>( info->m_tree_size ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The subvolume tree does not hold the %" PRId64 " subvolumes.\n", N );
        return 255;
    }
    FilterLogger& log = FilterLogger::instance();
    log.log( FilterLogger::Information, "all min-max\n" );
    Corner( min );
    Corner( max );
    for ( int64_t p = 0; p < N; ++p )
    {
        const int64_t leaf = info->m_tree_size - N + p;
        log.log( FilterLogger::Information, "min-max %04" PRId64 ":\n", leaf );
        Corner( info->m_tree[static_cast<size_t>( leaf )].min );
        Corner( info->m_tree[static_cast<size_t>( leaf )].max );
    }
    return 0;
}

int32_t FilterWrite::write_gvi_value()
{
    if ( !this->ready() ) return 255;
    if ( this->writesFiles() ) return this->filesNotWritten();
    const int64_t slots = info->m_nkinds > 0 ? info->m_nkinds : 0;
    const int64_t steps = info->m_nsteps > 0 ? info->m_nsteps : 0;
    const size_t n = static_cast<size_t>( slots * steps );
    if ( info->m_value_max.size() < n || info->m_value_min.size() < n || info->mt_nullflag.size() < n ||
         info->mt_nulldata.size() < n )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The value ranges do not cover %" PRId64 " steps of %" PRId64 " slots.\n", steps,
                         slots );
        return 255;
    }
    FilterLogger& log = FilterLogger::instance();
    for ( int64_t i = 0; i < steps; ++i )
    {
        log.log( FilterLogger::Information, "step:%" PRId64 "\n", i );
        for ( int64_t s = 0; s < slots; ++s )
        {
            const size_t k = static_cast<size_t>( i * slots + s );
            log.log( FilterLogger::Information, "flag :  %19d, data : %20.12f\n", info->mt_nullflag[k], info->mt_nulldata[k] );
            log.log( FilterLogger::Information, "[%zu] maxv : %20.12f, minv : %20.12f\n", k, info->m_value_max[k],
                     info->m_value_min[k] );
        }
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
