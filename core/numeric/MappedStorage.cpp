#include "core/numeric/MappedStorage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <new>

namespace qiv
{

namespace
{

constexpr size_t HugePage = size_t( 2 ) << 20;

// The page in front of the storage: what Reallocate and Free need to know of it.
struct Header
{
    size_t rounded;
    size_t bytes;
    bool huge_pages;
    // Reserved space (ReserveSpace), and how far into it pages may have been made.
    bool reserved;
    size_t touched;
};

std::atomic<size_t> s_live( 0 );

// Reserved spaces given back, kept for the next reservation of about their size: a generation's output
// then lands on the pages of the one before, which are neither unmapped after it nor made and zeroed
// again for it (at 8 threads on a virtual machine that took a millisecond a generation, the other
// threads waiting). Three: one for each array of a generation's output.
std::mutex s_kept_lock;
void* s_kept[3] = { nullptr, nullptr, nullptr };

size_t PageSize()
{
    static const size_t page = []() {
        const long p = sysconf( _SC_PAGESIZE );
        return p > 0 ? static_cast<size_t>( p ) : size_t( 4096 );
    }();
    return page;
}

Header* HeaderOf( void* data )
{
    return reinterpret_cast<Header*>( static_cast<char*>( data ) - PageSize() );
}

// Whole pages; with huge pages and at least one of them, whole huge pages. A mapping that ends inside a
// huge page's range gets small pages there, and one that grows by a quarter at a time would get them in
// every range it grows into, before it covers that range: a growing array of 20 MiB then took five
// thousand page faults, each slower than zeroing its page on a virtual machine.
size_t Rounded( const size_t bytes, const bool huge_pages )
{
    const size_t page = PageSize();
    if ( bytes == 0 || bytes > SIZE_MAX - 3 * HugePage - 2 * page ) throw std::bad_alloc();
    if ( huge_pages && bytes >= HugePage ) return ( bytes + HugePage - 1 ) / HugePage * HugePage;
    return ( bytes + page - 1 ) / page * page;
}

// A header page and rounded bytes behind it on a huge-page boundary; the slack around them is given back.
char* Reserve( const size_t rounded, const int flags = 0 )
{
    const size_t page = PageSize();
    const size_t length = rounded + HugePage + page;
    void* mapped = mmap( nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0 );
    if ( mapped == MAP_FAILED ) throw std::bad_alloc();
    char* start = static_cast<char*>( mapped );
    const uintptr_t base = reinterpret_cast<uintptr_t>( start );
    char* data = start + ( ( base + page + HugePage - 1 ) / HugePage * HugePage - base );
    char* head = data - page;
    if ( head > start ) munmap( start, static_cast<size_t>( head - start ) );
    char* end = start + length;
    if ( data + rounded < end ) munmap( data + rounded, static_cast<size_t>( end - ( data + rounded ) ) );
    return data;
}

void Advise( char* data, const size_t rounded, const bool huge_pages )
{
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the storage works the same, page by page. The whole range takes it,
    // also a tail short of a huge page: a range of two kinds of page could not be moved in one piece.
    if ( huge_pages ) madvise( data, rounded, MADV_HUGEPAGE );
#else
    (void)data;
    (void)rounded;
    (void)huge_pages;
#endif
}

} // namespace

void* MappedStorage::Allocate( const size_t bytes, const bool huge_pages )
{
    const size_t rounded = Rounded( bytes, huge_pages );
    char* data = Reserve( rounded );
    Advise( data, rounded, huge_pages );
    *HeaderOf( data ) = Header{ rounded, bytes, huge_pages, false, 0 };
    s_live.fetch_add( bytes, std::memory_order_relaxed );
    return data;
}

void* MappedStorage::ReserveSpace( const size_t bytes )
{
    const size_t rounded = Rounded( bytes, true );
    {
        std::lock_guard<std::mutex> guard( s_kept_lock );
        for ( void*& kept : s_kept )
        {
            // Not one much larger: what it keeps would stay made past what this one takes.
            if ( kept && HeaderOf( kept )->rounded >= rounded && HeaderOf( kept )->rounded / 2 <= rounded )
            {
                void* data = kept;
                kept = nullptr;
                return data;
            }
        }
    }
    char* data = Reserve( rounded, MAP_NORESERVE );
    Advise( data, rounded, true );
    *HeaderOf( data ) = Header{ rounded, 0, true, true, 0 };
    return data;
}

void MappedStorage::SetUsedBytes( void* data, const size_t bytes )
{
    Header* header = HeaderOf( data );
    s_live.fetch_add( bytes, std::memory_order_relaxed );
    s_live.fetch_sub( header->bytes, std::memory_order_relaxed );
    header->bytes = bytes;
    if ( bytes > header->touched ) header->touched = bytes;
}

void MappedStorage::ReleaseBeyond( void* data )
{
    Header* header = HeaderOf( data );
    // From the first whole huge page past the bytes in use: a huge page cut in two would be split. Only
    // a tail of some size: giving back pages waits for every processor's address cache.
    const size_t from = ( header->bytes + HugePage - 1 ) / HugePage * HugePage;
    const size_t least = std::max( header->bytes / 4, 8 * HugePage );
    if ( header->touched > from && header->touched - from > least )
    {
        madvise( static_cast<char*>( data ) + from, header->touched - from, MADV_DONTNEED );
        header->touched = from;
    }
}

void* MappedStorage::Reallocate( void* data, const size_t bytes )
{
    if ( !data ) return Allocate( bytes );
    const Header old = *HeaderOf( data );
    const size_t rounded = Rounded( bytes, old.huge_pages );
    if ( rounded <= old.rounded )
    {
        // Shrinks in place: the pages past the new end are given back.
        if ( rounded < old.rounded ) munmap( static_cast<char*>( data ) + rounded, old.rounded - rounded );
    }
    else
    {
        // The pages move onto a fresh huge-page boundary, so that huge pages move whole.
        char* moved = Reserve( rounded );
        void* r = mremap( data, old.rounded, rounded, MREMAP_MAYMOVE | MREMAP_FIXED, moved );
        if ( r == MAP_FAILED )
        {
            munmap( moved - PageSize(), rounded + PageSize() );
            throw std::bad_alloc();
        }
        munmap( HeaderOf( data ), PageSize() );
        data = moved;
        Advise( moved, rounded, old.huge_pages );
    }
    *HeaderOf( data ) = Header{ rounded, bytes, old.huge_pages, false, 0 };
    s_live.fetch_add( bytes, std::memory_order_relaxed );
    s_live.fetch_sub( old.bytes, std::memory_order_relaxed );
    return data;
}

void MappedStorage::Free( void* data )
{
    if ( !data ) return;
    Header* header = HeaderOf( data );
    const size_t length = header->rounded + PageSize();
    s_live.fetch_sub( header->bytes, std::memory_order_relaxed );
    header->bytes = 0;
    if ( header->reserved )
    {
        std::lock_guard<std::mutex> guard( s_kept_lock );
        for ( void*& kept : s_kept )
        {
            if ( !kept )
            {
                kept = data;
                return;
            }
        }
    }
    munmap( header, length );
}

size_t MappedStorage::LiveBytes()
{
    return s_live.load( std::memory_order_relaxed );
}

} // namespace qiv
