/*
 * Reads one subvolume's data piece by piece and stops at the first failure, which is reported
 * through the message site and returned as false. readHeader opens the information file and fills
 * the Header that readCounts needs to find the count tables in that same open file. The
 * connection, coordinate and value readers take offsets and counts from their caller, share
 * ReadBlock for the checks and messages, and fill arrays that the object itself holds.
 */
#include "server/data/AggregateSubvolumeBase.h"

#include "server/cell/CellKind.h"
#include "server/data/ElementTypes.h"
#include "server/data/SubvolumeDataFile.h"

#include <new>

namespace qiv
{

namespace
{

// Header words of the information file: offsets 0 .. 35.
const uint64_t HeaderWords = 9;
// Byte offset of two consecutive tables of 32-bit integers: the node counts of all the subvolumes,
// then their cell counts. The bytes between the header words and this offset are not read here.
const uint64_t CountTableOffset = 60;

// Allocates exactly count elements and reads them; what names the data in the messages.
template <typename Allocate>
bool ReadBlock( const qivml::MessageSite& site, glim::SubvolumeDataFile* file, uint64_t offset, uint64_t count,
                const char* what, Allocate&& allocate )
{
    // The size is tested before allocating, so a count larger than the file can supply ends here
    // instead of requesting that much memory.
    if ( !file->holds( offset, count ) )
    {
        site.error().print( "File read error: %s data.", what );
        return false;
    }
    void* data = allocate( count );
    // A null pointer is a failure only when there is something to store; an empty block may have
    // no array.
    if ( !data && count > 0 )
    {
        site.error().print( "Cannot allocate memory for the %s data.", what );
        return false;
    }
    // A failed read leaves the new array in its owner, so its contents count only when true is
    // returned.
    if ( !file->read( offset, count, data ) )
    {
        site.error().print( "File read error: %s data.", what );
        return false;
    }
    return true;
}

} // end of namespace

// The counts start at zero, and none of the readers below changes them.
AggregateSubvolumeBase::AggregateSubvolumeBase(): m_veclen( 0 ), m_nnodes( 0 ), m_ncells( 0 ) {}

AggregateSubvolumeBase::~AggregateSubvolumeBase() {}

// The base has no whole-file format: the path is ignored and the result is failure, as in write.
bool AggregateSubvolumeBase::read( const std::string& )
{
    return false;
}

bool AggregateSubvolumeBase::write( const std::string& )
{
    return false;
}

bool AggregateSubvolumeBase::readHeader( const qivml::MessageSite& site, const std::string& base, int step,
                                         int subvolume, glim::SubvolumeDataFile* info, Header* header )
{
    header->name = base + ".gvi";
    const char* name = header->name.c_str();
    int32_t words[HeaderWords];
    if ( !info->open( header->name ) || !info->read( 0, HeaderWords, words ) )
    {
        site.error().print( "Cannot read file '%s'.", name );
        return false;
    }
    header->element_type = words[2];
    header->data_files = words[4];
    header->components = words[5];
    header->start_step = words[6];
    header->end_step = words[7];
    header->subvolumes = words[8];

    const glim::CellTypes::CellType type = glim::CellTypeOfElementType( header->element_type );
    const glim::CellKind* kind = glim::FindCellKind( type );
    if ( !kind )
    {
        site.error().print( "Unknown cell type '%d'.", header->element_type );
        return false;
    }
    // Set before the remaining checks, so a false return can still leave the new cell type in the
    // object.
    m_cell_type = kind->name;
    header->nodes_per_cell = kind->nodes;

    if ( header->components < 1 )
    {
        site.error().print( "'%s' gives %d components; a subvolume needs at least one.", name, header->components );
        return false;
    }
    // Passing this test also proves that the subvolume count is at least 1, so the widening to
    // unsigned below cannot wrap.
    if ( subvolume < 0 || subvolume >= header->subvolumes )
    {
        site.error().print( "Subvolume %d is not one of the %d subvolumes of '%s'.", subvolume, header->subvolumes,
                            name );
        return false;
    }
    // The count tables bound the subvolume count, and with it every search and sum over subvolumes.
    if ( !info->holds( CountTableOffset, 2 * static_cast<uint64_t>( header->subvolumes ) ) )
    {
        site.error().print( "'%s' is shorter than the counts of its %d subvolumes.", name, header->subvolumes );
        return false;
    }
    // Both ends are inclusive: with steps 0 to 4, step 4 is accepted and step 5 refused.
    if ( step < header->start_step || step > header->end_step )
    {
        site.error().print( "Step %d is outside the steps %d to %d of '%s'.", step, header->start_step,
                            header->end_step, name );
        return false;
    }
    return true;
}

bool AggregateSubvolumeBase::readCounts( const qivml::MessageSite& site, glim::SubvolumeDataFile* info,
                                         const Header& header, int32_t first, int32_t count,
                                         std::vector<int32_t>* nodes, std::vector<int32_t>* cells )
{
    const uint64_t s = static_cast<uint64_t>( header.subvolumes );
    // With 8 subvolumes and first = 3, the node counts start at 60 + 12 = 72 and the cell counts
    // at 72 + 32 = 104.
    const uint64_t node_offset = CountTableOffset + 4 * static_cast<uint64_t>( first );
    const uint64_t cell_offset = node_offset + 4 * s;
    const uint64_t n = static_cast<uint64_t>( count );
    // The cell range lies after the node range, so testing its end covers both. The sign tests are
    // needed because a negative value wraps when widened: first = -1 would give offset 56, ahead
    // of the table.
    if ( first < 0 || count < 0 || !info->holds( cell_offset, n ) )
    {
        site.error().print( "'%s' is shorter than the counts of its %d subvolumes.", header.name.c_str(),
                            header.subvolumes );
        return false;
    }
    nodes->assign( n, 0 );
    cells->assign( n, 0 );
    if ( !info->read( node_offset, n, nodes->data() ) || !info->read( cell_offset, n, cells->data() ) )
    {
        site.error().print( "Cannot read file '%s'.", header.name.c_str() );
        return false;
    }
    // Negative counts are refused here, since they would become huge once widened to unsigned
    // sizes. The message gives the file-wide index: first = 3 and j = 1 name subvolume 4.
    for ( uint64_t j = 0; j < n; ++j )
    {
        if ( ( *nodes )[j] < 0 || ( *cells )[j] < 0 )
        {
            site.error().print( "Subvolume %d of '%s' has %d nodes and %d cells.", first + static_cast<int32_t>( j ),
                                header.name.c_str(), ( *nodes )[j], ( *cells )[j] );
            return false;
        }
    }
    return true;
}

bool AggregateSubvolumeBase::readConnections( const qivml::MessageSite& site, glim::SubvolumeDataFile* file,
                                              uint64_t offset, uint64_t count )
{
    // The exception becomes a null pointer, so that ReadBlock reports the failed allocation like
    // its other errors; readCoords does the same.
    return ReadBlock( site, file, offset, count, "connection", [this]( uint64_t n ) -> void* {
        try
        {
            return m_connections.allocate( n );
        }
        catch ( const std::bad_alloc& )
        {
            return nullptr;
        }
    } );
}

bool AggregateSubvolumeBase::readCoords( const qivml::MessageSite& site, glim::SubvolumeDataFile* file,
                                         uint64_t offset, uint64_t count )
{
    return ReadBlock( site, file, offset, count, "coordinate", [this]( uint64_t n ) -> void* {
        try
        {
            return m_coords.allocate( n );
        }
        catch ( const std::bad_alloc& )
        {
            return nullptr;
        }
    } );
}

bool AggregateSubvolumeBase::readValues( const qivml::MessageSite& site, glim::SubvolumeDataFile* file,
                                         uint64_t offset, uint64_t count )
{
    // The count is in floats, the type the values are allocated as.
    return ReadBlock( site, file, offset, count, "value",
                      [this]( uint64_t n ) -> void* { return m_values.allocate<float>( n ); } );
}

} // end of namespace qiv
