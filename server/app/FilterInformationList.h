#ifndef GLIM_APP_FILTER_INFORMATION_LIST_H
#define GLIM_APP_FILTER_INFORMATION_LIST_H

#include <cstdint>
#include <utility>
#include <vector>

// The merged totals of a data set's information files. For now only what the range estimate
// reads (bounding box, per-component value ranges), filled by its owner; loading files and lists
// extends this record. Kept header-only so the synthesizer libraries need no link to the program.
class FilterInformationList
{
public:
    // (minimum, maximum) of one component; element 0 is the first component.
    typedef std::pair<float, float> Range;

    FilterInformationList(): m_minCoord{ 0, 0, 0 }, m_maxCoord{ 0, 0, 0 }, m_componentCount( 0 ) {}
    virtual ~FilterInformationList() {}

    const float* minCoord() const { return m_minCoord; }
    const float* maxCoord() const { return m_maxCoord; }
    int32_t componentCount() const { return m_componentCount; }
    const std::vector<Range>& componentRanges() const { return m_componentRanges; }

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
    // The component count follows the number of ranges.
    void setComponentRanges( const std::vector<Range>& ranges )
    {
        m_componentRanges = ranges;
        m_componentCount = static_cast<int32_t>( ranges.size() );
    }

protected:
    float m_minCoord[3];
    float m_maxCoord[3];
    int32_t m_componentCount;
    std::vector<Range> m_componentRanges;
};

#endif
