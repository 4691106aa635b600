/*
 * Writes the geometry and values of the subvolumes into shared files, in one of two layouts:
 * out_num files that each hold a range of subvolumes, or one coordinate file, one connection file
 * and one value file per step. Each writer walks the owned subvolumes in ascending order, gathers
 * one, writes it and moves its offsets on by that subvolume's size. write_geom_aggregate settles
 * out_num and the ranges in m_vol_num that write_value_per_vol reads, so it has to run first.
 * Gathering takes place even when no file is opened, and failures come back as 255.
 */
#include "filter/division/FilterWrite.h"

#include "filter/division/SubvolumeCounting.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <vector>

namespace glim
{
namespace filter
{

// i counts from zero, while set_geom is given i + 1. set_geom is reached only once the nodes are
// set, and the id is recorded, still from zero, only when both succeeded.
int32_t FilterWrite::gatherSubvolume( int32_t i, uint64_t node_offset, uint64_t elem_offset )
{
    const int64_t nodes = info->m_nodes_per_subvolume[size_t( i )];
    const int64_t elems = info->m_elems_per_subvolume[size_t( i )];
    if ( set_node_in_subvolume( nodes, static_cast<int64_t>( node_offset ), info ) != 0 ||
         this->set_geom( i + 1, elems, nodes, node_offset, elem_offset ) != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "set_geom error.\n" );
        return 255;
    }
    info->m_subvolume_ids.push_back( static_cast<uint32_t>( i ) );
    return 0;
}

int32_t FilterWrite::write_value_aggregate( std::FILE* file, int64_t nnodes, uint64_t node_offset )
{
    // Swapping with an empty temporary gives the old buffer back before the next gathering;
    // clear() would keep its capacity.
    std::vector<float>().swap( info->m_gathered_values );
    return this->gather_values( file, info->m_nkinds, info->param->component, nnodes, node_offset );
}

int32_t FilterWrite::write_geom_aggregate()
{
    if ( !this->ready() || !this->subvolumeTables() ) return 255;
    FilterParam& p = *info->param;
    const int32_t N = info->m_nvolumes;
    // Zero asks for one file per subvolume. The result is stored in the parameters because
    // write_value_per_vol and the .gvi header read it there. With no subvolumes it stays zero and
    // is refused below.
    if ( p.out_num == 0 ) p.out_num = N;
    if ( p.out_num < 1 || p.out_num > INT32_MAX )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%" PRId64 " output files cannot hold %d subvolumes.\n", p.out_num, N );
        return 255;
    }
    // Subvolumes are dealt to the files in turn; each file keeps a consecutive range.
    const int32_t files = static_cast<int32_t>( p.out_num );
    VolumeNumbers& v = info->m_vol_num;
    if ( !v.first.allocate( files ) || !v.last.allocate( files ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_vol_num).\n" );
        return 255;
    }
    v.count.release();
    for ( int32_t k = 0; k < files; ++k )
    {
        // The first N % files files take one subvolume more: 10 subvolumes in 4 files give 3, 3, 2
        // and 2, hence the ranges 0-2, 3-5, 6-7 and 8-9. With more files than subvolumes, the
        // surplus files get last = first - 1, an empty range.
        const int32_t count = N / files + ( k < N % files ? 1 : 0 );
        v.first[k] = k == 0 ? 0 : v.last[k - 1] + 1;
        v.last[k] = v.first[k] + count - 1;
    }
    // The offsets run on from file to file and count owned subvolumes only, as skipped ones do not
    // advance them.
    uint64_t a = 0, b = 0;
    for ( int32_t k = 0; k < files; ++k )
    {
        const std::string name = this->leaf( "_%07d_%07d.dat", k + 1, files );
        std::FILE* file = nullptr;
        if ( this->writesFiles() )
        {
            if ( !this->filesWritable() || !( file = this->files().open( name, false ) ) ) return 255;
            const int32_t range[2] = { v.first[k], v.last[k] };
            if ( !this->writeWords( file, range, 2, name ) ) return this->closeFile( file, name, false ), 255;
        }
        for ( int32_t i = v.first[k]; i <= v.last[k]; ++i )
        {
            if ( !this->ownsSubvolume( i ) ) continue;
            const int64_t nodes = info->m_nodes_per_subvolume[size_t( i )];
            // Coordinates and connections share one stream here, so the final true fixes the
            // layout: connections, then coordinates.
            if ( this->gatherSubvolume( i, a, b ) != 0 ||
                 ( file && !this->writeGeometry( file, name, file, name, nodes, true ) ) )
            {
                if ( file ) this->closeFile( file, name, false );
                return 255;
            }
            a += uint64_t( nodes );
            b += info->m_elems_per_subvolume[size_t( i )];
        }
        if ( file && !this->closeFile( file, name, true ) ) return 255;
    }
    return 0;
}

int32_t FilterWrite::write_value_per_vol( int32_t /*step*/ )
{
    if ( !this->ready() || !this->subvolumeTables() ) return 255;
    const VolumeNumbers& v = info->m_vol_num;
    const int64_t files = info->param->out_num;
    if ( files < 1 || v.first.size() < size_t( files ) || v.last.size() < size_t( files ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "write_value_per_vol error.\n" );
        return 255;
    }
    uint64_t a = 0;
    for ( int32_t k = 0; k < int32_t( files ); ++k )
    {
        const std::string name = this->leaf( "_%07d_%07d.dat", k + 1, int32_t( files ) );
        std::FILE* file = nullptr;
        if ( this->writesFiles() && !( file = this->files().open( name, true ) ) ) return 255;
        // gather_values receives the stream but not its name, so the name is left here beforehand.
        m_value_leaf = name;
        bool written = true;
        for ( int32_t i = v.first[k]; written && i <= v.last[k]; ++i )
        {
            if ( !this->ownsSubvolume( i ) ) continue;
            const int64_t nodes = info->m_nodes_per_subvolume[size_t( i )];
            // A failure ends the inner loop through its condition, so the file is still closed
            // below before the error is returned.
            written = this->write_value_aggregate( file, nodes, a ) == 0;
            a += uint64_t( nodes );
        }
        if ( file ) written = this->closeFile( file, name, written );
        if ( !written )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "write_value_per_vol error.\n" );
            return 255;
        }
    }
    return 0;
}

int32_t FilterWrite::write_geom_step_aggregate()
{
    if ( !this->ready() || !this->subvolumeTables() ) return 255;
    const std::string coords = this->leaf( "_coord.dat" );
    const std::string connections = this->leaf( "_connect.dat" );
    std::FILE* c = nullptr;
    std::FILE* e = nullptr;
    if ( this->writesFiles() )
    {
        if ( !this->filesWritable() || !( c = this->files().open( coords, false ) ) ) return 255;
        if ( !( e = this->files().open( connections, false ) ) ) return this->closeFile( c, coords, false ), 255;
    }
    bool written = true;
    uint64_t a = 0, b = 0;
    for ( int32_t i = 0; written && i < info->m_nvolumes; ++i )
    {
        if ( !this->ownsSubvolume( i ) ) continue;
        const int64_t nodes = info->m_nodes_per_subvolume[size_t( i )];
        // Both streams are open or neither is, so testing c alone is enough.
        written = this->gatherSubvolume( i, a, b ) == 0 && ( !c || this->writeGeometry( c, coords, e, connections, nodes ) );
        a += uint64_t( nodes );
        b += info->m_elems_per_subvolume[size_t( i )];
    }
    if ( c )
    {
        written = this->closeFile( c, coords, written );
        // The result of the first close is passed into the second, so both files are closed and a
        // failure of either one remains.
        written = this->closeFile( e, connections, written );
    }
    return written ? 0 : 255;
}

int32_t FilterWrite::write_value_step_aggregate( int32_t step )
{
    if ( !this->ready() || !this->subvolumeTables() ) return 255;
    const std::string name = this->leaf( "_%05d_value.dat", step );
    std::FILE* file = nullptr;
    if ( this->writesFiles() && !( file = this->files().open( name, false ) ) ) return 255;
    m_value_leaf = name;
    bool written = true;
    uint64_t a = 0;
    for ( int32_t i = 0; written && i < info->m_nvolumes; ++i )
    {
        if ( !this->ownsSubvolume( i ) ) continue;
        const int64_t nodes = info->m_nodes_per_subvolume[size_t( i )];
        written = this->write_value_aggregate( file, nodes, a ) == 0;
        a += uint64_t( nodes );
    }
    if ( file ) written = this->closeFile( file, name, written );
    if ( written ) return 0;
    GLIM_FILTER_LOG( FilterLogger::Error, "set_value error.\n" );
    return 255;
}

} // end of namespace filter
} // end of namespace glim
