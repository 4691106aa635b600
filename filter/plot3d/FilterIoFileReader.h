#ifndef GLIM_FILTER_PLOT3D_FILTER_IO_FILE_READER_H
#define GLIM_FILTER_PLOT3D_FILTER_IO_FILE_READER_H

#include "filter/model/FilterFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// Number formats of the PLOT3D files, by precision code.
enum Plot3dPrecision
{
    Plot3dInt32 = 0,
    Plot3dInt64 = 1,
    Plot3dFloat = 2,
    Plot3dDouble = 3
};

// Widens [lo, hi] by n values; NaN widens nothing.
void WidenRange( const float* values, int64_t n, float& lo, float& hi );

// Bytes of one binary number of the code; 0 for an unknown code.
int32_t Plot3dNumberSize( int32_t code );

// Reads the numbers of one PLOT3D file, binary or text. Binary records may be framed by Fortran
// markers (a 4-byte length before and after the data); a record must end where its length says.
// Text files are read word by word, each word one number.
//
// Every read is checked against what the file can still hold before anything is allocated, so a
// count taken from the file can never ask for more memory than the file could fill. A failed read
// writes its record and returns false; the end of a file is a failure, never a run of zeros.
class FilterIoFileReader
{
public:
    // Numbers a chunked read takes at a time: a buffer of this many floats stays in cache.
    enum
    {
        Chunk = 32768
    };

    FilterIoFileReader() = default;
    FilterIoFileReader( const FilterIoFileReader& ) = delete;
    FilterIoFileReader& operator=( const FilterIoFileReader& ) = delete;

    // False (with the record) when the file cannot be opened.
    bool open( const std::string& path, bool binary, bool swap, bool markers );
    void close();
    bool isOpen() const { return static_cast<bool>( m_file ); }
    bool binary() const { return m_binary; }
    bool markers() const { return m_binary && m_markers; }
    const std::string& name() const { return m_name; }
    int64_t size() const { return m_size; }

    // Record framing; no-ops in text files and binary files without markers.
    bool openRecord();
    bool closeRecord();

    // One 32-bit integer.
    bool readCount( int32_t& value );
    // n 32-bit integers.
    bool readInts( int32_t* values, int64_t n );
    // n numbers of the precision code, yielded as floats; `first` is the index of values[0] in its
    // array, for the record of a text array that breaks.
    bool readValues( int32_t code, float* values, int64_t n, int64_t first = 0 );
    // Consumes n numbers of the code without keeping them.
    bool skipNumbers( int32_t code, int64_t n );
    // Binary only: jumps to an offset from the file start; false past the end of the file.
    bool seek( int64_t offset );
    // Where the next number starts (or the blanks before it); seekTo returns there, in text files too.
    int64_t tell() const { return this->position(); }
    bool seekTo( int64_t position );

    // The most numbers of the code the rest of the file can hold: a text number takes at least one
    // character and one separator.
    int64_t numbersLeft( int32_t code ) const;
    // Whether n numbers of the code can still be in the file; false with the record of a short file.
    bool holds( int32_t code, int64_t n ) const;

private:
    int64_t position() const;
    bool readBinary( void* data, int32_t size, int64_t n );
    bool readAt( void* data, size_t bytes );
    bool nextWord( const char*& word );
    // Text element `index` of an array; false with the record of where the array broke.
    bool readWord( int32_t code, int64_t index, double& value );
    bool fill();

    FilterFile m_file;
    std::string m_name;
    bool m_binary = false;
    bool m_swap = false;
    bool m_markers = false;
    int64_t m_size = 0;
    int64_t m_record_end = 0; // 0: no record open
    int64_t m_pos = 0;        // binary: where the next read starts
    // Text input: a buffer over the file and the word being parsed.
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    int64_t m_consumed = 0; // bytes of the file before m_buffer
    bool m_eof = false;
    std::string m_word;
    std::vector<unsigned char> m_scratch;
};

} // end of namespace filter
} // end of namespace glim

#endif
