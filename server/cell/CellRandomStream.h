#ifndef GLIM_CELL_CELL_RANDOM_STREAM_H
#define GLIM_CELL_CELL_RANDOM_STREAM_H

#include "server/cell/Xorshift128.h"

namespace glim
{

// The generator state a thread may install for its cells' random points. With none installed (the
// default, and always in the serial build) the cells draw from their process-wide generator of each
// value type under the cell sampling lock, in the published sequence. With one installed, the cells
// drawing on that thread, of every value type, step it instead and take no lock. The owner of the
// state keeps it alive while installed and makes sure no two threads share seeds or overlap.
class CellRandomStream
{
public:
    static Xorshift128* Current() { return s_current; }
    // Null removes the calling thread's stream.
    static void Install( Xorshift128* state ) { s_current = state; }

    // Installs a stream on the calling thread for its lifetime and puts back what was there before.
    class Scope
    {
    public:
        explicit Scope( Xorshift128* state ): m_previous( s_current ) { s_current = state; }
        ~Scope() { s_current = m_previous; }
        Scope( const Scope& ) = delete;
        Scope& operator=( const Scope& ) = delete;

    private:
        Xorshift128* m_previous;
    };

private:
    // Constant-initialised, so reading it needs no per-access initialisation check.
    static inline thread_local Xorshift128* s_current = nullptr;
};

} // end of namespace glim

#endif
