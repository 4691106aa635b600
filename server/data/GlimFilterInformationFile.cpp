/*
 * Turns filter results held in memory into information files and answers questions about their
 * steps and subvolumes. load runs a temporary driver over a parameter file and passes its results
 * to Make, which checks the tables, copies the header data and hands the result to a new driver
 * inside the new file. From then on loadStep, gatherStepValues and releaseStep share
 * m_step_pending, which keeps a loaded step in memory until this file's subvolume has been
 * gathered. The driver pointer is tested before use, so a loader, which has none, answers with
 * false, null or an error value.
 */
#include "server/data/GlimFilterInformationFile.h"

#include "filter/driver/GlimFilter.h"
#include "filter/model/GlimFilterInfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>

using glim::filter::GlimFilter;
using glim::filter::GlimFilterInfo;

namespace
{

// An empty std::function tests as false, so without a maker a plain GlimFilter is used.
std::unique_ptr<GlimFilter> NewDriver( const GlimFilterInformationFile::DriverMaker& maker )
{
    return maker ? maker() : std::unique_ptr<GlimFilter>( new GlimFilter() );
}

bool FitsInt32( int64_t value )
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The first `count` entries of a table; false when it holds fewer.
template <typename T>
bool CopyTable( const glim::filter::FilterArray<T>& table, int32_t count, std::vector<uint32_t>& out )
{
    if ( count < 0 || table.size() < size_t( count ) ) return false;
    // A longer table is accepted and cut: with count 4 and six entries, the first four are copied.
    out.assign( table.get(), table.get() + count );
    return true;
}

} // end of namespace

GlimFilterInformationFile::GlimFilterInformationFile( DriverMaker maker ):
    m_maker( std::move( maker ) ), m_element_type_num( 0 ), m_output_list( nullptr ), m_nvolumes( 0 ),
    m_subvolume_nodes( nullptr ), m_filter_element_type( 0 ), m_subvolume_nodes_size( 0 ), m_step_pending( false )
{
}

// Defined here because the header only forward-declares GlimFilter, and the unique_ptr member
// needs the complete type to delete it.
GlimFilterInformationFile::~GlimFilterInformationFile() {}

bool GlimFilterInformationFile::hasFilter() const
{
    return m_driver != nullptr;
}

bool GlimFilterInformationFile::hasFilterInfo( int ) const
{
    return m_driver && m_driver->info;
}

bool GlimFilterInformationFile::isSubvolumeAssigned( int index, int /*rank*/, int ranks ) const
{
    if ( !m_driver || !m_driver->info ) return false;
    // A single rank takes every subvolume, so numpe_div and the driver's ownership test matter
    // only for other rank counts.
    if ( ranks == 1 ) return true;
    const int32_t numpe_div = m_driver->info->numpe_div;
    if ( numpe_div == 0 ) return false;
    if ( numpe_div == 1 ) return true;
    return m_driver->isOwnedSubvolume( index );
}

int GlimFilterInformationFile::loadStep( int step )
{
    if ( !m_driver ) return -1;
    const int result = m_driver->loadMpiSubvolume( step, m_filter_element_type );
    // Only a result of 0 marks the step as pending. After a failed load the flag is false, so
    // releaseStep goes on to freeValue.
    m_step_pending = result == 0;
    return result;
}

void GlimFilterInformationFile::releaseStep()
{
    if ( !m_driver || m_step_pending ) return;
    m_driver->freeValue();
}

int GlimFilterInformationFile::filterParameterValue() const
{
    if ( !m_driver || !m_driver->info || !m_driver->info->param ) return -1;
    return m_driver->info->param->division_type;
}

glim::filter::GlimFilter* GlimFilterInformationFile::getFilter() const
{
    return m_driver.get();
}

bool GlimFilterInformationFile::isSubvolumeHeld( int subvolume ) const
{
    if ( !m_driver || !m_driver->info || subvolume < 0 ) return false;
    const std::vector<uint32_t>& ids = m_driver->info->m_subvolume_ids;
    if ( size_t( subvolume ) >= ids.size() ) return false;
    return std::find( ids.begin(), ids.end(), uint32_t( subvolume ) ) != ids.end();
}

int GlimFilterInformationFile::gatherStepValues( int step, int subvolume ) const
{
    if ( !m_driver ) return 255;
    // Cleared before the read and whatever the read returns, so that the next releaseStep can free
    // the step. The member is mutable because this method is const.
    m_step_pending = false;
    return m_driver->readStepValue( step, subvolume, m_filter_element_type );
}

int GlimFilterInformationFile::load( const std::string& path )
{
    // This driver serves the conversion only. Each file made below gets a driver of its own from
    // the same maker.
    std::unique_ptr<GlimFilter> driver = NewDriver( m_maker );
    if ( !driver->info->param ) driver->info->param.reset( new glim::filter::FilterParam() );
    // One subvolume per result: the server's jobs are the results themselves.
    driver->info->param->division_type = 1;
    driver->info->param->n_division = 0;
    driver->count_cellTypes( path.c_str() );
    m_path = path;
    if ( driver->loadGlimFilter( path.c_str() ) != 0 ) return -1;

    for ( std::unique_ptr<GlimFilterInfo>& result : driver->results )
    {
        // The first empty result, or the first without parameters, ends the loop. A result that
        // Make refuses is only reported, and the loop goes on.
        if ( !result || !result->param ) break;
        std::string why;
        std::unique_ptr<GlimFilterInformationFile> file = Make( std::move( result ), path, m_maker, why );
        if ( !file || !m_output_list )
        {
            std::cerr << "Error: a result of the filter parameter file '" << path << "' is not served: " << why
                      << std::endl;
            continue;
        }
        m_output_list->push_back( std::move( file ) );
    }

    // Must be read before the reset, because info is reached through the driver.
    const bool had_parameters = driver->info && driver->info->param;
    driver.reset();
    if ( !had_parameters )
    {
        std::printf( "FilterParam  is null\n" );
        return -1;
    }
    return 0;
}

std::unique_ptr<GlimFilterInformationFile> GlimFilterInformationFile::Make( std::unique_ptr<GlimFilterInfo> r,
                                                                            const std::string& path,
                                                                            const DriverMaker& maker, std::string& why )
{
    std::unique_ptr<GlimFilterInformationFile> file;
    if ( !r || !r->param )
    {
        why = "it has no parameter block";
        return file;
    }
    const glim::filter::FilterParam& p = *r->param;
    // Both ends count, so steps 10 to 19 give 10. An end below the start gives 0 or less, and the
    // value ranges are then skipped.
    const int64_t steps = p.end_step - p.start_step + 1;
    // Tested in 64 bits ahead of the casts below, which would otherwise change a value outside the
    // int32_t range.
    if ( !FitsInt32( p.start_step ) || !FitsInt32( p.end_step ) || !FitsInt32( steps ) || !FitsInt32( p.out_num ) )
    {
        why = "its steps do not fit the information file";
        return file;
    }

    file.reset( new GlimFilterInformationFile( maker ) );
    GlimFilterInformationFile& f = *file;
    f.m_nodeCount = static_cast<int32_t>( r->m_nnodes );
    f.m_elementCount = static_cast<int32_t>( r->m_nelements );
    f.m_elementType = r->m_element_type;
    f.m_fileType = p.file_type;
    f.m_dataFileCount = static_cast<int32_t>( p.out_num );
    f.m_startStep = static_cast<int32_t>( p.start_step );
    f.m_endStep = static_cast<int32_t>( p.end_step );
    f.m_stepCount = static_cast<int32_t>( steps );
    f.m_subvolumeCount = r->m_nvolumes;
    for ( int a = 0; a < 3; a++ )
    {
        f.m_minCoord[a] = r->m_out_min[size_t( a )];
        f.m_maxCoord[a] = r->m_out_max[size_t( a )];
    }

    const int32_t N = r->m_nvolumes;
    // The leaves are the last N nodes of the tree, in subvolume order: with 7 nodes and 4
    // subvolumes, nodes 3 to 6 are the boxes of subvolumes 0 to 3.
    const int64_t first_leaf = r->m_tree_size - N;
    // The sign tests come first: once N and first_leaf are not negative, m_tree_size is not
    // negative either, and its cast to size_t keeps the value.
    if ( N < 0 || first_leaf < 0 || r->m_tree.size() < size_t( r->m_tree_size ) ||
         !CopyTable( r->m_elems_per_subvolume, N, f.m_elems_per_subvolume ) ||
         !CopyTable( r->m_conns_per_subvolume, N, f.m_conns_per_subvolume ) ||
         !CopyTable( r->m_nodes_per_subvolume, N, f.m_nodes_per_subvolume ) )
    {
        why = "it does not hold the tables of its subvolumes";
        return nullptr;
    }
    for ( int32_t i = 0; i < N; i++ )
    {
        const glim::filter::TreeNode& leaf = r->m_tree[size_t( first_leaf + i )];
        f.m_subvolumeMinCoords.push_back( Point( leaf.min[0], leaf.min[1], leaf.min[2] ) );
        f.m_subvolumeMaxCoords.push_back( Point( leaf.max[0], leaf.max[1], leaf.max[2] ) );
    }

    // The components are the slots the subvolumes hold: a chosen component's own, else every slot,
    // as the subvolume files written of the same result describe them.
    const int32_t K = r->m_nkinds;
    int64_t first = 0, slots = 0;
    // The slots first to first + slots - 1 must lie within the K slots of a step, since they index
    // the range tables below.
    if ( !r->valueSlots( K, p.component, first, slots ) || first < 0 || slots < 0 || first + slots > K )
    {
        why = "the value slots of its components are not known";
        return nullptr;
    }
    f.m_componentCount = static_cast<int32_t>( slots );
    if ( slots > 0 && steps > 0 )
    {
        // The tables hold K entries per step even when one component is chosen, so 10 steps of 3
        // slots need 30 entries.
        const uint64_t pairs = uint64_t( steps ) * uint64_t( K );
        if ( r->m_value_min.size() < pairs || r->m_value_max.size() < pairs )
        {
            why = "it does not hold the value ranges of its steps";
            return nullptr;
        }
        f.m_valueRanges.reserve( size_t( uint64_t( steps ) * uint64_t( slots ) ) );
        for ( uint64_t s = 0; s < uint64_t( steps ); s++ )
            for ( int64_t k = first; k < first + slots; k++ )
            {
                // Step by step, slot by slot: with K = 3, slot 1 of the third step (s = 2) is
                // entry 2 * 3 + 1 = 7.
                const size_t i = size_t( s * uint64_t( K ) + uint64_t( k ) );
                f.m_valueRanges.push_back( Range( r->m_value_min[i], r->m_value_max[i] ) );
            }
    }
    f.foldValueRanges();
    f.m_path = path;

    f.m_element_type_num = r->m_element_type_num;
    f.m_nvolumes = N;
    // Borrowed from the result. It stays valid because the same result object moves into this
    // file's driver below.
    f.m_subvolume_nodes = r->m_subvolume_nodes.get();
    f.m_filter_element_type = r->m_element_type;
    f.m_subvolume_nodes_size = r->m_subvolume_nodes_size;

    f.m_driver = NewDriver( maker );
    // info is a raw pointer, so what the new driver came with is deleted before it is replaced.
    // Releasing r last means that every earlier return still destroys the result.
    delete f.m_driver->info;
    f.m_driver->info = r.release();
    f.m_driver->owns_info = true;
    return file;
}
