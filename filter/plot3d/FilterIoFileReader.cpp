/*
 * Reads counts, integers and values from a text or binary data file, converting values to float. A
 * binary file is read with pread at m_pos, so moving around only changes that number. A text file
 * is read in chunks into m_buffer and cut into words, with m_consumed plus m_begin as the file
 * offset. After a successful open, callers may bracket reads with openRecord and closeRecord,
 * which check that a marked record was used up exactly. Requests on binary data are compared with
 * the bytes left before anything is read.
 */
#include "filter/plot3d/FilterIoFileReader.h"

#include "filter/log/FilterLogger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// Words longer than this are no numbers of any format.
constexpr size_t WordLimit = 256;
constexpr size_t TextChunk = size_t( 1 ) << 16;
// Numbers per conversion round; at 8 bytes each the buffer takes 128 KiB, whatever the size of the
// request.
constexpr int64_t ConvertChunk = int64_t( 1 ) << 14;

// Only names the expected type in a log message; the words themselves are parsed by ParseWord.
const char* TextConversion( int32_t code )
{
    switch ( code )
    {
    case Plot3dInt32: return "%d";
    case Plot3dInt64: return "%ld";
    case Plot3dFloat: return "%f";
    default: return "%lf";
    }
}

bool IsSpace( char c ) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Byte order is reversed in vector lanes: a scalar walk costs as much as reading the file.
typedef uint32_t Lanes32 __attribute__( ( vector_size( 16 ) ) );
typedef uint64_t Lanes64 __attribute__( ( vector_size( 16 ) ) );

// Works in place, four numbers per round, with memcpy so that the vectors need no alignment of the
// data.
void Swap4( void* data, int64_t n )
{
    char* p = static_cast<char*>( data );
    int64_t i = 0;
    for ( ; i + 4 <= n; i += 4 )
    {
        Lanes32 v;
        std::memcpy( &v, p + 4 * i, sizeof v );
        // Swaps the bytes within each 16-bit half, and the next line swaps the halves: 0x11223344
        // becomes 0x22114433, then 0x44332211.
        v = ( ( v << 8 ) & 0xFF00FF00u ) | ( ( v >> 8 ) & 0x00FF00FFu );
        v = ( v << 16 ) | ( v >> 16 );
        std::memcpy( p + 4 * i, &v, sizeof v );
    }
    uint32_t* q = static_cast<uint32_t*>( data );
    // The last one to three numbers, which do not fill a vector.
    for ( ; i < n; ++i ) q[i] = __builtin_bswap32( q[i] );
}

void Swap8( void* data, int64_t n )
{
    char* p = static_cast<char*>( data );
    int64_t i = 0;
    for ( ; i + 2 <= n; i += 2 )
    {
        Lanes64 v;
        std::memcpy( &v, p + 8 * i, sizeof v );
        // As in Swap4 with one more stage: neighbouring bytes, then 16-bit pairs, then the two
        // 32-bit halves change places.
        v = ( ( v << 8 ) & 0xFF00FF00FF00FF00ull ) | ( ( v >> 8 ) & 0x00FF00FF00FF00FFull );
        v = ( ( v << 16 ) & 0xFFFF0000FFFF0000ull ) | ( ( v >> 16 ) & 0x0000FFFF0000FFFFull );
        v = ( v << 32 ) | ( v >> 32 );
        std::memcpy( p + 8 * i, &v, sizeof v );
    }
    uint64_t* q = static_cast<uint64_t*>( data );
    for ( ; i < n; ++i ) q[i] = __builtin_bswap64( q[i] );
}

// Converts four numbers per round and the last one to three singly. The input must already be in
// the machine's byte order.
void DoublesToFloats( const double* in, float* out, int64_t n )
{
    typedef double Doubles __attribute__( ( vector_size( 32 ) ) );
    typedef float Floats __attribute__( ( vector_size( 16 ) ) );
    int64_t i = 0;
    for ( ; i + 4 <= n; i += 4 )
    {
        Doubles d;
        std::memcpy( &d, in + i, sizeof d );
        const Floats f = __builtin_convertvector( d, Floats );
        std::memcpy( out + i, &f, sizeof f );
    }
    for ( ; i < n; ++i ) out[i] = float( in[i] );
}

// One text word as a number of the code; false when the whole word is not one.
bool ParseWord( const char* word, int32_t code, double& value )
{
    char* end = nullptr;
    // strtol and strtoll set errno on overflow but do not clear it, so an old error would
    // otherwise reject a good word.
    errno = 0;
    switch ( code )
    {
    case Plot3dInt32:
    {
        const long v = std::strtol( word, &end, 10 );
        // long may have 64 bits, so a number too large for int32_t need not set errno and is
        // compared with the limits as well.
        if ( errno != 0 || v < INT32_MIN || v > INT32_MAX ) return false;
        value = double( v );
        break;
    }
    case Plot3dInt64:
    {
        const long long v = std::strtoll( word, &end, 10 );
        if ( errno != 0 ) return false;
        value = double( v );
        break;
    }
    case Plot3dFloat:
        value = double( std::strtof( word, &end ) );
        break;
    default:
        value = std::strtod( word, &end );
        break;
    }
    // Underflow to a denormal or zero is a number still; only the parse position decides.
    return end != word && *end == '\0';
}

} // end of namespace

// Widens the range the caller passes in and does not start a new one, so lo and hi must be set
// beforehand and several arrays can be folded in by repeated calls. With n = 10, one vector round
// takes eight values and the final loop two.
void WidenRange( const float* values, int64_t n, float& lo, float& hi )
{
    typedef float Floats __attribute__( ( vector_size( 16 ) ) );
    int64_t i = 0;
    if ( n >= 8 )
    {
        // Lanes start from the range, not from the values, so that a NaN never takes a lane.
        Floats l[2] = { { lo, lo, lo, lo }, { lo, lo, lo, lo } };
        Floats h[2] = { { hi, hi, hi, hi }, { hi, hi, hi, hi } };
        for ( ; i + 8 <= n; i += 8 )
            for ( int c = 0; c < 2; ++c )
            {
                Floats v;
                std::memcpy( &v, values + i + 4 * c, sizeof v );
                // A comparison with NaN is false, so a NaN value leaves the old bound in its lane.
                l[c] = v < l[c] ? v : l[c];
                h[c] = v > h[c] ? v : h[c];
            }
        // Folds the eight lane results back into the single range before the remaining values are
        // added.
        for ( int c = 0; c < 2; ++c )
            for ( int j = 0; j < 4; ++j )
            {
                lo = l[c][j] < lo ? l[c][j] : lo;
                hi = h[c][j] > hi ? h[c][j] : hi;
            }
    }
    for ( ; i < n; ++i )
    {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
}

// Bytes per number in a binary file. An unknown code gives 0, which readValues and skipNumbers
// treat as a refusal.
int32_t Plot3dNumberSize( int32_t code )
{
    switch ( code )
    {
    case Plot3dInt32:
    case Plot3dFloat: return 4;
    case Plot3dInt64:
    case Plot3dDouble: return 8;
    default: return 0;
    }
}

// Closes any file already open, so one reader can serve several files in turn. On failure the
// reader is left closed with size 0.
bool FilterIoFileReader::open( const std::string& path, bool binary, bool swap, bool markers )
{
    this->close();
    m_name = path;
    m_binary = binary;
    m_swap = swap;
    m_markers = markers;
    if ( !m_file.open( path, binary ? "rb" : "r" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##filter_io_reader cannot open data file %s \n", path.c_str() );
        return false;
    }
    struct stat s;
    // The size from fstat bounds the later reads, and it means a byte count only for a regular
    // file, so pipes and directories are refused. Asking the open handle ensures that the size
    // belongs to the file being read.
    if ( ::fstat( fileno( m_file.get() ), &s ) != 0 || !S_ISREG( s.st_mode ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##filter_io_reader cannot open data file %s \n", path.c_str() );
        m_file.close();
        return false;
    }
    m_size = static_cast<int64_t>( s.st_size );
    m_pos = 0;
    if ( !binary ) m_buffer.resize( TextChunk );
    return true;
}

void FilterIoFileReader::close()
{
    m_file.close();
    m_record_end = 0;
    m_size = 0;
    m_pos = 0;
    m_begin = m_end = 0;
    m_consumed = 0;
    m_eof = false;
}

// For text, m_consumed is the file offset at which the buffer starts: with 65536 consumed and
// m_begin at 10, the position is 65546. Bytes fetched ahead but not yet used do not count.
int64_t FilterIoFileReader::position() const
{
    if ( !m_binary ) return m_consumed + static_cast<int64_t>( m_begin );
    return m_pos;
}

int64_t FilterIoFileReader::numbersLeft( int32_t code ) const
{
    if ( !m_file ) return 0;
    const int64_t left = m_size - this->position();
    if ( left <= 0 ) return 0;
    // An upper bound: a number takes at least one character and a separator, which the last one
    // can do without. The 5 bytes of "1 2 3" give 3.
    if ( !m_binary ) return ( left + 1 ) / 2;
    const int32_t size = Plot3dNumberSize( code );
    // Rounds down, so a cut-off number at the end is not counted: 10 bytes hold two 4-byte
    // numbers.
    return size > 0 ? left / size : 0;
}

// Lets a count that the file cannot satisfy fail before any reading. For binary data a true result
// also means that n times the number size cannot overflow. For text it only means that n is not
// impossible.
bool FilterIoFileReader::holds( int32_t code, int64_t n ) const
{
    const int64_t left = this->numbersLeft( code );
    if ( n >= 0 && n <= left ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error,
                     "##ERROR: filter_io_readBuffer - Expected %" PRId64 " objects of size %d, but was only able to read %" PRId64 " \n",
                     n, Plot3dNumberSize( code ), left );
    return false;
}

bool FilterIoFileReader::openRecord()
{
    if ( !this->markers() ) return true;
    // Zero stands for no open record. A real end is at least 4, as the leading marker comes first,
    // so the two cannot be confused.
    if ( m_record_end != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR:!! FBLOCK ALREADY OPEN!!!\n" );
        return false;
    }
    const int64_t start = this->position();
    uint32_t length = 0;
    if ( !this->readAt( &length, 4 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR: readTuple - Expected 1 object of size %i, but was only able to read %ld \n", 4,
                         0L );
        return false;
    }
    if ( m_swap ) length = __builtin_bswap32( length );
    // The position where the closing marker starts: a record at 0 with length 12 ends its data at
    // 16. The length is unsigned, so records beyond 2 GiB still work.
    m_record_end = start + 4 + int64_t( length );
    return true;
}

bool FilterIoFileReader::closeRecord()
{
    if ( !this->markers() ) return true;
    const int64_t at = this->position();
    const int64_t expected = m_record_end;
    // Cleared before the checks, so a mismatch does not make the next openRecord report a record
    // still open.
    m_record_end = 0;
    uint32_t trailer = 0;
    if ( at != expected )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR: !! FBLOCK: SIZE INCORRECT !!( End at %" PRId64 ", but expected:%" PRId64 ")\n",
                         at, expected );
        GLIM_FILTER_LOG( FilterLogger::Error, "Incorrect FBLOCK size, verify _mode_usebytecount settings\n" );
        return false;
    }
    // Moves past the closing marker, so that the next record starts at the current position.
    if ( !this->readAt( &trailer, 4 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR: readTuple - Expected 1 object of size %i, but was only able to read %ld \n", 4,
                         0L );
        return false;
    }
    return true;
}

bool FilterIoFileReader::readAt( void* data, size_t bytes )
{
    // Binary files are read at the reader's own position: a seek costs nothing.
    char* out = static_cast<char*>( data );
    const int fd = fileno( m_file.get() );
    while ( bytes > 0 )
    {
        // pread may deliver less than asked for, hence the loop. It leaves the stream's own offset
        // alone, so m_pos is the only position that counts for binary files.
        const ssize_t got = ::pread( fd, out, bytes, off_t( m_pos ) );
        if ( got < 0 && errno == EINTR ) continue;
        // Zero means the end of the file. Bytes already received stay in data and m_pos stays
        // advanced.
        if ( got <= 0 ) return false;
        out += got;
        bytes -= size_t( got );
        m_pos += got;
    }
    return true;
}

// Replaces the whole buffer, so it may be called only when m_begin has reached m_end; unread bytes
// would be lost.
bool FilterIoFileReader::fill()
{
    if ( m_eof || !m_file ) return false;
    // The old chunk is now behind the reader. This also runs at the end of the file, so position
    // then equals the number of bytes read.
    m_consumed += static_cast<int64_t>( m_end );
    m_begin = 0;
    m_end = std::fread( m_buffer.data(), 1, m_buffer.size(), m_file.get() );
    if ( m_end == 0 ) m_eof = true;
    return m_end > 0;
}

// Collects the word in m_word, because it may begin in one chunk and end in the next. The pointer
// handed out is valid until the next call.
bool FilterIoFileReader::nextWord( const char*& word )
{
    m_word.clear();
    for ( ;; )
    {
        if ( m_begin == m_end && !this->fill() ) return false;
        while ( m_begin < m_end && IsSpace( m_buffer[m_begin] ) ) ++m_begin;
        if ( m_begin < m_end ) break;
    }
    for ( ;; )
    {
        size_t stop = m_begin;
        while ( stop < m_end && !IsSpace( m_buffer[stop] ) ) ++stop;
        // Tested before appending, so a file without white space cannot make the word grow without
        // bound.
        if ( m_word.size() + ( stop - m_begin ) > WordLimit ) return false;
        m_word.append( m_buffer.data() + m_begin, stop - m_begin );
        m_begin = stop;
        // Reaching the end of the buffer does not end the word; only white space or the end of the
        // file does. A last word without a newline is therefore still returned.
        if ( m_begin < m_end || !this->fill() ) break;
    }
    word = m_word.c_str();
    return true;
}

// index serves the log message only; the word read is the next one in the file.
bool FilterIoFileReader::readWord( int32_t code, int64_t index, double& value )
{
    const char* word = nullptr;
    if ( this->nextWord( word ) && ParseWord( word, code, value ) ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "##WARN: break at index %i in filter_io_readBuffer_ASCII\n", int( index ) );
    return false;
}

// size must be 4 or 8. The code passed to holds stands only for that width, so floats and doubles
// come through here too.
bool FilterIoFileReader::readBinary( void* data, int32_t size, int64_t n )
{
    if ( !this->holds( size == 4 ? Plot3dInt32 : Plot3dInt64, n ) ) return false;
    if ( !this->readAt( data, size_t( n ) * size_t( size ) ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "##ERROR: filter_io_readBuffer - Expected %" PRId64 " objects of size %d, but was only able to read %" PRId64
                         " \n",
                         n, size, int64_t( 0 ) );
        return false;
    }
    if ( m_swap ) size == 4 ? Swap4( data, n ) : Swap8( data, n );
    return true;
}

bool FilterIoFileReader::readCount( int32_t& value )
{
    if ( !m_file ) return false;
    if ( m_binary )
    {
        if ( this->numbersLeft( Plot3dInt32 ) < 1 || !this->readAt( &value, 4 ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR: readTuple - Expected 1 object of size %i, but was only able to read %ld \n", 4,
                             0L );
            return false;
        }
        if ( m_swap ) value = int32_t( __builtin_bswap32( uint32_t( value ) ) );
        return true;
    }
    const char* word = nullptr;
    double v = 0;
    if ( !this->nextWord( word ) || !ParseWord( word, Plot3dInt32, v ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR: readTuple - Expected 1 object of type %s, but was only able to read %i \n",
                         TextConversion( Plot3dInt32 ), 0 );
        return false;
    }
    // Loses nothing: ParseWord has checked the range, and a double holds every int32_t exactly.
    value = int32_t( v );
    return true;
}

// In text mode the values before a bad word have already been stored when false is returned.
bool FilterIoFileReader::readInts( int32_t* values, int64_t n )
{
    if ( !m_file || n < 0 ) return false;
    if ( m_binary ) return n == 0 || this->readBinary( values, 4, n );
    double v = 0;
    for ( int64_t i = 0; i < n; ++i )
    {
        if ( !this->readWord( Plot3dInt32, i, v ) ) return false;
        values[i] = int32_t( v );
    }
    return true;
}

// first is the index of values[0] in the caller's whole array, so that messages name the right
// element when an array is read in parts.
bool FilterIoFileReader::readValues( int32_t code, float* values, int64_t n, int64_t first )
{
    const int32_t size = Plot3dNumberSize( code );
    if ( !m_file || n < 0 || size == 0 ) return false;
    if ( n == 0 ) return true;
    if ( !m_binary )
    {
        double v = 0;
        for ( int64_t i = 0; i < n; ++i )
        {
            if ( !this->readWord( code, first + i, v ) ) return false;
            values[i] = float( v );
        }
        return true;
    }
    // Already the target type, so the data goes straight into the caller's array without the extra
    // buffer.
    if ( code == Plot3dFloat ) return this->readBinary( values, 4, n );
    // Checks the whole request up front, so one that is too long fails before the first part is
    // written.
    if ( !this->holds( code, n ) ) return false;
    // Wider numbers pass through a small buffer on their way to floats.
    m_scratch.resize( size_t( ConvertChunk ) * 8 );
    for ( int64_t done = 0; done < n; )
    {
        // For n = 40000 the parts are 16384, 16384 and 7232.
        const int64_t part = n - done < ConvertChunk ? n - done : ConvertChunk;
        // readBinary also reverses the bytes where needed, which has to happen before the
        // conversion to float.
        if ( !this->readBinary( m_scratch.data(), size, part ) ) return false;
        float* out = values + done;
        if ( code == Plot3dDouble )
            DoublesToFloats( reinterpret_cast<const double*>( m_scratch.data() ), out, part );
        else if ( code == Plot3dInt64 )
        {
            const int64_t* in = reinterpret_cast<const int64_t*>( m_scratch.data() );
            for ( int64_t i = 0; i < part; ++i ) out[i] = float( in[i] );
        }
        else
        {
            const int32_t* in = reinterpret_cast<const int32_t*>( m_scratch.data() );
            for ( int64_t i = 0; i < part; ++i ) out[i] = float( in[i] );
        }
        done += part;
    }
    return true;
}

// In a binary file this is pure arithmetic. Text numbers have no fixed length, so each word must
// be read, and a word that is no number makes the skip fail.
bool FilterIoFileReader::skipNumbers( int32_t code, int64_t n )
{
    const int32_t size = Plot3dNumberSize( code );
    if ( !m_file || n < 0 || size == 0 ) return false;
    if ( !this->holds( code, n ) ) return false;
    if ( m_binary )
    {
        // Cannot overflow or pass the end of the file, because holds has limited n.
        m_pos += n * size;
        return true;
    }
    double v = 0;
    for ( int64_t i = 0; i < n; ++i )
        if ( !this->readWord( code, i, v ) ) return false;
    return true;
}

bool FilterIoFileReader::seek( int64_t offset )
{
    // An offset equal to the size is allowed and stands at the end, where no numbers are left.
    if ( !m_file || !m_binary || offset < 0 || offset > m_size ) return false;
    m_pos = offset;
    return true;
}

// Takes back a value from position() in either mode. For text it should lie between words, since
// reading starts at exactly that byte.
bool FilterIoFileReader::seekTo( int64_t position )
{
    if ( m_binary ) return this->seek( position );
    if ( !m_file || position < 0 || position > m_size || fseeko( m_file.get(), off_t( position ), SEEK_SET ) != 0 ) return false;
    // The buffer is emptied and the offset restarted together, so position() returns the new place
    // at once and the next word forces a fresh chunk.
    m_consumed = position;
    m_begin = m_end = 0;
    // Without this, going back after reaching the end would find fill refusing to read.
    m_eof = false;
    return true;
}

} // end of namespace filter
} // end of namespace glim
