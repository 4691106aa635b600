/*
 * Builds the .gvi index of a run: a header with counts, steps and bounding boxes, followed by the
 * value ranges of each step. write_gvi or write_gvi_multi creates the file, and write_gvi_value or
 * its multi form then continues it and commits the whole file set, so the header call must come
 * first. The multi forms are called once per block; they merge into m_merged, m_merged_min and
 * m_merged_max and write only at the last block. The figures are also logged, whether or not files
 * are written.
 */
#include "filter/division/FilterWrite.h"

#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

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

// summary() reads the last N tree entries and N entries of both count tables without checks of its
// own, so this test has to pass first.
bool FilterWrite::gviTree() const
{
    const int64_t N = info->m_nvolumes;
    if ( N >= 0 && info->m_tree_size >= N && info->m_tree.size() >= static_cast<size_t>( info->m_tree_size ) &&
         info->m_nodes_per_subvolume.size() >= size_t( N ) && info->m_elems_per_subvolume.size() >= size_t( N ) )
        return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "The subvolume tree does not hold the %" PRId64 " subvolumes.\n", N );
    return false;
}

// The ranges are stored step by step, so 3 slots over 5 steps need 15 entries in each of the four
// arrays. Negative counts are taken as zero, and then nothing is required.
bool FilterWrite::gviRanges() const
{
    const int64_t slots = info->m_nkinds > 0 ? info->m_nkinds : 0;
    const int64_t steps = info->m_nsteps > 0 ? info->m_nsteps : 0;
    const size_t n = static_cast<size_t>( slots * steps );
    if ( info->m_value_max.size() >= n && info->m_value_min.size() >= n && info->mt_nullflag.size() >= n &&
         info->mt_nulldata.size() >= n )
        return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "The value ranges do not cover %" PRId64 " steps of %" PRId64 " slots.\n", steps,
                     slots );
    return false;
}

FilterWrite::GviSummary FilterWrite::summary( const float min[3], const float max[3] ) const
{
    GviSummary s;
    const int32_t N = info->m_nvolumes;
    s.nnodes = info->m_nnodes;
    s.nelements = info->m_nelements;
    std::copy( min, min + 3, s.min );
    std::copy( max, max + 3, s.max );
    // counts holds the N node counts first and the N element counts behind them, which is the
    // order they have in the file.
    s.counts.assign( info->m_nodes_per_subvolume.get(), info->m_nodes_per_subvolume.get() + N );
    s.counts.insert( s.counts.end(), info->m_elems_per_subvolume.get(), info->m_elems_per_subvolume.get() + N );
    for ( int32_t p = 0; p < N; ++p )
    {
        // The subvolumes are the last N entries of the tree: with 15 entries and 8 subvolumes, p =
        // 0 reads entry 7 and p = 7 reads entry 14. Each adds six floats to boxes, its minimum
        // corner and then its maximum.
        const TreeNode& leaf = info->m_tree[size_t( info->m_tree_size - N + p )];
        s.boxes.insert( s.boxes.end(), leaf.min, leaf.min + 3 );
        s.boxes.insert( s.boxes.end(), leaf.max, leaf.max + 3 );
    }
    return s;
}

void FilterWrite::logGvi( const GviSummary& s ) const
{
    FilterLogger& log = FilterLogger::instance();
    // Six floats make one box, so the number of subvolumes follows from the summary itself, single
    // or merged.
    const int64_t N = int64_t( s.boxes.size() / 6 );
    log.log( FilterLogger::Information, "all min-max\n" );
    Corner( s.min );
    Corner( s.max );
    for ( int64_t p = 0; p < N; ++p )
    {
        // The number logged is the position in the tree, not the subvolume number, so 8 subvolumes
        // in a tree of 15 start at 0007.
        log.log( FilterLogger::Information, "min-max %04" PRId64 ":\n", info->m_tree_size - N + p );
        Corner( &s.boxes[size_t( 6 * p )] );
        Corner( &s.boxes[size_t( 6 * p + 3 )] );
    }
}

int32_t FilterWrite::write_gvi( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    info->m_path = info->param->out_dir + "/" + info->param->out_prefix + ".gvi";
    if ( !this->gviTree() ) return 255;
    const GviSummary s = this->summary( min, max );
    // The header goes first, so a summary whose file failed is not logged.
    if ( this->writesFiles() && this->writeGviHeader( s ) != 0 ) return 255;
    this->logGvi( s );
    return 0;
}

int32_t FilterWrite::write_gvi_multi( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    info->m_path = info->param->out_dir + "/" + info->param->out_prefix + ".gvi";
    if ( !this->gviTree() ) return 255;
    GviSummary block = this->summary( min, max );
    // counts has two entries per subvolume, so unequal sizes mean unequal numbers of subvolumes,
    // and the merging below, entry by entry, would run past the shorter list.
    if ( m_merged && !this->firstBlock() && m_merged->counts.size() != block.counts.size() )
    {
        // Only files need the blocks to agree; the log then starts again from this block.
        GLIM_FILTER_LOG( FilterLogger::Error, "Block %d has %zu subvolumes, the blocks before it %zu.\n", info->m_block,
                         block.counts.size() / 2, m_merged->counts.size() / 2 );
        if ( this->writesFiles() ) return 255;
        m_merged.reset();
    }
    if ( this->firstBlock() || !m_merged )
        m_merged = std::make_unique<GviSummary>( std::move( block ) );
    else
    {
        GviSummary& m = *m_merged;
        m.nnodes += block.nnodes;
        m.nelements += block.nelements;
        for ( int a = 0; a < 3; ++a )
        {
            m.min[a] = std::min( m.min[a], block.min[a] );
            m.max[a] = std::max( m.max[a], block.max[a] );
        }
        for ( size_t i = 0; i < m.counts.size(); ++i ) m.counts[i] += block.counts[i];
        // Within each group of six, the first three floats are a minimum corner and the rest a
        // maximum: index 7 leaves 1 and takes the smaller value, index 10 leaves 4 and takes the
        // larger. The merged box thus encloses the boxes of all blocks so far.
        for ( size_t i = 0; i < m.boxes.size(); ++i )
            m.boxes[i] = i % 6 < 3 ? std::min( m.boxes[i], block.boxes[i] ) : std::max( m.boxes[i], block.boxes[i] );
    }
    if ( !this->lastBlock() ) return 0;
    // Taking the summary out of the member leaves it empty even if the header fails, so the next
    // series of blocks starts anew.
    const std::unique_ptr<GviSummary> merged = std::move( m_merged );
    if ( this->writesFiles() && this->writeGviHeader( *merged ) != 0 ) return 255;
    this->logGvi( *merged );
    GLIM_FILTER_LOG( FilterLogger::Error, "write_gvi_multi ONE TIME FREE\n" );
    return 0;
}

int32_t FilterWrite::write_gvi_value()
{
    if ( !this->ready() || !this->gviRanges() ) return 255;
    return this->writeGviValues( info->m_value_min.get(), info->m_value_max.get() );
}

int32_t FilterWrite::write_gvi_value_multi()
{
    if ( !this->ready() || !this->gviRanges() ) return 255;
    const size_t n = size_t( std::max( info->m_nkinds, 0 ) ) * size_t( std::max( info->m_nsteps, 0 ) );
    const float* min = info->m_value_min.get();
    const float* max = info->m_value_max.get();
    // The first block replaces what is stored, and so does a change in the number of ranges, since
    // the arrays could not be compared entry by entry.
    if ( this->firstBlock() || m_merged_min.size() != n )
    {
        m_merged_min.assign( min, min + n );
        m_merged_max.assign( max, max + n );
    }
    else
        for ( size_t k = 0; k < n; ++k )
        {
            m_merged_min[k] = std::min( m_merged_min[k], min[k] );
            m_merged_max[k] = std::max( m_merged_max[k], max[k] );
        }
    if ( !this->lastBlock() ) return 0;
    GLIM_FILTER_LOG( FilterLogger::Error, "Write_gvi_value %s.\n", info->m_path.c_str() );
    std::vector<float> merged_min, merged_max;
    // The swaps empty the members before writing, so no ranges are carried over, whatever the
    // outcome.
    merged_min.swap( m_merged_min );
    merged_max.swap( m_merged_max );
    const int32_t written = this->writeGviValues( merged_min.data(), merged_max.data() );
    GLIM_FILTER_LOG( FilterLogger::Error, "write_gvi_value_multi ONE TIME FREE\n" );
    return written;
}

int32_t FilterWrite::writeGviValues( const float* min, const float* max )
{
    const int64_t slots = info->m_nkinds > 0 ? info->m_nkinds : 0;
    const int64_t steps = info->m_nsteps > 0 ? info->m_nsteps : 0;
    FilterLogger& log = FilterLogger::instance();
    for ( int64_t i = 0; i < steps; ++i )
    {
        log.log( FilterLogger::Information, "step:%" PRId64 "\n", i );
        for ( int64_t s = 0; s < slots; ++s )
        {
            // Slots vary fastest: with 3 slots, step 2 and slot 1 give entry 7. The log covers all
            // slots, while the file below gets the chosen ones.
            const size_t k = static_cast<size_t>( i * slots + s );
            log.log( FilterLogger::Information, "flag :  %19d, data : %20.12f\n", info->mt_nullflag[k], info->mt_nulldata[k] );
            log.log( FilterLogger::Information, "[%zu] maxv : %20.12f, minv : %20.12f\n", k, max[k], min[k] );
        }
    }
    if ( !this->writesFiles() ) return 0;
    // The written ranges are those of the slots the value files hold.
    int64_t first = 0, count = 0;
    bool written = this->valueSlots( info->m_nkinds, info->param->component, first, count );
    std::vector<float> ranges;
    for ( int64_t i = 0; written && i < steps; ++i )
        for ( int64_t s = first; s < first + count; ++s )
        {
            const size_t k = static_cast<size_t>( i * slots + s );
            // The file takes each range as minimum, then maximum, the reverse of the log line
            // above.
            ranges.push_back( min[k] );
            ranges.push_back( max[k] );
        }
    const std::string name = this->leaf( ".gvi" );
    // Opening with true continues the file that writeGviHeader began; starting it afresh would
    // lose the header.
    std::FILE* file = written ? this->files().open( name, true ) : nullptr;
    written = file && this->closeFile( file, name, this->writeWords( file, ranges.data(), ranges.size(), name ) );
    // The file set is committed only after the ranges are written and closed. If any of these
    // steps fails, the set is discarded as a whole, not just the .gvi file.
    if ( !written || !this->files().commit() )
    {
        this->files().discard();
        return 255;
    }
    return 0;
}

int32_t FilterWrite::writeGviHeader( const GviSummary& s )
{
    const FilterParam& p = *info->param;
    const int32_t N = int32_t( s.boxes.size() / 6 );
    int64_t first = 0, slots = 0;
    if ( !this->filesWritable() || !this->valueSlots( info->m_nkinds, p.component, first, slots ) ) return 255;
    // Counts held in 64 bits go out as their low 32 bits.
    const int32_t head[9] = { int32_t( s.nnodes ),
                              int32_t( s.nelements ),
                              info->m_element_type,
                              p.file_type == 0 ? 0 : p.file_type == 1 ? 1 : 2,
                              int32_t( p.out_num ),
                              int32_t( slots ),
                              int32_t( p.start_step ),
                              int32_t( p.end_step ),
                              N };
    const std::string name = this->leaf( ".gvi" );
    std::FILE* file = this->files().open( name, false );
    if ( !file ) return 255;
    // After the nine integers come the overall corners, the counts and the boxes, with no padding
    // between them. For 8 subvolumes that is 9 + 3 + 3 + 16 + 48 = 79 words, or 316 bytes, and the
    // ranges follow from there.
    const bool written = this->writeWords( file, head, 9, name ) && this->writeWords( file, s.min, 3, name ) &&
                         this->writeWords( file, s.max, 3, name ) &&
                         this->writeWords( file, s.counts.data(), s.counts.size(), name ) &&
                         this->writeWords( file, s.boxes.data(), s.boxes.size(), name );
    return this->closeFile( file, name, written ) ? 0 : 255;
}

} // end of namespace filter
} // end of namespace glim
