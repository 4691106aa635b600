#ifndef QIV_NUMERIC_SHARE_COUNT_H
#define QIV_NUMERIC_SHARE_COUNT_H

#include <cstdint>
#include <cstddef>
#include <limits>

namespace qiv
{

// Share block of one storage block: the number of holders and how the block was allocated, so a
// type-erased array that shares a typed array's storage frees it the typed way (and vice versa).
// The count is a plain integer: holders of one block are created and released on one thread at a time.
struct ShareCount
{
    typedef void ( *Deleter )( void* data );

    uint64_t count;
    Deleter deleter; // null: the holder's own way of freeing

    explicit ShareCount( Deleter d = nullptr ): count( 1 ), deleter( d ) {}
};

// n x width in bytes, saturating to the largest size so that an overflowing request fails.
inline size_t SaturatedByteSize( uint64_t n, size_t width )
{
    const size_t max = std::numeric_limits<size_t>::max();
    if ( width != 0 && n > max / width ) return max;
    return static_cast<size_t>( n ) * width;
}

} // end of namespace qiv

#endif
