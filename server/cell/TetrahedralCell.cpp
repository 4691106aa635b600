#include "server/cell/TetrahedralCell.h"

// The ten node value types, compiled once here.
namespace glim
{

#define GLIM_INSTANTIATE_CELL( T ) template class TetrahedralCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_INSTANTIATE_CELL )
#undef GLIM_INSTANTIATE_CELL

} // end of namespace glim
