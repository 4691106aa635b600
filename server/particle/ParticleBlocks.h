#ifndef GLIM_PARTICLE_PARTICLE_BLOCKS_H
#define GLIM_PARTICLE_PARTICLE_BLOCKS_H

#include "server/object/PointObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace glim
{

// One thread's particles, three floats of position, three colour bytes and three floats of normal
// each, in blocks that never move once written: growing one array by doubling would hold the old and
// the new copy at once. Blocks start small and grow to MaxBlock particles. The particles are handed on
// one component at a time, each block's part freed as soon as it is copied, so a generation holds its
// particles and one component of the output at the most.
class ParticleBlocks
{
public:
    static const uint64_t FirstBlock = 1024;
    static const uint64_t MaxBlock = 16384;

    ParticleBlocks(): m_current( 0 ), m_size( 0 ), m_room( 0 ) {}
    ParticleBlocks( const ParticleBlocks& ) = delete;
    ParticleBlocks& operator=( const ParticleBlocks& ) = delete;

    uint64_t size() const { return m_size; }

    // Room for n more, allocated now: a count that cannot be held fails here, at once.
    void reserveMore( uint64_t n );

    void append( const float* position, const unsigned char* rgb, const float* normal )
    {
        if ( m_room == 0 ) this->reserveMore( 1 );
        Block& b = *m_blocks[m_current];
        const uint64_t i = 3 * b.size++;
        for ( int k = 0; k < 3; ++k )
        {
            b.coords[i + k] = position[k];
            b.colors[i + k] = rgb[k];
            b.normals[i + k] = normal[k];
        }
        ++m_size;
        --m_room;
        if ( b.size == b.capacity && m_current + 1 < m_blocks.size() ) ++m_current;
    }

    // Each copies one component of every particle, in order, to the array (3 x size() entries) and
    // frees that component of the blocks. After all three the store is empty.
    void moveCoords( float* out ) { this->move( out, &Block::coords ); }
    void moveColors( unsigned char* out ) { this->move( out, &Block::colors ); }
    void moveNormals( float* out ) { this->move( out, &Block::normals ); }

    // The particles as the point object's coordinate, colour and normal arrays, and size 1.
    void output( PointObject& points );

private:
    struct Block
    {
        explicit Block( uint64_t n );

        uint64_t capacity;
        uint64_t size;
        std::unique_ptr<float[]> coords;
        std::unique_ptr<unsigned char[]> colors;
        std::unique_ptr<float[]> normals;
    };

    template <typename T>
    void move( T* out, std::unique_ptr<T[]> Block::*component );

    std::vector<std::unique_ptr<Block>> m_blocks;
    size_t m_current;
    uint64_t m_size;
    // Free places in the current block and the blocks after it.
    uint64_t m_room;
};

} // end of namespace glim

#endif
