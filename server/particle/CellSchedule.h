#ifndef GLIM_PARTICLE_CELL_SCHEDULE_H
#define GLIM_PARTICLE_CELL_SCHEDULE_H

#include <cstdint>

namespace glim
{

// Cells a thread takes at a time from the parallel loops over the cells. Taking them one by one makes
// every thread meet at the loop's shared counter once per cell, which shows at a million cells; chunks
// of up to 1024 keep that cost small, while at least 16 chunks per thread still balance cells of
// very different particle counts, and small volumes keep chunks of one.
inline int64_t CellChunk( const int64_t ncells, const int threads )
{
    const int64_t most = 1024;
    const int64_t balanced = ncells / ( 16 * static_cast<int64_t>( threads > 0 ? threads : 1 ) );
    if ( balanced < 1 ) return 1;
    return balanced < most ? balanced : most;
}

} // end of namespace glim

#endif
