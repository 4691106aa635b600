/*
 * Checks and describes a mesh of one cell kind before other code reads its arrays. The setters
 * store counts and arrays independently, so nothing ties them together until validationError
 * compares them; validate reports its message and turns it into a bool. The checks run from cell
 * kind to array lengths to index values, since each later one relies on the earlier ones.
 * Coordinate bounds and the printed summary are derived from the same members.
 */
#include "server/object/UnstructuredVolumeObject.h"

#include "core/numeric/IndexScan.h"
#include "core/utility/Message.h"
#include "server/object/GeometryObjectBase.h"
#include "server/object/ValueTypes.h"

#include <cstdarg>
#include <cstdio>

namespace glim
{

namespace
{

// The attribute has the compiler check the arguments against the format string, which is why
// callers cast uint64_t to match %llu.
std::string Format( const char* format, ... ) __attribute__( ( format( printf, 1, 2 ) ) );

std::string Format( const char* format, ... )
{
    char text[256];
    va_list args;
    va_start( args, format );
    // Bounded by the buffer: a message over 255 characters is cut, still null-terminated.
    std::vsnprintf( text, sizeof( text ), format, args );
    va_end( args );
    return text;
}

} // end of namespace

UnstructuredVolumeObject::UnstructuredVolumeObject():
    VolumeObjectBase(), m_cell_type( UnknownCellType ), m_number_of_nodes( 0 ), m_number_of_cells( 0 ), m_connections()
{
}

UnstructuredVolumeObject::~UnstructuredVolumeObject() { m_connections.release(); }

void UnstructuredVolumeObject::updateMinMaxCoords()
{
    // A volume without nodes has no box to compute.
    qiv::Vector3<float> lo;
    qiv::Vector3<float> hi;
    if ( !MinMaxOfCoords( m_coords.data(), m_coords.size(), &lo, &hi ) ) return;
    this->setMinMaxObjectCoords( lo, hi );
    // External bounds that are already set are kept; only the object bounds follow the coordinates
    // on each call.
    if ( !this->hasMinMaxExternalCoords() ) this->setMinMaxExternalCoords( lo, hi );
}

std::string UnstructuredVolumeObject::validationError( uint64_t known_bound ) const
{
    typedef unsigned long long ull;
    const uint64_t nnodes = m_number_of_nodes;
    const uint64_t ncells = m_number_of_cells;
    const uint64_t n = NumberOfCellNodes( m_cell_type );
    // Must come first: n is the divisor in the index message below, and with n at 0 the connection
    // length check would pass for any array.
    if ( n == 0 )
    {
        return Format( "unknown cell type %d with %llu cells", static_cast<int>( m_cell_type ), static_cast<ull>( ncells ) );
    }
    // The cells take a 32-bit cell index.
    if ( ncells > 0x100000000ull ) return Format( "%llu cells exceed the limit of %llu", static_cast<ull>( ncells ), 0x100000000ull );

    uint64_t coord_count = 0;
    // The overflow test guards the comparison: 0x5555555555555556 nodes times 3 would wrap to 2,
    // and a two-value array would pass.
    if ( __builtin_mul_overflow( nnodes, uint64_t( 3 ), &coord_count ) || m_coords.size() < coord_count )
    {
        return Format( "coordinate array holds %llu values, %llu nodes need three each", static_cast<ull>( m_coords.size() ), static_cast<ull>( nnodes ) );
    }
    uint64_t connection_count = 0;
    if ( __builtin_mul_overflow( ncells, n, &connection_count ) || m_connections.size() < connection_count )
    {
        return Format( "connection array holds %llu indices, fewer than %llu cells need", static_cast<ull>( m_connections.size() ),
                       static_cast<ull>( ncells ) );
    }
    // Without nodes, neither veclen nor the value array is examined.
    if ( nnodes > 0 )
    {
        if ( m_veclen == 0 ) return "veclen is 0";
        if ( !IsValueType( m_values ) ) return "value array has no numeric element type";
        uint64_t value_count = 0;
        if ( __builtin_mul_overflow( nnodes, m_veclen, &value_count ) || m_values.size() < value_count )
        {
            return Format( "value array holds %llu values, fewer than veclen x %llu nodes", static_cast<ull>( m_values.size() ),
                           static_cast<ull>( nnodes ) );
        }
    }
    // A bound of 8 with 10 nodes skips the scan; a bound of 12 does not. The default bound is the
    // largest uint64_t, so it leads to the scan.
    if ( known_bound <= nnodes ) return std::string();
    const unsigned int* c = m_connections.data();
    // One pass answers yes or no; the slower loop below runs only to find the first offender for
    // the message.
    if ( !qiv::AnyIndexAtLeast( c, connection_count, nnodes ) ) return std::string();
    for ( uint64_t i = 0; i < connection_count; ++i )
    {
        if ( c[i] >= nnodes )
        {
            // Dividing by n recovers the cell: with 4 nodes per cell, entry 9 belongs to cell 2.
            return Format( "connection index %u of cell %llu is outside the node range (%llu nodes)", c[i],
                           static_cast<ull>( i / n ), static_cast<ull>( nnodes ) );
        }
    }
    return std::string();
}

bool UnstructuredVolumeObject::validate() const
{
    // Passes no known bound, so the connection indices are scanned.
    const std::string error = this->validationError();
    if ( error.empty() ) return true;
    QIV_ERROR( "Invalid unstructured volume: %s.", error.c_str() );
    return false;
}

std::string UnstructuredVolumeObject::cellTypeName( int type )
{
    const CellKind* kind = FindCellKind( type );
    return kind ? kind->name : "unknown cell type";
}

uint64_t UnstructuredVolumeObject::NumberOfCellNodes( int type ) { return CellKindNodes( type ); }

std::ostream& operator<<( std::ostream& os, const UnstructuredVolumeObject& object )
{
    if ( !object.hasMinMaxValues() )
    {
        // Printing computes the range once, as a reader of an unset range does.
        const_cast<UnstructuredVolumeObject&>( object ).updateMinMaxValues();
    }
    os << "Object type:  " << "unstructured volume object" << std::endl;
    os << "Cell type:  " << UnstructuredVolumeObject::cellTypeName( object.cellType() ) << std::endl;
    os << "Number of nodes:  " << object.numberOfNodes() << std::endl;
    os << "Number of cells:  " << object.numberOfCells() << std::endl;
    os << "Min. value:  " << object.minValue() << std::endl;
    os << "Max. value:  " << object.maxValue();
    return os;
}

} // end of namespace glim
