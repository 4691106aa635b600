#include "server/cell/HexahedralCell.h"

namespace glim
{

// The ten node value types, compiled once here.
#define GLIM_INSTANTIATE_CELL( T ) template class HexahedralCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_INSTANTIATE_CELL )
#undef GLIM_INSTANTIATE_CELL

} // end of namespace glim
