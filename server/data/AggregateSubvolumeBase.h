#ifndef GLIM_DATA_AGGREGATE_SUBVOLUME_BASE_H
#define GLIM_DATA_AGGREGATE_SUBVOLUME_BASE_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/MessageSite.h"
#include "core/xml/FileFormatBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glim
{
class SubvolumeDataFile;
} // end of namespace glim

namespace qiv
{

// What the two raw binary subvolume layouts share: the fields the importer takes, the header fields
// of the information file ("<base>.gvi") and the block reads into the final arrays. Everything is
// read in the constructor of a layout; read and write do nothing. The shared steps report at the
// site of the layout that calls them.
class AggregateSubvolumeBase : public FileFormatBase
{
public:
    ~AggregateSubvolumeBase() override;
    bool read( const std::string& filename ) override;
    bool write( const std::string& filename ) override;

    std::string cellType() const { return m_cell_type; }
    uint64_t veclen() const { return m_veclen; }
    uint64_t nnodes() const { return m_nnodes; }
    uint64_t ncells() const { return m_ncells; }
    const AnyValueArray& values() const { return m_values; }
    const ValueArray<float>& coords() const { return m_coords; }
    const ValueArray<unsigned int>& connections() const { return m_connections; }

protected:
    // The fields of the information file that the layouts use.
    struct Header
    {
        std::string name;
        int32_t element_type = 0;
        int32_t data_files = 0;
        int32_t components = 0;
        int32_t start_step = 0;
        int32_t end_step = 0;
        int32_t subvolumes = 0;
        uint64_t nodes_per_cell = 0;
    };

    AggregateSubvolumeBase();

    // Opens "<base>.gvi" into info and reads its header: a known element type, at least one
    // component, the subvolume and the step inside the counts the file gives.
    bool readHeader( const qivml::MessageSite& site, const std::string& base, int step, int subvolume,
                     glim::SubvolumeDataFile* info, Header* header );
    // Node and cell counts of the subvolumes first .. first + count - 1, one read per table.
    bool readCounts( const qivml::MessageSite& site, glim::SubvolumeDataFile* info, const Header& header,
                     int32_t first, int32_t count, std::vector<int32_t>* nodes, std::vector<int32_t>* cells );

    // Exact-size blocks at byte offsets of a data file, checked against its size before allocating.
    bool readConnections( const qivml::MessageSite& site, glim::SubvolumeDataFile* file, uint64_t offset,
                          uint64_t count );
    bool readCoords( const qivml::MessageSite& site, glim::SubvolumeDataFile* file, uint64_t offset,
                     uint64_t count );
    bool readValues( const qivml::MessageSite& site, glim::SubvolumeDataFile* file, uint64_t offset,
                     uint64_t count );

    std::string m_cell_type;
    uint64_t m_veclen;
    uint64_t m_nnodes;
    uint64_t m_ncells;
    AnyValueArray m_values;
    ValueArray<float> m_coords;
    ValueArray<unsigned int> m_connections;
};

} // end of namespace qiv

#endif
