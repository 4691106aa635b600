#ifndef GLIM_DATA_FILTER_INFORMATION_LIST_H
#define GLIM_DATA_FILTER_INFORMATION_LIST_H

#include "server/data/FilterInformationFile.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The information files of one data set with the totals merged from them: a single ".gvi" file or a
// list headed "#GLIM GVI FILES". The totals are inline so that the synthesizer reads them without
// linking the data library; loading, lookup and step handling live in the library.
class FilterInformationList
{
public:
    typedef FilterInformationFile::Range Range;
    typedef FilterInformationFile::Point Point;
    typedef std::vector<std::unique_ptr<FilterInformationFile>> Files;

    FilterInformationList():
        m_nodeCount( 0 ), m_elementCount( 0 ), m_startStep( 0 ), m_endStep( 0 ), m_stepCount( 0 ),
        m_subvolumeCount( 0 ), m_minCoord{ 0, 0, 0 }, m_maxCoord{ 0, 0, 0 }, m_minValue( 0 ), m_maxValue( 0 ),
        m_componentCount( 0 )
    {
    }
    // Destroys every file completely, whatever its kind.
    virtual ~FilterInformationList() {}
    FilterInformationList( FilterInformationList&& ) = default;
    FilterInformationList& operator=( FilterInformationList&& ) = default;

    // -1 when nothing could be loaded, 1 for a single information file, else the number of files
    // read from a list file (possibly 0).
    virtual int load( const std::string& path );
    virtual bool anyFilterMode() const { return false; }

    // Widens range i by the file's range of component i in its first step.
    static void mergeComponentRanges( const FilterInformationFile& file, std::vector<Range>& ranges );
    // The file that holds global subvolume g, with the index within that file in local; -1 (local
    // untouched) when g is outside the data set.
    int subvolumeToFile( int32_t g, int32_t& local ) const;
    // Narrows the step range to [start, end]; INT_MIN and INT_MAX mean "not given".
    void clampSteps( int32_t start, int32_t end );
    int loadStep( int32_t step );
    void releaseStep();

    const Files& files() const { return m_files; }
    int32_t nodeCount() const { return m_nodeCount; }
    int32_t elementCount() const { return m_elementCount; }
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
    int32_t componentCount() const { return m_componentCount; }
    // Element 0 is the first component; over the first step of every file.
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
    // Drops the files and the totals.
    void clear();
    // Sets every total from the files, in file order: the first file's totals, the others merged in,
    // then the component ranges. Derived lists that fill the files their own way share it.
    void mergeTotals();

    // Reading list files: one line without its line feed and a carriage return before it.
    static bool ReadListLine( std::istream& in, std::string& line );
    // The absolute directory of a list file.
    static std::string ListDirectory( const std::string& list_path );
    // The file a list line names: the line as it stands, else the line beside the list file; empty
    // when neither is a servable file.
    static std::string ListEntry( const std::string& list_directory, const std::string& line );

    Files m_files;
    int32_t m_nodeCount;
    int32_t m_elementCount;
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
    int32_t m_componentCount;
    std::vector<Range> m_componentRanges;
};

#endif
