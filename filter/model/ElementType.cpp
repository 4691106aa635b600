/*
 * Holds the node counts of both type numberings and looks them up within the bounds of the table
 * given, recognised by its address.
 */
#include "filter/model/ElementType.h"

namespace glim
{
namespace filter
{

const int32_t UcdNodesPerType[UcdNodesPerTypeCount] = { 1, 2, 3, 4, 4, 5, 6, 8, 3, 6, 8, 10, 13, 15, 20 };

const int32_t VtkNodesPerType[VtkNodesPerTypeCount] = { 0, 1, 0, 2, 0, 3, 0, 0, 4, 4, 4, 8, 8, 6, 5, 3 };

int32_t NodesPerType( const int32_t* table, int64_t type )
{
    // Type 10 gives 8 from the UCD table but 4 from the VTK one.
    if ( type < 0 ) return 0;
    if ( table == UcdNodesPerType && type < UcdNodesPerTypeCount ) return table[type];
    if ( table == VtkNodesPerType && type < VtkNodesPerTypeCount ) return table[type];
    return 0;
}

} // end of namespace filter
} // end of namespace glim
