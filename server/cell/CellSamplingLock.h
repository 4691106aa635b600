#ifndef GLIM_CELL_CELL_SAMPLING_LOCK_H
#define GLIM_CELL_CELL_SAMPLING_LOCK_H

#include <mutex>

namespace glim
{

// One process-wide lock for the generator steps of every cell, all kinds and value types alike.
extern std::mutex cellSamplingLock;

} // end of namespace glim

#endif
