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
class FilterInformationList : public InformationTotals
{
public:
    typedef std::vector<std::unique_ptr<FilterInformationFile>> Files;

    FilterInformationList() {}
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
    // Element 0 is the first component; over the first step of every file.
    const std::vector<Range>& componentRanges() const { return m_componentRanges; }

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
    std::vector<Range> m_componentRanges;
};

#endif
