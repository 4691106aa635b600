#ifndef GLIM_DATA_SUBVOLUME_DATA_FILE_H
#define GLIM_DATA_SUBVOLUME_DATA_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace glim
{

// One raw binary file of a subvolume layout (an information file or a data file), read in blocks of
// 4-byte words at 64-bit positions. Every block is checked against the file's size before anything
// is sized or read by it, so a corrupt count can neither allocate nor read past the end.
class SubvolumeDataFile
{
public:
    SubvolumeDataFile();
    ~SubvolumeDataFile();
    SubvolumeDataFile( const SubvolumeDataFile& ) = delete;
    SubvolumeDataFile& operator=( const SubvolumeDataFile& ) = delete;

    // False when the file cannot be opened or lies outside the data root (GLIM_DATA_ROOT).
    bool open( const std::string& path );
    void close();
    bool isOpen() const { return m_file != nullptr; }
    uint64_t size() const { return m_size; }

    // A byte offset of any width as the reads take it: one past the end when it lies beyond.
    typedef unsigned __int128 Offset;
    uint64_t position( Offset offset ) const { return offset <= m_size ? static_cast<uint64_t>( offset ) : m_size + 1; }

    // True when count words from byte offset lie inside the file.
    bool holds( uint64_t offset, uint64_t count ) const;
    // count words at byte offset into data; false when they are not all there (the words that could
    // not be read are zeroed, so a short read never leaves garbage behind).
    bool read( uint64_t offset, uint64_t count, void* data );

    // "%s" formatted into a string of any length.
    static std::string Format( const char* format, ... ) __attribute__( ( format( printf, 1, 2 ) ) );

private:
    std::FILE* m_file;
    uint64_t m_size;
};

} // end of namespace glim

#endif
