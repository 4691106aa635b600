#ifndef GLIM_APP_FILTER_INFORMATION_FILE_H
#define GLIM_APP_FILTER_INFORMATION_FILE_H

#include <cstdint>
#include <string>

// One information file of a data set. For now only the fields that the synthesizer creator and
// the range estimate read, filled by their owner; reading ".gvi" files and the filter-backed kind
// extend this record. Kept header-only so the synthesizer libraries need no link to the program.
class FilterInformationFile
{
public:
    FilterInformationFile():
        m_fileType( 0 ), m_componentCount( 0 ), m_minCoord{ 0, 0, 0 }, m_maxCoord{ 0, 0, 0 }, m_minValue( 0 ),
        m_maxValue( 0 )
    {
    }
    // Files are destroyed through this base by the list that owns them.
    virtual ~FilterInformationFile() {}

    int32_t fileType() const { return m_fileType; }
    int32_t componentCount() const { return m_componentCount; }
    const float* minCoord() const { return m_minCoord; }
    const float* maxCoord() const { return m_maxCoord; }
    float minValue() const { return m_minValue; }
    float maxValue() const { return m_maxValue; }
    const std::string& path() const { return m_path; }

    void setFileType( int32_t type ) { m_fileType = type; }
    void setComponentCount( int32_t count ) { m_componentCount = count; }
    void setMinCoord( float x, float y, float z )
    {
        m_minCoord[0] = x;
        m_minCoord[1] = y;
        m_minCoord[2] = z;
    }
    void setMaxCoord( float x, float y, float z )
    {
        m_maxCoord[0] = x;
        m_maxCoord[1] = y;
        m_maxCoord[2] = z;
    }
    void setValueRange( float min, float max )
    {
        m_minValue = min;
        m_maxValue = max;
    }
    void setPath( const std::string& path ) { m_path = path; }

protected:
    int32_t m_fileType;
    int32_t m_componentCount;
    float m_minCoord[3];
    float m_maxCoord[3];
    float m_minValue;
    float m_maxValue;
    std::string m_path;
};

#endif
