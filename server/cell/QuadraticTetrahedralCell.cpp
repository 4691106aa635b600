#include "server/cell/QuadraticTetrahedralCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class QuadraticTetrahedralCell<char>;
template class QuadraticTetrahedralCell<short>;
template class QuadraticTetrahedralCell<int>;
template class QuadraticTetrahedralCell<long long>;
template class QuadraticTetrahedralCell<unsigned char>;
template class QuadraticTetrahedralCell<unsigned short>;
template class QuadraticTetrahedralCell<unsigned int>;
template class QuadraticTetrahedralCell<unsigned long long>;
template class QuadraticTetrahedralCell<float>;
template class QuadraticTetrahedralCell<double>;

} // end of namespace glim
