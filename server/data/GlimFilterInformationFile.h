#ifndef GLIM_DATA_GLIM_FILTER_INFORMATION_FILE_H
#define GLIM_DATA_GLIM_FILTER_INFORMATION_FILE_H

#include "server/data/FilterInformationList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{
class GlimFilter;
class GlimFilterInfo;
} // end of namespace filter
} // end of namespace glim

// An information file whose data the conversion filter holds in memory: the header comes from one
// filter result, which the file's own driver owns and reads the steps of. A loader is the same kind
// without a driver: its load converts one filter parameter file and appends one such file per result
// to the list's files.
class GlimFilterInformationFile : public FilterInformationFile
{
public:
    typedef std::function<std::unique_ptr<glim::filter::GlimFilter>()> DriverMaker;

    // A loader whose drivers come from the maker (the readers of this build by default).
    explicit GlimFilterInformationFile( DriverMaker maker = DriverMaker() );
    ~GlimFilterInformationFile() override;

    GlimFilterInformationFile( const GlimFilterInformationFile& ) = delete;
    GlimFilterInformationFile& operator=( const GlimFilterInformationFile& ) = delete;

    bool hasFilter() const override;
    bool hasFilterInfo( int subvolume ) const override;
    bool isSubvolumeAssigned( int index, int rank, int ranks ) const override;
    // Reads the step's values of the whole model; -1 without a driver, non-zero when they cannot be
    // read.
    int loadStep( int step ) override;
    // Frees the step's values once this file's subvolume has been taken from them: the list releases
    // after every subvolume, and the other files must not read their step again for theirs.
    void releaseStep() override;
    int filterParameterValue() const override;

    // Converts a filter parameter file into the output list; 0, or -1 when nothing was added.
    virtual int load( const std::string& path );
    // The driver that holds the result; null in a loader.
    virtual glim::filter::GlimFilter* getFilter() const;

    // A file for result r (taken over) with the parameter file's path; null when r has no parameter
    // block, or does not hold the tables its header announces (the reason in why).
    static std::unique_ptr<GlimFilterInformationFile> Make( std::unique_ptr<glim::filter::GlimFilterInfo> r,
                                                            const std::string& path, const DriverMaker& maker,
                                                            std::string& why );

    // True when subvolume is one of the result's subvolume ids.
    bool isSubvolumeHeld( int subvolume ) const;
    // The values of one subvolume of the step into the result's m_values (component-major), read
    // again only when this file's step is not loaded; the driver's result.
    int gatherStepValues( int step, int subvolume ) const;

    void setOutputList( FilterInformationList::Files* list ) { m_output_list = list; }

    int32_t elementTypeNumber() const { return m_element_type_num; }
    int8_t filterElementType() const { return m_filter_element_type; }
    int32_t filterSubvolumeCount() const { return m_nvolumes; }
    // Entries of subvolume i; 0 when i is not below the subvolume count.
    uint32_t cellsOfSubvolume( int i ) const { return Entry( m_elems_per_subvolume, i ); }
    uint32_t connectionsOfSubvolume( int i ) const { return Entry( m_conns_per_subvolume, i ); }
    uint32_t nodesOfSubvolume( int i ) const { return Entry( m_nodes_per_subvolume, i ); }
    const uint32_t* subvolumeNodes() const { return m_subvolume_nodes; }
    int64_t subvolumeNodesSize() const { return m_subvolume_nodes_size; }

private:
    static uint32_t Entry( const std::vector<uint32_t>& table, int i )
    {
        return i >= 0 && size_t( i ) < table.size() ? table[size_t( i )] : 0;
    }

    DriverMaker m_maker;
    int32_t m_element_type_num;
    std::unique_ptr<glim::filter::GlimFilter> m_driver;
    FilterInformationList::Files* m_output_list;
    int32_t m_nvolumes;
    std::vector<uint32_t> m_elems_per_subvolume;
    std::vector<uint32_t> m_conns_per_subvolume;
    std::vector<uint32_t> m_nodes_per_subvolume;
    const uint32_t* m_subvolume_nodes;
    int8_t m_filter_element_type;
    int64_t m_subvolume_nodes_size;
    // A step was loaded and this file's subvolume has not been taken from it yet.
    mutable bool m_step_pending;
};

#endif
