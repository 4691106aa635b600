#include "server/cell/PyramidalCell.h"

namespace glim
{

// The ten node value types, compiled once here.
template class PyramidalCell<char>;
template class PyramidalCell<short>;
template class PyramidalCell<int>;
template class PyramidalCell<long long>;
template class PyramidalCell<unsigned char>;
template class PyramidalCell<unsigned short>;
template class PyramidalCell<unsigned int>;
template class PyramidalCell<unsigned long long>;
template class PyramidalCell<float>;
template class PyramidalCell<double>;

} // end of namespace glim
