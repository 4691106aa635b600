#include "server/cell/CellBase.h"

// The ten node value types, compiled once here.
namespace glim
{

template class CellBase<char>;
template class CellBase<unsigned char>;
template class CellBase<short>;
template class CellBase<unsigned short>;
template class CellBase<int>;
template class CellBase<unsigned int>;
template class CellBase<long long>;
template class CellBase<unsigned long long>;
template class CellBase<float>;
template class CellBase<double>;

} // end of namespace glim
