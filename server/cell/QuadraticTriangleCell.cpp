#include "server/cell/QuadraticTriangleCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class QuadraticTriangleCell<char>;
template class QuadraticTriangleCell<short>;
template class QuadraticTriangleCell<int>;
template class QuadraticTriangleCell<long long>;
template class QuadraticTriangleCell<unsigned char>;
template class QuadraticTriangleCell<unsigned short>;
template class QuadraticTriangleCell<unsigned int>;
template class QuadraticTriangleCell<unsigned long long>;
template class QuadraticTriangleCell<float>;
template class QuadraticTriangleCell<double>;

} // end of namespace glim
