#include "server/cell/SquareCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class SquareCell<char>;
template class SquareCell<short>;
template class SquareCell<int>;
template class SquareCell<long long>;
template class SquareCell<unsigned char>;
template class SquareCell<unsigned short>;
template class SquareCell<unsigned int>;
template class SquareCell<unsigned long long>;
template class SquareCell<float>;
template class SquareCell<double>;

} // end of namespace glim
