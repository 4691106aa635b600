/*
 * Turns a path into a set of information files and keeps totals over them. Loading reads either
 * one file or the entries of a list, then rebuilds the totals and component ranges from scratch.
 * Global subvolume numbers run through the files in load order: the merge appends the boxes in
 * that order and the lookup counts through it, so the order of the files must not change in
 * between. Narrowing the steps alters only the list's own range and lasts until the next merge.
 */
#include "server/data/FilterInformationList.h"

#include "server/data/DataRoot.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

const char* const ListHeader = "#GLIM GVI FILES";

bool EndsWithGvi( const std::string& text )
{
    return text.size() >= 3 && text.compare( text.size() - 3, 3, "gvi" ) == 0;
}

// Totals of large data sets stay at the largest int32 instead of wrapping.
int32_t Sum( int32_t a, int32_t b )
{
    const int64_t sum = int64_t( a ) + int64_t( b );
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>( sum );
}

// end - start + 1; 0 or below for an empty range.
int32_t StepCount( int32_t start, int32_t end )
{
    const int64_t count = int64_t( end ) - int64_t( start ) + 1;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>( count );
}

} // end of namespace

int FilterInformationList::load( const std::string& path )
{
    // Clearing comes first, so a failed load leaves an empty list rather than the previous data
    // set.
    this->clear();
    if ( path.size() < 4 || !DataRoot::IsServableFile( path ) ) return -1;

    if ( EndsWithGvi( path ) )
    {
        std::unique_ptr<FilterInformationFile> file( new FilterInformationFile() );
        if ( file->read( path ) != 0 ) return -1;
        m_files.push_back( std::move( file ) );
        this->mergeTotals();
        return 1;
    }

    std::ifstream in( path );
    std::string line;
    if ( !in || !ReadListLine( in, line ) || line != ListHeader ) return -1;
    const std::string directory = ListDirectory( path );
    while ( ReadListLine( in, line ) )
    {
        // An entry that is skipped or cannot be read does not stop the load; the returned count
        // covers only the files that were kept.
        if ( line.size() < 4 || !EndsWithGvi( line ) ) continue;
        const std::string filePath = ListEntry( directory, line );
        if ( filePath.empty() ) continue;
        std::unique_ptr<FilterInformationFile> file( new FilterInformationFile() );
        if ( file->read( filePath ) != 0 ) continue;
        m_files.push_back( std::move( file ) );
    }
    this->mergeTotals();
    return static_cast<int>( m_files.size() );
}

bool FilterInformationList::ReadListLine( std::istream& in, std::string& line )
{
    if ( !std::getline( in, line ) ) return false;
    if ( !line.empty() && line.back() == '\r' ) line.pop_back();
    return true;
}

std::string FilterInformationList::ListDirectory( const std::string& list_path )
{
    std::error_code error;
    return fs::absolute( fs::path( list_path ), error ).parent_path().string();
}

std::string FilterInformationList::ListEntry( const std::string& list_directory, const std::string& line )
{
    // The line as written is tried first, a relative one against the working directory, so it wins
    // over a file of the same name beside the list.
    if ( DataRoot::IsServableFile( line ) ) return line;
    const std::string beside = list_directory + "/" + line;
    return DataRoot::IsServableFile( beside ) ? beside : std::string();
}

// Assigning a fresh list destroys the files and resets the inherited totals. The assignment is
// this class's own, so fields added by a derived class keep their values.
void FilterInformationList::clear()
{
    *this = FilterInformationList();
}

void FilterInformationList::mergeTotals()
{
    // The files are parked in a local vector because clear would destroy them along with the
    // totals.
    Files files;
    files.swap( m_files );
    this->clear();
    m_files.swap( files );

    for ( size_t i = 0; i < m_files.size(); i++ )
    {
        const FilterInformationFile& file = *m_files[i];
        // The first file seeds the totals. Merging into zeros instead would give a box from 5 to 9
        // a minimum of 0.
        if ( i == 0 )
        {
            this->setTotals( file );
            continue;
        }
        m_nodeCount = Sum( m_nodeCount, file.nodeCount() );
        m_elementCount = Sum( m_elementCount, file.elementCount() );
        m_subvolumeCount = Sum( m_subvolumeCount, file.subvolumeCount() );
        m_startStep = std::min( m_startStep, file.startStep() );
        m_endStep = std::max( m_endStep, file.endStep() );
        // Gaps between files count as steps: 0 to 4 merged with 10 to 14 gives 0 to 14, which is
        // 15.
        m_stepCount = StepCount( m_startStep, m_endStep );
        for ( int k = 0; k < 3; k++ )
        {
            m_minCoord[k] = std::min( m_minCoord[k], file.minCoord()[k] );
            m_maxCoord[k] = std::max( m_maxCoord[k], file.maxCoord()[k] );
        }
        m_minValue = std::min( m_minValue, file.minValue() );
        m_maxValue = std::max( m_maxValue, file.maxValue() );
        m_componentCount = std::max( m_componentCount, file.componentCount() );
        m_subvolumeMinCoords.insert( m_subvolumeMinCoords.end(), file.subvolumeMinCoords().begin(),
                                     file.subvolumeMinCoords().end() );
        m_subvolumeMaxCoords.insert( m_subvolumeMaxCoords.end(), file.subvolumeMaxCoords().begin(),
                                     file.subvolumeMaxCoords().end() );
    }

    // Inverted limits let the first range met replace both ends; a component that no file
    // contributes to keeps them.
    m_componentRanges.assign( m_componentCount > 0 ? m_componentCount : 0, Range( FLT_MAX, -FLT_MAX ) );
    for ( const auto& file : m_files )
    {
        mergeComponentRanges( *file, m_componentRanges );
    }
}

void FilterInformationList::mergeComponentRanges( const FilterInformationFile& file, std::vector<Range>& ranges )
{
    const int32_t components = file.componentCount();
    // A file without a first step has nothing to contribute.
    if ( components <= 0 || file.stepCount() <= 0 || file.valueRanges().size() < size_t( components ) ) return;
    for ( int32_t i = 0; i < components && size_t( i ) < ranges.size(); i++ )
    {
        const Range& r = file.valueRange( 0, i );
        // The negated tests also hold when either side is NaN, so a stored NaN gives way to the
        // next file's value.
        if ( !( ranges[i].first < r.first ) ) ranges[i].first = r.first;
        if ( !( ranges[i].second > r.second ) ) ranges[i].second = r.second;
    }
}

int FilterInformationList::subvolumeToFile( int32_t g, int32_t& local ) const
{
    if ( m_files.empty() || g < 0 || g >= m_subvolumeCount ) return -1;
    // With files of 3 and 4 subvolumes, g = 5 passes the first, becomes 2, and is index 2 of file
    // 1.
    for ( size_t i = 0; i < m_files.size(); i++ )
    {
        const int32_t count = m_files[i]->subvolumeCount();
        if ( g < count )
        {
            local = g;
            return static_cast<int>( i );
        }
        g -= count;
    }
    return -1;
}

void FilterInformationList::clampSteps( int32_t start, int32_t end )
{
    if ( m_files.empty() || end < start ) return;
    // Each end can only move inwards. A request beyond the data empties the range: 12 to 20 on
    // steps 0 to 9 leaves start 12, end 9 and a count of -2.
    if ( start != INT_MIN && start > m_startStep ) m_startStep = start;
    if ( end != INT_MAX && end < m_endStep ) m_endStep = end;
    m_stepCount = StepCount( m_startStep, m_endStep );
}

int FilterInformationList::loadStep( int32_t step )
{
    // The results of the files are not looked at; the return value is the number of files asked,
    // not of those that succeeded.
    for ( const auto& file : m_files )
    {
        file->loadStep( step );
    }
    return static_cast<int>( m_files.size() );
}

void FilterInformationList::releaseStep()
{
    for ( const auto& file : m_files )
    {
        file->releaseStep();
    }
}
