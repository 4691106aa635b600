#include "core/numeric/MappedStorage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace qiv
{

namespace
{

constexpr size_t HugePage = size_t( 2 ) << 20;

// The page in front of the storage holds the mapping's start and length, for Free.
struct Header
{
    void* start;
    size_t length;
    size_t bytes;
};

std::atomic<size_t> s_live( 0 );

size_t PageSize()
{
    const long page = sysconf( _SC_PAGESIZE );
    return page > 0 ? static_cast<size_t>( page ) : 4096;
}

} // namespace

void* MappedStorage::Allocate( const size_t bytes )
{
    const size_t page = PageSize();
    const size_t rounded = ( bytes + page - 1 ) / page * page;
    // Room for the header page and for sliding the storage onto a huge-page boundary.
    if ( bytes == 0 || rounded < bytes || rounded > SIZE_MAX - HugePage - page ) throw std::bad_alloc();
    const size_t length = rounded + HugePage + page;
    void* mapped = mmap( nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    if ( mapped == MAP_FAILED ) throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>( mapped );
    const uintptr_t data = ( base + page + HugePage - 1 ) / HugePage * HugePage;
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the storage works the same, page by page.
    const size_t whole = rounded / HugePage * HugePage;
    if ( whole > 0 ) madvise( reinterpret_cast<void*>( data ), whole, MADV_HUGEPAGE );
#endif
    Header* header = reinterpret_cast<Header*>( data - page );
    header->start = mapped;
    header->length = length;
    header->bytes = bytes;
    s_live.fetch_add( bytes, std::memory_order_relaxed );
    return reinterpret_cast<void*>( data );
}

void MappedStorage::Free( void* data )
{
    if ( !data ) return;
    const Header* header = reinterpret_cast<const Header*>( static_cast<char*>( data ) - PageSize() );
    s_live.fetch_sub( header->bytes, std::memory_order_relaxed );
    munmap( header->start, header->length );
}

size_t MappedStorage::LiveBytes()
{
    return s_live.load( std::memory_order_relaxed );
}

} // namespace qiv
