#include "server/particle/ParticleArena.h"

#include "core/numeric/MappedStorage.h"
#include "core/numeric/ValueArray.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace glim
{

namespace
{

// The component's first 3 x n values as an array of their own; data is taken. The space past them keeps
// no pages but those of blocks taken and left empty, so it stays reserved until the array is dropped:
// giving it back now would wait for every processor's address cache while the threads stand idle.
template <typename T>
qiv::ValueArray<T> Cut( T*& data, const uint64_t n )
{
    T* taken = data;
    data = nullptr;
    qiv::ValueArray<T> array;
    if ( n == 0 )
    {
        qiv::MappedStorage::Free( taken );
        array.allocate( 0 );
        return array;
    }
    qiv::MappedStorage::SetUsedBytes( taken, 3 * n * sizeof( T ) );
    qiv::MappedStorage::ReleaseBeyond( taken );
    array.adoptMapped( taken, 3 * n );
    return array;
}

} // namespace

bool ParticleArena::reserve( const uint64_t most )
{
    this->release();
    const uint64_t blocks = std::max<uint64_t>( most / BlockParticles, 1 );
    const uint64_t particles = blocks * BlockParticles;
    try
    {
        m_coords = static_cast<float*>( qiv::MappedStorage::ReserveSpace( 3 * particles * sizeof( float ) ) );
        m_colors = static_cast<unsigned char*>( qiv::MappedStorage::ReserveSpace( 3 * particles ) );
        m_normals = static_cast<float*>( qiv::MappedStorage::ReserveSpace( 3 * particles * sizeof( float ) ) );
    }
    catch ( const std::bad_alloc& )
    {
        this->release();
        return false;
    }
    m_most_blocks = blocks;
    return true;
}

uint64_t ParticleArena::claim()
{
    std::lock_guard<std::mutex> guard( m_lock );
    if ( m_counts.size() >= m_most_blocks ) throw std::bad_alloc();
    m_counts.push_back( 0 );
    const uint64_t written = m_counts.size() * BlockParticles;
    qiv::MappedStorage::SetUsedBytes( m_coords, 3 * written * sizeof( float ) );
    qiv::MappedStorage::SetUsedBytes( m_colors, 3 * written );
    qiv::MappedStorage::SetUsedBytes( m_normals, 3 * written * sizeof( float ) );
    return m_counts.size() - 1;
}

void ParticleArena::setCount( const uint64_t block, const uint64_t count )
{
    if ( block < m_counts.size() ) m_counts[block] = std::min( count, BlockParticles );
}

void ParticleArena::output( PointObject& points )
{
    const uint64_t nblocks = m_counts.size();
    uint64_t total = 0;
    for ( const uint64_t count : m_counts ) total += count;

    // The slots below the total that no particle took are as many as the particles at or above it:
    // the latter, taken from the last blocks back, fill the former from the first blocks on.
    const auto move = [&]( const uint64_t to, const uint64_t from, const uint64_t n ) {
        std::memcpy( m_coords + 3 * to, m_coords + 3 * from, 3 * n * sizeof( float ) );
        std::memcpy( m_colors + 3 * to, m_colors + 3 * from, 3 * n );
        std::memcpy( m_normals + 3 * to, m_normals + 3 * from, 3 * n * sizeof( float ) );
    };
    uint64_t source = nblocks;
    uint64_t from = 0;
    uint64_t left = 0;
    for ( uint64_t b = 0; b < nblocks && b * BlockParticles < total; ++b )
    {
        uint64_t hole = b * BlockParticles + m_counts[b];
        const uint64_t end = std::min( ( b + 1 ) * BlockParticles, total );
        while ( hole < end )
        {
            if ( left == 0 )
            {
                if ( source <= b + 1 ) break;
                --source;
                from = std::max( source * BlockParticles, total );
                const uint64_t last = source * BlockParticles + m_counts[source];
                left = last > from ? last - from : 0;
                continue;
            }
            const uint64_t n = std::min( left, end - hole );
            move( hole, from, n );
            hole += n;
            from += n;
            left -= n;
        }
    }

    points.setCoords( Cut( m_coords, total ) );
    points.setColors( Cut( m_colors, total ) );
    points.setNormals( Cut( m_normals, total ) );
    points.setSize( 1.0f );
    this->release();
}

void ParticleArena::release()
{
    qiv::MappedStorage::FreeAndClear( m_coords );
    qiv::MappedStorage::FreeAndClear( m_colors );
    qiv::MappedStorage::FreeAndClear( m_normals );
    m_counts.clear();
    m_most_blocks = 0;
}

} // end of namespace glim
