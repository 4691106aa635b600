#ifndef QIV_NUMERIC_MAPPED_STORAGE_H
#define QIV_NUMERIC_MAPPED_STORAGE_H

#include <cstddef>

namespace qiv
{

// Storage of its own mapping for large arrays that are filled once and dropped whole, such as a
// generation's particles. Its whole 2 MiB pages are backed by huge pages where the system allows it:
// filling 20 MiB then costs ten page faults instead of five thousand, and dropping it unmaps ten pages
// instead of five thousand, which on a virtual machine took longer than the copy into it.
class MappedStorage
{
public:
    // Below this many bytes an array gains nothing from its own mapping.
    static constexpr size_t LeastBytes = size_t( 2 ) << 20;

    // bytes of storage aligned to a huge page, zero-filled; throws std::bad_alloc when no mapping can be
    // made.
    static void* Allocate( size_t bytes );
    // Storage from Allocate; null does nothing.
    static void Free( void* data );
    // Bytes asked for by the storage alive now, for memory figures beside the heap's.
    static size_t LiveBytes();
};

} // namespace qiv

#endif
