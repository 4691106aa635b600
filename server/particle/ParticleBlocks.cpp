#include "server/particle/ParticleBlocks.h"

#include "core/numeric/ValueArray.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace glim
{

ParticleBlocks::Block::Block( const uint64_t n ):
    capacity( n ), size( 0 ), coords( new float[3 * n] ), colors( new unsigned char[3 * n] ), normals( new float[3 * n] )
{
}

void ParticleBlocks::reserveMore( const uint64_t n )
{
    if ( n <= m_room ) return;
    // 27 bytes a particle: a count past what any array can hold fails at once.
    if ( n > static_cast<uint64_t>( PTRDIFF_MAX ) / 27 ) throw std::bad_alloc();
    const bool full = m_room == 0;
    uint64_t missing = n - m_room;
    while ( missing > 0 )
    {
        uint64_t grown = m_blocks.empty() ? FirstBlock : 2 * m_blocks.back()->capacity;
        if ( grown > MaxBlock ) grown = MaxBlock;
        // A large cell takes one block of its own size rather than many small ones.
        if ( missing > MaxBlock ) grown = missing;
        m_blocks.emplace_back( new Block( grown ) );
        m_room += grown;
        missing = grown < missing ? missing - grown : 0;
    }
    // Writing goes on in the first new block when the current one was full.
    if ( full )
    {
        while ( m_blocks[m_current]->size == m_blocks[m_current]->capacity ) ++m_current;
    }
}

template <typename T>
void ParticleBlocks::move( T* out, std::unique_ptr<T[]> Block::*component )
{
    uint64_t at = 0;
    for ( std::unique_ptr<Block>& b : m_blocks )
    {
        std::unique_ptr<T[]>& part = ( *b ).*component;
        if ( b->size > 0 && part ) std::memcpy( out + at, part.get(), 3 * b->size * sizeof( T ) );
        at += 3 * b->size;
        part.reset();
    }
    // Empty once every component has gone.
    for ( const std::unique_ptr<Block>& b : m_blocks )
    {
        if ( b->coords || b->colors || b->normals ) return;
    }
    m_blocks.clear();
    m_current = 0;
    m_size = 0;
    m_room = 0;
}

void ParticleBlocks::output( PointObject& points )
{
    const uint64_t n = m_size;
    qiv::ValueArray<float> coords;
    this->moveCoords( coords.allocateMapped( 3 * n ) );
    qiv::ValueArray<unsigned char> colors;
    this->moveColors( colors.allocateMapped( 3 * n ) );
    qiv::ValueArray<float> normals;
    this->moveNormals( normals.allocateMapped( 3 * n ) );
    points.setCoords( coords );
    points.setColors( colors );
    points.setNormals( normals );
    points.setSize( 1.0f );
}

} // end of namespace glim
