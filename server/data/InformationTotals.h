#ifndef GLIM_DATA_INFORMATION_TOTALS_H
#define GLIM_DATA_INFORMATION_TOTALS_H

#include "core/numeric/Vector3.h"

#include <cstdint>
#include <utility>
#include <vector>

// The totals of a data set: what one information file gives and what a list merges from its files.
// Inline, like the two records built on it, so that the synthesizer reads them without linking the
// data library.
class InformationTotals
{
public:
    // (minimum, maximum)
    typedef std::pair<float, float> Range;
    typedef qiv::Vector3<float> Point;

    int32_t nodeCount() const { return m_nodeCount; }
    int32_t elementCount() const { return m_elementCount; }
    int32_t componentCount() const { return m_componentCount; }
    int32_t startStep() const { return m_startStep; }
    int32_t endStep() const { return m_endStep; }
    int32_t stepCount() const { return m_stepCount; }
    int32_t subvolumeCount() const { return m_subvolumeCount; }
    const float* minCoord() const { return m_minCoord; }
    const float* maxCoord() const { return m_maxCoord; }
    const std::vector<Point>& subvolumeMinCoords() const { return m_subvolumeMinCoords; }
    const std::vector<Point>& subvolumeMaxCoords() const { return m_subvolumeMaxCoords; }
    float minValue() const { return m_minValue; }
    float maxValue() const { return m_maxValue; }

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

protected:
    // Every number 0 and no subvolume.
    InformationTotals():
        m_nodeCount( 0 ), m_elementCount( 0 ), m_componentCount( 0 ), m_startStep( 0 ), m_endStep( 0 ),
        m_stepCount( 0 ), m_subvolumeCount( 0 ), m_minCoord{ 0, 0, 0 }, m_maxCoord{ 0, 0, 0 }, m_minValue( 0 ),
        m_maxValue( 0 )
    {
    }

    // Takes every total of another data set (a list's first file, say) as it stands.
    void setTotals( const InformationTotals& totals ) { *this = totals; }

    int32_t m_nodeCount;
    int32_t m_elementCount;
    int32_t m_componentCount;
    int32_t m_startStep;
    int32_t m_endStep;
    int32_t m_stepCount;
    int32_t m_subvolumeCount;
    float m_minCoord[3];
    float m_maxCoord[3];
    std::vector<Point> m_subvolumeMinCoords;
    std::vector<Point> m_subvolumeMaxCoords;
    float m_minValue;
    float m_maxValue;
};

#endif
