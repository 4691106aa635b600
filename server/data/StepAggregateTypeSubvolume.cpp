/*
 * Reads the connections, coordinates and values of one subvolume out of files that hold those of
 * many subvolumes back to back. The information file gives the header and the counts. The counts
 * of the earlier subvolumes add up to the byte offsets at which the wanted blocks start, and the
 * readers of the base class then load the blocks one by one.
 */
#include "server/data/StepAggregateTypeSubvolume.h"

#include "server/data/SubvolumeDataFile.h"

#include <vector>

namespace qiv
{

StepAggregateTypeSubvolume::StepAggregateTypeSubvolume( const std::string& base, int step, int subvolume )
{
    m_is_success = this->readSubvolume( base, step, subvolume );
}

StepAggregateTypeSubvolume::~StepAggregateTypeSubvolume() {}

// The step is padded to at least five digits: base "a" and step 12 give "a_00012_value.dat". A
// longer number keeps all its digits.
std::string StepAggregateTypeSubvolume::ValueFileName( const std::string& base, int step )
{
    return glim::SubvolumeDataFile::Format( "%s_%05d_value.dat", base.c_str(), step );
}

bool StepAggregateTypeSubvolume::readSubvolume( const std::string& base, int step, int subvolume )
{
    const qivml::MessageSite site = QIV_MESSAGE_SITE;
    glim::SubvolumeDataFile info;
    Header header;
    // Leaves the information file open, because readCounts goes on reading from it.
    if ( !this->readHeader( site, base, step, subvolume, &info, &header ) ) return false;

    std::vector<int32_t> nodes;
    std::vector<int32_t> cells;
    // One more than the index: the entries before the wanted one give its offset, and the last one
    // gives its own size.
    if ( !this->readCounts( site, &info, header, 0, subvolume + 1, &nodes, &cells ) ) return false;
    info.close();
    // Sums over corrupt counts may pass 2^64; positions beyond a file fail its size check instead.
    typedef glim::SubvolumeDataFile::Offset Wide;
    // With node counts 10, 20 and 5 and subvolume 2, nodes_before is 30, so the coordinates start
    // at byte 12 * 30 = 360 and take 3 * 5 = 15 words.
    Wide nodes_before = 0;
    Wide cells_before = 0;
    for ( int j = 0; j < subvolume; ++j )
    {
        nodes_before += static_cast<uint64_t>( nodes[j] );
        cells_before += static_cast<uint64_t>( cells[j] );
    }
    // Offsets below are in bytes, counts in 4-byte words. A cell has n connection words, a node
    // three coordinate words and v value words.
    const uint64_t n = header.nodes_per_cell;
    const uint64_t v = static_cast<uint64_t>( header.components );
    const uint64_t nnodes = static_cast<uint64_t>( nodes[subvolume] );
    const uint64_t ncells = static_cast<uint64_t>( cells[subvolume] );

    // One file at a time, each closed before the next is opened.
    const struct
    {
        std::string name;
        Wide offset;
        uint64_t count;
        bool ( StepAggregateTypeSubvolume::*read )( const qivml::MessageSite&, glim::SubvolumeDataFile*, uint64_t,
                                                    uint64_t );
    } blocks[] = {
        { base + "_connect.dat", 4 * n * cells_before, n * ncells, &StepAggregateTypeSubvolume::readConnections },
        { base + "_coord.dat", 12 * nodes_before, 3 * nnodes, &StepAggregateTypeSubvolume::readCoords },
        { ValueFileName( base, step ), 4 * v * nodes_before, v * nnodes, &StepAggregateTypeSubvolume::readValues },
    };
    for ( const auto& b : blocks )
    {
        glim::SubvolumeDataFile file;
        if ( !file.open( b.name ) )
        {
            site.error().print( "Cannot open file '%s'.", b.name.c_str() );
            return false;
        }
        if ( !( this->*b.read )( site, &file, file.position( b.offset ), b.count ) ) return false;
    }

    // Set only after the three blocks have been read, so a failed read does not leave new counts
    // beside missing arrays.
    m_nnodes = nnodes;
    m_veclen = v;
    m_ncells = ncells;
    return true;
}

} // end of namespace qiv
