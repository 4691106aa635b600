/*
 * Builds one subvolume of one step by copying values, coordinates and connections out of the
 * filter result that an information file holds. The constructor sets the node and cell counts
 * first, because the three read methods size and check their copies by them. A read that finds too
 * little data records a reason through fail and returns false, while the remaining reads still
 * run. A caller therefore looks at failure() after construction.
 */
#include "server/data/GlimObjectUnstructuredVolume.h"

#include "filter/driver/GlimFilter.h"
#include "filter/model/GlimFilterInfo.h"
#include "server/data/GlimFilterInformationFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace glim
{

namespace
{

// The driver's result when it has a parameter block.
filter::GlimFilterInfo* ResultOf( const GlimFilterInformationFile* file )
{
    filter::GlimFilter* driver = file ? file->getFilter() : nullptr;
    if ( !driver || !driver->info || !driver->info->param ) return nullptr;
    return driver->info;
}

} // end of namespace

GlimObjectUnstructuredVolume::GlimObjectUnstructuredVolume( const GlimFilterInformationFile* file, int step,
                                                            int subvolume )
{
    // Without a result nothing is built and no failure is recorded.
    if ( !ResultOf( file ) ) return;
    this->setCellType( CellTypeText( file->filterElementType() ) );
    this->setNNodes( file->nodesOfSubvolume( subvolume ) );
    this->setNCells( file->cellsOfSubvolume( subvolume ) );
    this->setHasLabel( false );
    this->setHasMinValue( false );
    this->setHasMaxValue( false );
    this->readValue( file, step, subvolume );
    this->readCoordinates( file, subvolume );
    this->readConnections( file, subvolume );
}

GlimObjectUnstructuredVolume::~GlimObjectUnstructuredVolume() {}

std::string GlimObjectUnstructuredVolume::CellTypeText( int element_type )
{
    if ( element_type == 4 ) return "tetrahedra";
    char name[32];
    // The text becomes a std::string before the local buffer goes out of scope.
    return filter::cellTypeName( static_cast<int8_t>( element_type ), name );
}

void GlimObjectUnstructuredVolume::fail( const std::string& why )
{
    // The first reason is kept, so a later read that also fails does not hide it.
    if ( m_failure.empty() ) m_failure = why;
}

bool GlimObjectUnstructuredVolume::readValue( const GlimFilterInformationFile* file, int step, int subvolume )
{
    if ( !file || !file->getFilter() ) return false;
    file->gatherStepValues( step, subvolume );
    const filter::GlimFilterInfo* r = file->getFilter()->info;
    if ( !r ) return false;

    const bool held = r->m_values.get() != nullptr;
    std::printf( "[rank:%d] GlimObjectUnstructuredVolume::readValue :: step=%d,subvolume=%d, elem_type=%d, m_values is %s\n",
                 r->mype, step, subvolume, int( file->filterElementType() ), held ? "not null" : "null" );
    char text[160];
    if ( !held )
    {
        // No value slots at all means the result has no node values, which is told apart from
        // values that could not be read.
        if ( r->m_nkinds == 0 )
            std::snprintf( text, sizeof( text ), "subvolume %d holds no node values", subvolume );
        else
            std::snprintf( text, sizeof( text ), "the values of step %d of subvolume %d could not be read", step, subvolume );
        this->fail( text );
        return false;
    }
    // Values per node are what was gathered: a chosen vector component keeps its slots, component
    // after component as the volume reads them.
    const uint64_t nodes = m_nnodes;
    // A negative count is treated as 0 and refused by the next test, rather than turning into a
    // huge unsigned number.
    const uint64_t count = r->m_nvalues > 0 ? uint64_t( r->m_nvalues ) : 0;
    // nodes is tested first because the later terms divide by it. The count must be a whole
    // multiple: 3000 values for 1000 nodes give a vector length of 3, while 2500 are refused.
    if ( nodes == 0 || count % nodes != 0 || count / nodes == 0 || r->m_values.size() < count )
    {
        std::snprintf( text, sizeof( text ), "subvolume %d holds %" PRIu64 " values for %" PRIu64 " nodes", subvolume,
                       count, nodes );
        this->fail( text );
        return false;
    }
    this->setVeclen( count / nodes );
    float* values = static_cast<float*>( m_values.allocate<float>( count ) );
    if ( !values )
    {
        this->fail( "no memory for the values" );
        return false;
    }
    std::memcpy( values, r->m_values.get(), count * sizeof( float ) );
    return true;
}

bool GlimObjectUnstructuredVolume::readCoordinates( const GlimFilterInformationFile* file, int subvolume )
{
    const filter::GlimFilterInfo* r = file && file->getFilter() ? file->getFilter()->info : nullptr;
    if ( !r ) return false;
    const uint64_t count = 3 * m_nnodes;
    // The sign is tested before the cast, and both the announced count and the real size must
    // cover three floats per node. Extra entries are ignored.
    if ( r->m_gathered_ncoords < 0 || uint64_t( r->m_gathered_ncoords ) < count || r->m_gathered_coords.size() < count )
    {
        char text[128];
        std::snprintf( text, sizeof( text ), "the coordinates of subvolume %d are not held", subvolume );
        this->fail( text );
        return false;
    }
    float* coords = m_coords.allocate( count );
    // memcpy may not be given a null pointer even for zero bytes, so an empty copy is skipped.
    if ( count ) std::memcpy( coords, r->m_gathered_coords.get(), count * sizeof( float ) );
    return true;
}

bool GlimObjectUnstructuredVolume::readConnections( const GlimFilterInformationFile* file, int subvolume )
{
    const filter::GlimFilterInfo* r = ResultOf( file );
    // A subvolume without cells returns false but records no failure.
    if ( !r || m_ncells == 0 ) return false;
    const uint64_t count = file->connectionsOfSubvolume( subvolume );
    // The connections of the held subvolumes lie one after another, so the start is the sum over
    // the held ones before this one. With counts 40, 24 and 32 and subvolume 1 not held, subvolume
    // 2 starts at entry 40 and needs 72 entries in all.
    uint64_t offset = 0;
    for ( int j = 0; j < subvolume; j++ )
        if ( file->isSubvolumeHeld( j ) ) offset += file->connectionsOfSubvolume( j );
    const std::vector<uint32_t>& connect = r->m_subvolume_connect;
    // A list too short would give node 0 for the missing entries: a wrong mesh, not a short one.
    if ( offset + count > connect.size() )
    {
        char text[128];
        std::snprintf( text, sizeof( text ), "the connections of subvolume %d are not held", subvolume );
        this->fail( text );
        return false;
    }
    unsigned int* connections = m_connections.allocate( count );
    if ( count ) std::memcpy( connections, connect.data() + offset, count * sizeof( unsigned int ) );
    return true;
}

} // end of namespace glim
