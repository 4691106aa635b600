/*
 * Splits a model's elements into subvolumes as runs of consecutive element indices, unless
 * create_division picks the octree class. create_tree_struct sets the number of subvolumes and the
 * root box; the distribution methods differ only in the dimensions they pass to distribute, which
 * numbers and counts the elements and then builds the list of each subvolume. All results are kept
 * in info, whose element and subvolume arrays must be allocated, with the counts at zero, before a
 * distribution.
 */
#include "filter/division/FilterDivision.h"

#include "filter/division/FilterDivisionOctree.h"
#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace glim
{
namespace filter
{

int32_t PlainSubvolumeOf( int64_t e, int64_t M, int64_t N )
{
    if ( N <= 1 ) return 0;
    // With fewer elements than subvolumes q would be 0 and the division by it undefined, so this
    // case is stopped first.
    if ( M < N )
    {
        std::printf( "[ERROR] too small model.[m_nelements=%" PRId64 ",m_nvolumes=%" PRId64 "]\n", M, N );
        FilterLogger::fatalExit();
    }
    const int64_t q = M / N;
    const int64_t p = e / q;
    // The last subvolume also takes the remainder of M / N: for M = 10 and N = 3, q is 3, element
    // 9 gives p = 3, clamped to 2, and the sizes are 3, 3 and 4.
    return static_cast<int32_t>( p > N - 1 ? N - 1 : p );
}

std::unique_ptr<FilterDivision> create_division( int32_t division_type, GlimFilterInfo* info )
{
    if ( division_type == 8 ) return std::make_unique<FilterDivisionOctree>( info );
    return std::make_unique<FilterDivision>( info );
}

int32_t FilterDivision::count_volumes()
{
    if ( !this->ready() ) return 0;
    info->m_nvolumes = info->param->n_division > 0 ? info->param->n_division : 1;
    return info->m_nvolumes;
}

void FilterDivision::setRoot( const float min[3], const float max[3] )
{
    TreeNode& root = info->m_tree[0];
    root.parent = -1;
    for ( int a = 0; a < 3; ++a )
    {
        root.max[a] = max[a];
        root.min[a] = min[a];
    }
}

int32_t FilterDivision::create_tree_struct( const float min[3], const float max[3] )
{
    if ( !this->ready() ) return 255;
    // Slot 0 is the root and slots 1 to N match the subvolume numbers p + 1 that distribute
    // stores. Only the root is filled here.
    const int64_t size = int64_t( this->count_volumes() ) + 1;
    if ( !info->m_tree.allocate( size ) )
    {
        info->m_tree_size = 0;
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(tree).\n" );
        return 255;
    }
    info->m_tree_size = size;
    this->setRoot( min, max );
    return 0;
}

bool FilterDivision::distributionArrays() const
{
    const int64_t M = info->m_nelements;
    const int64_t N = info->m_nvolumes;
    // Element indices are kept in 32 bits.
    const bool fits = M >= 0 && M <= int64_t( std::numeric_limits<uint32_t>::max() ) &&
                      ( M == 0 || N >= 1 ) && info->m_subvolume_num.size() >= static_cast<uint64_t>( M ) &&
                      info->m_elems_per_subvolume.size() >= static_cast<uint64_t>( N > 0 ? N : 0 );
    if ( !fits )
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The division's arrays do not fit the model (%" PRId64 " elements, %" PRId64
                         " subvolumes).\n",
                         M, N );
    return fits;
}

bool FilterDivision::structuredCells( bool three_d, int64_t cells[3] ) const
{
    const FilterParam& p = *info->param;
    // A 2D grid gets a third dimension of 2 to yield one layer of cells, while its nodes are
    // counted as a single layer below: 4 x 3 nodes give 3 x 2 x 1 cells and 12 nodes.
    const int64_t dims[3] = { p.dim1, p.dim2, three_d ? p.dim3 : 2 };
    int64_t ncells = 1;
    int64_t nnodes = 1;
    bool fits = true;
    for ( int a = 0; a < 3; ++a )
    {
        cells[a] = dims[a] > 1 ? dims[a] - 1 : 0;
        const int64_t nodes = a == 2 && !three_d ? 1 : ( dims[a] > 0 ? dims[a] : 0 );
        fits = fits && !__builtin_mul_overflow( ncells, cells[a], &ncells ) &&
               !__builtin_mul_overflow( nnodes, nodes, &nnodes );
    }
    // Node numbers of the corners are kept in 32 bits and index the model's nodes.
    fits = fits && ncells == info->m_nelements && nnodes <= info->m_nnodes &&
           nnodes <= int64_t( std::numeric_limits<uint32_t>::max() ) &&
           info->m_elem_base.size() >= static_cast<uint64_t>( ncells );
    if ( !fits )
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The grid of %" PRId64 " x %" PRId64 " x %" PRId64 " nodes does not match the model (%" PRId64
                         " nodes, %" PRId64 " elements).\n",
                         dims[0], dims[1], three_d ? dims[2] : int64_t( 1 ), info->m_nnodes, info->m_nelements );
    return fits;
}

int32_t FilterDivision::buildElementLists( int64_t first_leaf )
{
    const int64_t M = info->m_nelements;
    const int64_t N = info->m_nvolumes;
    uint32_t* counts = info->m_elems_per_subvolume.get();
    auto& lists = info->m_subvolume_elem_lists;
    lists.clear();
    try
    {
        lists.resize( static_cast<size_t>( N ) );
    }
    catch ( const std::bad_alloc& )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_elem_lists).\n" );
        return 255;
    }
    int64_t sum = 0;
    for ( int64_t p = 0; p < N; ++p )
    {
        if ( !lists[p].allocate( counts[p] ) )
        {
            lists.clear();
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_subvolume_elem_lists).\n" );
            return 255;
        }
        sum += counts[p];
        // The counts have sized the lists and now serve as fill positions; they are back at their
        // old values once every element is placed.
        counts[p] = 0;
    }
    // The fill below does not check list bounds, so the counts must add up to M first. Counts left
    // over from an earlier distribution would make the sum too large.
    if ( sum != M ) return 255;
    for ( int64_t e = 0; e < M; ++e )
    {
        // The stored numbers start at first_leaf, which is taken off to get the list index. As e
        // rises, each list ends up in ascending element order.
        const int64_t p = int64_t( info->m_subvolume_num[e] ) - first_leaf;
        lists[p][counts[p]++] = static_cast<uint32_t>( e );
    }
    return 0;
}

int32_t FilterDivision::distribute( int32_t dimensions )
{
    if ( !info ) return 255;
    if ( dimensions && !info->param ) return 255;
    if ( !this->distributionArrays() ) return 255;
    const int64_t M = info->m_nelements;
    const int64_t N = info->m_nvolumes;
    // Without a grid the elements form a single row, and the triple loop below becomes one loop
    // over e.
    int64_t cells[3] = { M, 1, 1 };
    if ( dimensions && !this->structuredCells( dimensions == 3, cells ) ) return 255;
    const int64_t d1 = dimensions ? info->param->dim1 : 0;
    const int64_t s = dimensions ? info->param->dim1 * info->param->dim2 : 0;

    int64_t e = 0;
    for ( int64_t k = 0; k < cells[2]; ++k )
        for ( int64_t j = 0; j < cells[1]; ++j )
            for ( int64_t i = 0; i < cells[0]; ++i, ++e )
            {
                const int32_t p = PlainSubvolumeOf( e, M, N );
                info->m_subvolume_num[e] = static_cast<uint32_t>( p + 1 );
                ++info->m_elems_per_subvolume[p];
                // The 1-based node number of the cell's lowest corner, i running fastest: for dim1
                // = 4 and dim2 = 3, cell i = j = k = 1 gives 1 + 1 + 4 + 12 = 18. The node limit
                // in structuredCells keeps it within 32 bits.
                if ( dimensions ) info->m_elem_base[e] = static_cast<uint32_t>( 1 + i + j * d1 + k * s );
            }
    return this->buildElementLists( 1 );
}

int32_t FilterDivision::distribution_structure_3d()
{
    return this->distribute( 3 );
}

int32_t FilterDivision::distribution_structure_2d()
{
    return this->distribute( 2 );
}

int32_t FilterDivision::distribution_unstructure()
{
    return this->distribute( 0 );
}

} // end of namespace filter
} // end of namespace glim
