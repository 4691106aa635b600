#include "server/cell/QuadraticHexahedralCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class QuadraticHexahedralCell<char>;
template class QuadraticHexahedralCell<short>;
template class QuadraticHexahedralCell<int>;
template class QuadraticHexahedralCell<long long>;
template class QuadraticHexahedralCell<unsigned char>;
template class QuadraticHexahedralCell<unsigned short>;
template class QuadraticHexahedralCell<unsigned int>;
template class QuadraticHexahedralCell<unsigned long long>;
template class QuadraticHexahedralCell<float>;
template class QuadraticHexahedralCell<double>;

} // end of namespace glim
