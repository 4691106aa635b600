#include "server/cell/PrismaticCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class PrismaticCell<char>;
template class PrismaticCell<short>;
template class PrismaticCell<int>;
template class PrismaticCell<long long>;
template class PrismaticCell<unsigned char>;
template class PrismaticCell<unsigned short>;
template class PrismaticCell<unsigned int>;
template class PrismaticCell<unsigned long long>;
template class PrismaticCell<float>;
template class PrismaticCell<double>;

} // end of namespace glim
