#ifndef GLIM_PARTICLE_PARTICLE_ARENA_H
#define GLIM_PARTICLE_PARTICLE_ARENA_H

#include "server/object/PointObject.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace glim
{

// The output arrays of a generation that several threads sample, written in place. Their whole length
// is reserved as address space before the loop (pages are made only where particles land), and the
// threads take blocks of BlockParticles from the front in turn. At the end the particles past the
// total fill the unwritten tails of the blocks before it, and the arrays hold the total: only those few
// particles move, where copying every thread's particles into fresh arrays made the threads wait for
// one another while one of them faulted in the output page by page.
// On lines of its own: the threads take blocks under its lock, beside what others read at every cell.
class alignas( 64 ) ParticleArena
{
public:
    // Blocks of 4096 particles fill whole cache lines in each array (48, 12 and 48 KiB), so no two
    // threads write one line; the tails left to move stay within two blocks a thread.
    static constexpr uint64_t BlockParticles = 4096;

    ParticleArena() = default;
    ~ParticleArena() { this->release(); }
    ParticleArena( const ParticleArena& ) = delete;
    ParticleArena& operator=( const ParticleArena& ) = delete;

    // Address space for up to most particles; false, and the arena unused, when the system gives none.
    bool reserve( uint64_t most );
    bool reserved() const { return m_coords != nullptr; }
    // Particles the reserved space holds.
    uint64_t capacity() const { return m_most_blocks * BlockParticles; }

    // The next free block, counted as written from now on; throws std::bad_alloc once the reserved
    // space is taken. Threads may call it at once.
    uint64_t claim();

    float* coords( const uint64_t block ) const { return m_coords + 3 * BlockParticles * block; }
    unsigned char* colors( const uint64_t block ) const { return m_colors + 3 * BlockParticles * block; }
    float* normals( const uint64_t block ) const { return m_normals + 3 * BlockParticles * block; }

    // The particles written into a block, from its start; after the threads have finished.
    void setCount( uint64_t block, uint64_t count );

    // Every block's particles gathered at the front as the point object's arrays, and size 1; the
    // arena is unused after.
    void output( PointObject& points );

private:
    void release();

    std::mutex m_lock;
    uint64_t m_most_blocks = 0;
    std::vector<uint64_t> m_counts;
    float* m_coords = nullptr;
    unsigned char* m_colors = nullptr;
    float* m_normals = nullptr;
};

} // end of namespace glim

#endif
