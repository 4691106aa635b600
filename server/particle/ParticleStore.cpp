#include "server/particle/ParticleStore.h"

#include "core/numeric/MappedStorage.h"
#include "core/numeric/ValueArray.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace glim
{

namespace
{

// A component of capacity particles, made or grown; null stays null for a store not made yet.
template <typename T>
T* Resized( T* data, const uint64_t capacity )
{
    const size_t bytes = 3 * capacity * sizeof( T );
    if ( !data ) return static_cast<T*>( qiv::MappedStorage::Allocate( bytes ) );
    return static_cast<T*>( qiv::MappedStorage::Reallocate( data, bytes ) );
}

// The component's first 3 x size values as an array of their own, its mapping cut to them.
template <typename T>
qiv::ValueArray<T> Handed( T*& data, const uint64_t size )
{
    T* taken = data;
    data = nullptr;
    qiv::ValueArray<T> array;
    if ( size == 0 || !taken )
    {
        qiv::MappedStorage::Free( taken );
        array.allocate( 0 );
        return array;
    }
    T* cut = nullptr;
    try
    {
        cut = static_cast<T*>( qiv::MappedStorage::Reallocate( taken, 3 * size * sizeof( T ) ) );
    }
    catch ( ... )
    {
        qiv::MappedStorage::Free( taken );
        throw;
    }
    array.adoptMapped( cut, 3 * size );
    return array;
}

} // namespace

void ParticleStore::grow( const uint64_t n )
{
    // 27 bytes a particle: a count past what any array can hold fails at once.
    const uint64_t most = static_cast<uint64_t>( PTRDIFF_MAX ) / 27;
    if ( n > most - m_size ) throw std::bad_alloc();
    uint64_t capacity = m_capacity == 0 ? FirstCapacity : m_capacity + m_capacity / 4;
    if ( capacity < m_size + n ) capacity = m_size + n;
    if ( capacity > most ) capacity = most;
    // Component by component: one that cannot grow leaves the store as it was but for the room of the
    // others, which a later growth keeps.
    m_coords = Resized( m_coords, capacity );
    m_colors = Resized( m_colors, capacity );
    m_normals = Resized( m_normals, capacity );
    m_capacity = capacity;
}

template <typename T>
void ParticleStore::move( T* out, T*& component )
{
    if ( m_size > 0 && component ) std::memcpy( out, component, 3 * m_size * sizeof( T ) );
    qiv::MappedStorage::FreeAndClear( component );
    this->emptyOnceMoved();
}

template void ParticleStore::move<float>( float*, float*& );
template void ParticleStore::move<unsigned char>( unsigned char*, unsigned char*& );

void ParticleStore::emptyOnceMoved()
{
    if ( m_coords || m_colors || m_normals ) return;
    m_size = 0;
    m_capacity = 0;
}

void ParticleStore::output( PointObject& points )
{
    if ( m_share )
    {
        m_blocks.output( points );
        return;
    }
    const uint64_t n = m_size;
    points.setCoords( Handed( m_coords, n ) );
    points.setColors( Handed( m_colors, n ) );
    points.setNormals( Handed( m_normals, n ) );
    points.setSize( 1.0f );
    m_size = 0;
    m_capacity = 0;
}

void ParticleStore::claimMore( const uint64_t n )
{
    const uint64_t block = ParticleArena::BlockParticles;
    uint64_t room = ( block - m_fill ) + ( m_claimed.size() - m_next ) * block;
    if ( n <= room ) return;
    // A count past the whole reserved output fails at once, not after taking all of it.
    if ( n - room > m_arena->capacity() ) throw std::bad_alloc();
    while ( room < n )
    {
        m_claimed.push_back( m_arena->claim() );
        room += block;
    }
}

void ParticleStore::nextBlock()
{
    if ( m_next == m_claimed.size() ) m_claimed.push_back( m_arena->claim() );
    const uint64_t b = m_claimed[m_next++];
    m_block_coords = m_arena->coords( b );
    m_block_colors = m_arena->colors( b );
    m_block_normals = m_arena->normals( b );
    m_fill = 0;
}

void ParticleStore::finishIn( ParticleArena& arena )
{
    for ( size_t k = 0; k < m_claimed.size(); ++k )
    {
        const uint64_t count = k + 1 < m_next ? ParticleArena::BlockParticles : ( k + 1 == m_next ? m_fill : 0 );
        arena.setCount( m_claimed[k], count );
    }
    m_claimed.clear();
    m_next = 0;
    m_fill = ParticleArena::BlockParticles;
    m_size = 0;
}

void ParticleStore::release()
{
    qiv::MappedStorage::FreeAndClear( m_coords );
    qiv::MappedStorage::FreeAndClear( m_colors );
    qiv::MappedStorage::FreeAndClear( m_normals );
    m_size = 0;
    m_capacity = 0;
}

} // end of namespace glim
