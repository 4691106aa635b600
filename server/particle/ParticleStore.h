#ifndef GLIM_PARTICLE_PARTICLE_STORE_H
#define GLIM_PARTICLE_PARTICLE_STORE_H

#include "server/object/PointObject.h"
#include "server/particle/ParticleArena.h"
#include "server/particle/ParticleBlocks.h"

#include <cstdint>
#include <vector>

namespace glim
{

// One thread's particles, three floats of position, three colour bytes and three floats of normal
// each. Alone, the store keeps them in three arrays with mappings of their own on huge pages: an array
// grows by moving its pages to a longer mapping, so no particle is copied and the old and the new array
// are never held at once, as they are when an array grows by doubling; the arrays then become the output
// as they lie. As one of several threads' shares it keeps them in heap blocks (ParticleBlocks), copied
// into the output one component at a time: unmapping an array of its own after the copy waits for the
// process's mapping lock and for every processor's address cache, which at 8 threads cost more than
// the copy (5 ms a generation). Either way a generation holds its particles and one component of the
// output at the most. Where the generation's output is reserved (ParticleArena), a share writes its
// particles there, in blocks it takes as it fills them, and nothing is copied at the end.
class ParticleStore
{
public:
    // Particles of the first arrays; each growth adds a quarter, which bounds the unused tail while the
    // moves stay few (about ten up to a million particles).
    static const uint64_t FirstCapacity = 65536;

    ParticleStore() = default;
    ~ParticleStore() { this->release(); }
    ParticleStore( const ParticleStore& ) = delete;
    ParticleStore& operator=( const ParticleStore& ) = delete;

    // For an empty store: whether it holds one of several threads' shares.
    void setShare( bool on ) { m_share = on; }
    // For an empty store: a share written into the generation's reserved output.
    void setArena( ParticleArena* arena )
    {
        m_arena = arena;
        m_share = arena != nullptr;
    }

    uint64_t size() const { return m_share && !m_arena ? m_blocks.size() : m_size; }

    // Room for n more, made now: a count that cannot be held fails here, at once.
    void reserveMore( uint64_t n )
    {
        if ( m_arena )
        {
            // Most cells fit in the block being filled: no call for them.
            if ( n > ParticleArena::BlockParticles - m_fill ) this->claimMore( n );
        }
        else if ( m_share ) m_blocks.reserveMore( n );
        else if ( n > m_capacity - m_size ) this->grow( n );
    }

    void append( const float* position, const unsigned char* rgb, const float* normal )
    {
        if ( m_arena )
        {
            if ( m_fill == ParticleArena::BlockParticles ) this->nextBlock();
            Put( m_block_coords, m_block_colors, m_block_normals, m_fill, position, rgb, normal );
            ++m_fill;
            ++m_size;
            return;
        }
        if ( m_share )
        {
            m_blocks.append( position, rgb, normal );
            return;
        }
        if ( m_size == m_capacity ) this->grow( 1 );
        Put( m_coords, m_colors, m_normals, m_size, position, rgb, normal );
        ++m_size;
    }

    // Each copies one component of every particle, in order, to the array (3 x size() entries) and
    // frees that component. After all three the store is empty.
    void moveCoords( float* out ) { m_share ? m_blocks.moveCoords( out ) : this->move( out, m_coords ); }
    void moveColors( unsigned char* out ) { m_share ? m_blocks.moveColors( out ) : this->move( out, m_colors ); }
    void moveNormals( float* out ) { m_share ? m_blocks.moveNormals( out ) : this->move( out, m_normals ); }

    // The particles as the point object's coordinate, colour and normal arrays, and size 1: alone, the
    // arrays themselves, cut to their length, without a copy. The store is empty after. Not for a store
    // written into an arena, whose particles the arena hands on.
    void output( PointObject& points );

    // A share written into an arena: tells it how many particles each of the store's blocks holds, and
    // empties the store.
    void finishIn( ParticleArena& arena );

private:
    // Particle at of the three component arrays.
    static void Put( float* coords, unsigned char* colors, float* normals, const uint64_t at, const float* position,
                     const unsigned char* rgb, const float* normal )
    {
        const uint64_t i = 3 * at;
        for ( int k = 0; k < 3; ++k )
        {
            coords[i + k] = position[k];
            colors[i + k] = rgb[k];
            normals[i + k] = normal[k];
        }
    }
    void claimMore( uint64_t n );
    void nextBlock();

    void grow( uint64_t n );
    template <typename T>
    void move( T* out, T*& component );
    void release();
    void emptyOnceMoved();

    float* m_coords = nullptr;
    unsigned char* m_colors = nullptr;
    float* m_normals = nullptr;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0;
    bool m_share = false;
    ParticleBlocks m_blocks;

    // Written into an arena: the blocks taken, in the order they are filled; the one being filled
    // (m_next - 1) and where in it.
    ParticleArena* m_arena = nullptr;
    std::vector<uint64_t> m_claimed;
    size_t m_next = 0;
    uint64_t m_fill = ParticleArena::BlockParticles;
    float* m_block_coords = nullptr;
    unsigned char* m_block_colors = nullptr;
    float* m_block_normals = nullptr;
};

} // end of namespace glim

#endif
