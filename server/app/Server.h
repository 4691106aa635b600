#ifndef GLIM_APP_SERVER_H
#define GLIM_APP_SERVER_H

#include <memory>
#include <string>

class Argument;
class FilterInformationList;

// Input location: turns the options' two input names into a loaded information list. A filter
// parameter file (or a ".gvl" list of them) leads to a filter-backed list; otherwise the input name
// is a ".gvl" list, a ".gvi" information file, or a prefix to which ".gvl" and then ".gvi" are added.
class Server
{
public:
    // Makes the empty filter-backed list that a filter parameter file loads into.
    typedef std::unique_ptr<FilterInformationList> ( *FilterListMaker )();

    // The options are not owned. Without a maker, filter parameter files are refused.
    explicit Server( const Argument* argument, FilterListMaker filter_list_maker = nullptr );
    virtual ~Server();

    // A new list, or none. The list's own load result is not examined: a list whose load failed comes
    // back with no files, and the caller decides.
    std::unique_ptr<FilterInformationList> load();

    bool isFilterMode() const { return m_filter_mode; }
    // The filter parameter file in filter mode, otherwise the data prefix.
    const std::string& inputPath() const { return m_path; }

private:
    const Argument* m_argument;
    FilterListMaker m_filter_list_maker;
    bool m_filter_mode;
    std::string m_path;
};

#endif
