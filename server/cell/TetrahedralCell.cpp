#include "server/cell/TetrahedralCell.h"

// The ten node value types, compiled once here.
namespace glim
{

template class TetrahedralCell<char>;
template class TetrahedralCell<unsigned char>;
template class TetrahedralCell<short>;
template class TetrahedralCell<unsigned short>;
template class TetrahedralCell<int>;
template class TetrahedralCell<unsigned int>;
template class TetrahedralCell<long long>;
template class TetrahedralCell<unsigned long long>;
template class TetrahedralCell<float>;
template class TetrahedralCell<double>;

} // end of namespace glim
