#include "server/cell/QuadraticSquareCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class QuadraticSquareCell<char>;
template class QuadraticSquareCell<short>;
template class QuadraticSquareCell<int>;
template class QuadraticSquareCell<long long>;
template class QuadraticSquareCell<unsigned char>;
template class QuadraticSquareCell<unsigned short>;
template class QuadraticSquareCell<unsigned int>;
template class QuadraticSquareCell<unsigned long long>;
template class QuadraticSquareCell<float>;
template class QuadraticSquareCell<double>;

} // end of namespace glim
