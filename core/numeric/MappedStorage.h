#ifndef QIV_NUMERIC_MAPPED_STORAGE_H
#define QIV_NUMERIC_MAPPED_STORAGE_H

#include <cstddef>

namespace qiv
{

// Storage of its own mapping for large arrays that are filled once and dropped whole, such as a
// generation's particles. With huge pages asked for, its whole 2 MiB pages are backed by them where the
// system allows it: filling 20 MiB then costs ten page faults instead of five thousand, and dropping it
// unmaps ten pages instead of five thousand, which on a virtual machine took longer than filling it.
class MappedStorage
{
public:
    // Below this many bytes an array gains nothing from its own mapping.
    static constexpr size_t LeastBytes = size_t( 2 ) << 20;

    // bytes of zero-filled storage on a huge-page boundary; throws std::bad_alloc when no mapping can be
    // made. Without huge_pages every page is faulted in by itself: for arrays of which only a part is
    // written, where a huge page would be resident whole for its first byte.
    static void* Allocate( size_t bytes, bool huge_pages = true );
    // The storage made bytes long, its pages moved rather than copied (the numbers up to the shorter
    // length stay, new bytes are zero); the old pointer is then invalid. Throws std::bad_alloc and leaves
    // the storage as it was when no mapping can be made.
    static void* Reallocate( void* data, size_t bytes );
    // Address space for up to bytes, of which pages are made only where it is written: for storage whose
    // final length is known only once it is filled. It counts as no bytes until SetUsedBytes says how
    // many are in use. Throws std::bad_alloc when the system
    // gives no such space (as where every mapping must be backed in full).
    static void* ReserveSpace( size_t bytes );
    // The bytes of reserved storage in use now, for LiveBytes; the caller keeps it to one thread at a time.
    // Reserved storage that is freed is kept for the next reservation of about its size, pages and all
    // (not zeroed), up to one generation's output.
    static void SetUsedBytes( void* data, size_t bytes );
    // Gives back the pages of reserved storage past the bytes in use where an earlier, larger use had
    // made them; a tail of a quarter of the bytes in use (at least 16 MiB) is left as it is.
    static void ReleaseBeyond( void* data );
    // Storage from Allocate or ReserveSpace; null does nothing.
    static void Free( void* data );
    // Frees the storage data points to and leaves it null.
    template <typename T>
    static void FreeAndClear( T*& data )
    {
        Free( data );
        data = nullptr;
    }
    // Bytes asked for by the storage alive now, for memory figures beside the heap's.
    static size_t LiveBytes();
};

} // namespace qiv

#endif
