#ifndef GLIM_DATA_GLIM_FILTER_INFORMATION_LIST_H
#define GLIM_DATA_GLIM_FILTER_INFORMATION_LIST_H

#include "server/data/FilterInformationList.h"
#include "server/data/GlimFilterInformationFile.h"

#include <memory>
#include <string>
#include <vector>

// The information list of data the conversion filter converts in memory: one filter parameter file,
// or a list headed "#GLIM FILTER FILES" of them. The rest of the server sees it as a list of ".gvi"
// files. The filter opens its input files only inside the data root, as the server does.
class GlimFilterInformationList : public FilterInformationList
{
public:
    typedef GlimFilterInformationFile::DriverMaker DriverMaker;

    // Drivers from the maker (the readers of this build by default).
    explicit GlimFilterInformationList( DriverMaker maker = DriverMaker() );
    ~GlimFilterInformationList() override;

    // The number of information files, possibly 0; -1 when the path names nothing, a list cannot be
    // read, or a single parameter file fails to convert.
    int load( const std::string& path ) override;
    bool anyFilterMode() const override;

    // An empty list for the server's input location.
    static std::unique_ptr<FilterInformationList> Make();

private:
    // Runs a loader on one parameter file; its result.
    int convert( const std::string& path );

    DriverMaker m_maker;
    std::vector<std::unique_ptr<GlimFilterInformationFile>> m_loaders;
};

#endif
