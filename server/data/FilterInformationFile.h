#ifndef GLIM_DATA_FILTER_INFORMATION_FILE_H
#define GLIM_DATA_FILTER_INFORMATION_FILE_H

#include "server/data/InformationTotals.h"

#include <cstdint>
#include <string>
#include <vector>

// One information file of a data set: totals, element and file type, step range, the box of every
// subvolume and the value range of every component in every step. The record and its virtual
// operations are inline so that the synthesizer reads it without linking the data library; only
// reading a ".gvi" file lives in the library.
class FilterInformationFile : public InformationTotals
{
public:
    FilterInformationFile(): m_elementType( 0 ), m_fileType( 0 ), m_dataFileCount( 0 ) {}
    // Files are destroyed through this base by the list that owns them.
    virtual ~FilterInformationFile() {}

    virtual bool hasFilter() const { return false; }
    virtual bool hasFilterInfo( int subvolume ) const
    {
        return FilterInformationFile::isSubvolumeAssigned( subvolume, 0, 1 );
    }
    virtual bool isSubvolumeAssigned( int index, int rank, int ranks ) const
    {
        return ranks > 0 && index % ranks == rank;
    }
    virtual int loadStep( int /*step*/ ) { return 0; }
    virtual void releaseStep() {}
    virtual int filterParameterValue() const { return -1; }

    // Fills every field from a ".gvi" file and returns 0; -1 when the file cannot be opened or does
    // not hold what its header announces (reported, fields unchanged).
    int read( const std::string& path );

    int32_t elementType() const { return m_elementType; }
    int32_t fileType() const { return m_fileType; }
    int32_t dataFileCount() const { return m_dataFileCount; }
    const std::string& path() const { return m_path; }
    // Step by step, component by component: the pair of component k in the s-th step (counted from
    // the start step) stands at s x componentCount + k. Flat, so that a file without components
    // holds nothing however many steps it announces.
    const std::vector<Range>& valueRanges() const { return m_valueRanges; }
    const Range& valueRange( int32_t stepIndex, int32_t component ) const
    {
        return m_valueRanges[static_cast<size_t>( stepIndex ) * m_componentCount + component];
    }

    void setFileType( int32_t type ) { m_fileType = type; }
    void setComponentCount( int32_t count ) { m_componentCount = count; }
    void setValueRange( float min, float max )
    {
        m_minValue = min;
        m_maxValue = max;
    }
    void setPath( const std::string& path ) { m_path = path; }

protected:
    // minValue and maxValue over every pair, starting from the first; both 0 without pairs.
    void foldValueRanges()
    {
        m_minValue = 0;
        m_maxValue = 0;
        if ( m_valueRanges.empty() ) return;
        m_minValue = m_valueRanges.front().first;
        m_maxValue = m_valueRanges.front().second;
        for ( const Range& r : m_valueRanges )
        {
            if ( r.first < m_minValue ) m_minValue = r.first;
            if ( r.second > m_maxValue ) m_maxValue = r.second;
        }
    }

    int32_t m_elementType;
    int32_t m_fileType;
    int32_t m_dataFileCount;
    std::string m_path;
    std::vector<Range> m_valueRanges;
};

#endif
