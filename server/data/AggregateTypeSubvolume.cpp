#include "server/data/AggregateTypeSubvolume.h"

#include "server/data/SubvolumeDataFile.h"

#include <cstdio>
#include <vector>

namespace qiv
{

namespace
{

// Opens a data file and reads its range; true when the range is sound and holds the subvolume.
bool HoldsSubvolume( glim::SubvolumeDataFile* file, const std::string& name, int subvolume, int subvolumes,
                     int32_t* first, int32_t* last )
{
    if ( !file->open( name ) )
    {
        std::fprintf( stderr, "File not exist. (%s)\n", name.c_str() );
        return false;
    }
    int32_t range[2] = { 0, 0 };
    const bool holds = file->read( 0, 2, range ) && 0 <= range[0] && range[0] <= subvolume && subvolume <= range[1] &&
                       range[1] < subvolumes;
    if ( !holds )
    {
        file->close();
        return false;
    }
    *first = range[0];
    *last = range[1];
    return true;
}

} // end of namespace

AggregateTypeSubvolume::AggregateTypeSubvolume( const std::string& base, int step, int subvolume )
{
    m_is_success = this->readSubvolume( base, step, subvolume );
}

AggregateTypeSubvolume::~AggregateTypeSubvolume() {}

std::string AggregateTypeSubvolume::DataFileName( const std::string& base, int file, int files )
{
    return glim::SubvolumeDataFile::Format( "%s_%07d_%07d.dat", base.c_str(), file, files );
}

bool AggregateTypeSubvolume::readSubvolume( const std::string& base, int step, int subvolume )
{
    const qivml::MessageSite site = QIV_MESSAGE_SITE;
    glim::SubvolumeDataFile info;
    Header header;
    if ( !this->readHeader( site, base, step, subvolume, &info, &header ) ) return false;

    // With one file per subvolume the file is known; otherwise the first whose range holds it. Every
    // file holds at least one subvolume, so a larger count is corrupt (and would mean a search
    // through as many names).
    const int files = header.data_files;
    if ( files > header.subvolumes )
    {
        site.error().print( "'%s' gives %d data files for %d subvolumes.", header.name.c_str(), files,
                            header.subvolumes );
        return false;
    }
    glim::SubvolumeDataFile data;
    int32_t first = 0;
    int32_t last = 0;
    std::string name = DataFileName( base, 1, files );
    bool found = false;
    if ( files == header.subvolumes )
    {
        name = DataFileName( base, subvolume + 1, files );
        found = HoldsSubvolume( &data, name, subvolume, header.subvolumes, &first, &last );
    }
    else
    {
        for ( int i = 1; i <= files && !found; ++i )
        {
            name = DataFileName( base, i, files );
            found = HoldsSubvolume( &data, name, subvolume, header.subvolumes, &first, &last );
        }
    }
    if ( !found )
    {
        site.error().print( "Cannot open file '%s'.", name.c_str() );
        return false;
    }

    std::vector<int32_t> nodes;
    std::vector<int32_t> cells;
    if ( !this->readCounts( site, &info, header, first, last - first + 1, &nodes, &cells ) ) return false;
    info.close();

    // Positions in 4-byte words: the geometry of the file's subvolumes, then one value block per step.
    // Sums over corrupt counts may pass 2^64; positions beyond the file fail its size check instead.
    typedef glim::SubvolumeDataFile::Offset Wide;
    const uint64_t n = header.nodes_per_cell;
    const uint64_t v = static_cast<uint64_t>( header.components );
    Wide geometry = 2;
    Wide block = 0;
    Wide connection_word = 0;
    Wide value_word = 0;
    for ( size_t j = 0; j < nodes.size(); ++j )
    {
        if ( first + static_cast<int32_t>( j ) == subvolume )
        {
            connection_word = geometry;
            value_word = block;
        }
        geometry += Wide( n ) * static_cast<uint64_t>( cells[j] ) + Wide( 3 ) * static_cast<uint64_t>( nodes[j] );
        block += Wide( v ) * static_cast<uint64_t>( nodes[j] );
    }
    const size_t a = static_cast<size_t>( subvolume - first );
    const uint64_t nnodes = static_cast<uint64_t>( nodes[a] );
    const uint64_t ncells = static_cast<uint64_t>( cells[a] );
    const uint64_t step_index = static_cast<uint64_t>( int64_t( step ) - header.start_step );
    const Wide connection_offset = 4 * connection_word;
    const Wide coord_offset = connection_offset + Wide( 4 ) * n * ncells;
    const Wide value_offset = 4 * ( geometry + Wide( step_index ) * block + value_word );

    if ( !this->readConnections( site, &data, data.position( connection_offset ), n * ncells ) ) return false;
    if ( !this->readCoords( site, &data, data.position( coord_offset ), 3 * nnodes ) ) return false;
    if ( !this->readValues( site, &data, data.position( value_offset ), v * nnodes ) ) return false;

    m_nnodes = nnodes;
    m_veclen = v;
    m_ncells = ncells;
    return true;
}

} // end of namespace qiv
