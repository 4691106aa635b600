#include "server/cell/CellSamplingLock.h"

namespace glim
{

std::mutex cellSamplingLock;

} // end of namespace glim
