#include "server/cell/HexahedralCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class HexahedralCell<char>;
template class HexahedralCell<short>;
template class HexahedralCell<int>;
template class HexahedralCell<long long>;
template class HexahedralCell<unsigned char>;
template class HexahedralCell<unsigned short>;
template class HexahedralCell<unsigned int>;
template class HexahedralCell<unsigned long long>;
template class HexahedralCell<float>;
template class HexahedralCell<double>;

} // end of namespace glim
