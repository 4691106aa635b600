#ifndef QIV_NUMERIC_INDEX_SCAN_H
#define QIV_NUMERIC_INDEX_SCAN_H

#include <cstdint>
#include <cstring>

namespace qiv
{

// True when one of count indices is at or above the limit. Every volume that is read or imported is
// checked this way, so the scan runs eight entries at a time in vector lanes to keep pace with
// reading the indices; callers look for the first offender only when there is one.
inline bool AnyIndexAtLeast( const unsigned int* indices, uint64_t count, uint64_t limit )
{
    if ( limit > UINT32_MAX ) return false;
    if ( limit == 0 ) return count > 0;
    typedef unsigned int Lanes __attribute__( ( vector_size( 16 ) ) );
    const unsigned int last = static_cast<unsigned int>( limit - 1 );
    Lanes high = { 0, 0, 0, 0 };
    Lanes high2 = high;
    uint64_t i = 0;
    for ( ; i + 8 <= count; i += 8 )
    {
        Lanes a;
        Lanes b;
        std::memcpy( &a, indices + i, sizeof( a ) );
        std::memcpy( &b, indices + i + 4, sizeof( b ) );
        high |= a > last;
        high2 |= b > last;
    }
    high |= high2;
    bool any = ( high[0] | high[1] | high[2] | high[3] ) != 0;
    for ( ; i < count; ++i ) any = any || indices[i] > last;
    return any;
}

} // end of namespace qiv

#endif
