#include "server/cell/CellBase.h"
#include "server/object/ValueTypes.h"

// The ten node value types, compiled once here.
namespace glim
{

#define GLIM_INSTANTIATE_CELL( T ) template class CellBase<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_INSTANTIATE_CELL )
#undef GLIM_INSTANTIATE_CELL

} // end of namespace glim
