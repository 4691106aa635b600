#include "filter/division/FilterWrite.h"

#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

bool Holds32( const FilterArray<uint32_t>& array, int32_t n )
{
    return n >= 0 && array.size() >= size_t( n );
}

void Corner( const float p[3] )
{
    FilterLogger::instance().log( FilterLogger::Information, "%20.8f,%20.8f,%20.8f\n", p[0], p[1], p[2] );
}

} // end of namespace

int32_t FilterWrite::write_gvi( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    info->m_path = info->param->out_dir + "/" + info->param->out_prefix + ".gvi";
    const int64_t N = info->m_nvolumes;
    if ( N < 0 || info->m_tree_size < N || info->m_tree.size() < static_cast<size_t>( info->m_tree_size ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The subvolume tree does not hold the %" PRId64 " subvolumes.\n", N );
        return 255;
    }
    if ( this->writesFiles() && this->writeGviHeader( min, max ) != 0 ) return 255;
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
    if ( !this->writesFiles() ) return 0;
    if ( this->writeGviRanges() != 0 || !this->files().commit() )
    {
        this->files().discard();
        return 255;
    }
    return 0;
}

int32_t FilterWrite::writeGviHeader( const float min[3], const float max[3] )
{
    const FilterParam& p = *info->param;
    const int32_t N = info->m_nvolumes;
    int64_t first = 0, slots = 0;
    if ( !this->filesWritable() || !this->valueSlots( info->m_nkinds, p.component, first, slots ) ) return 255;
    if ( !Holds32( info->m_nodes_per_subvolume, N ) || !Holds32( info->m_elems_per_subvolume, N ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The per-subvolume counts do not cover the %d subvolumes.\n", N );
        return 255;
    }
    // Counts held in 64 bits go out as their low 32 bits.
    const int32_t head[9] = { int32_t( info->m_nnodes ),
                              int32_t( info->m_nelements ),
                              info->m_element_type,
                              p.file_type == 0 ? 0 : p.file_type == 1 ? 1 : 2,
                              int32_t( p.out_num ),
                              int32_t( slots ),
                              int32_t( p.start_step ),
                              int32_t( p.end_step ),
                              N };
    std::vector<float> boxes( min, min + 3 );
    boxes.insert( boxes.end(), max, max + 3 );
    for ( int32_t i = 0; i < N; ++i )
    {
        const TreeNode& leaf = info->m_tree[size_t( info->m_tree_size - N + i )];
        boxes.insert( boxes.end(), leaf.min, leaf.min + 3 );
        boxes.insert( boxes.end(), leaf.max, leaf.max + 3 );
    }
    const std::string name = this->leaf( ".gvi" );
    std::FILE* file = this->files().open( name, false );
    if ( !file ) return 255;
    const bool written = this->writeWords( file, head, 9, name ) && this->writeWords( file, boxes.data(), 6, name ) &&
                         this->writeWords( file, info->m_nodes_per_subvolume.get(), size_t( N ), name ) &&
                         this->writeWords( file, info->m_elems_per_subvolume.get(), size_t( N ), name ) &&
                         this->writeWords( file, boxes.data() + 6, 6 * size_t( N ), name );
    return this->closeFile( file, name, written ) ? 0 : 255;
}

int32_t FilterWrite::writeGviRanges()
{
    int64_t first = 0, slots = 0;
    if ( !this->valueSlots( info->m_nkinds, info->param->component, first, slots ) ) return 255;
    std::vector<float> ranges;
    for ( int64_t i = 0; i < info->m_nsteps; ++i )
        for ( int64_t s = first; s < first + slots; ++s )
        {
            const size_t k = static_cast<size_t>( i * info->m_nkinds + s );
            ranges.push_back( info->m_value_min[k] );
            ranges.push_back( info->m_value_max[k] );
        }
    const std::string name = this->leaf( ".gvi" );
    std::FILE* file = this->files().open( name, true );
    if ( !file ) return 255;
    const bool written = this->writeWords( file, ranges.data(), ranges.size(), name );
    return this->closeFile( file, name, written ) ? 0 : 255;
}

} // end of namespace filter
} // end of namespace glim
