#include "server/cell/TriangleCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class TriangleCell<char>;
template class TriangleCell<short>;
template class TriangleCell<int>;
template class TriangleCell<long long>;
template class TriangleCell<unsigned char>;
template class TriangleCell<unsigned short>;
template class TriangleCell<unsigned int>;
template class TriangleCell<unsigned long long>;
template class TriangleCell<float>;
template class TriangleCell<double>;

} // end of namespace glim
