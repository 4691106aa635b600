/*
 * Reads numbers from the text and binary files of a field and delivers them as floats.
 * OpenRecordFile opens a record's file and passes over the skip lines of a text file; after that
 * FieldTextReader or ReadFieldBinary continues from the current position. Both return how many
 * values they got, so callers detect a short file by comparing counts.
 */
#include "filter/avs/FieldFiles.h"

#include "filter/log/FilterLogger.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// The caller supplies its own word for the 32-bit integer. Without a match the type is left
// unchanged.
bool TypeOf( const std::string& data, const char* int_word, FieldType& type )
{
    struct Entry
    {
        const char* word;
        FieldType::Kind kind;
        int32_t size;
    };
    const Entry entries[] = { { "byte", FieldType::Byte, 1 },
                              { "short", FieldType::Short, 2 },
                              { int_word, FieldType::Int, 4 },
                              { "float", FieldType::Float, 4 },
                              { "double", FieldType::Double, 8 } };
    for ( const Entry& e : entries )
        if ( data == e.word )
        {
            type.kind = e.kind;
            type.size = e.size;
            return true;
        }
    return false;
}

bool Separator( char c ) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The pitch is the distance in bytes from one value to the next. Values are copied out of the
// buffer because a pitch or start need not suit the alignment of T.
template <typename T>
void Convert( const unsigned char* bytes, int64_t pitch, int64_t n, bool swap, float* out )
{
    for ( int64_t i = 0; i < n; ++i, bytes += pitch )
    {
        T v;
        if ( swap )
        {
            unsigned char r[sizeof( T )];
            for ( size_t b = 0; b < sizeof( T ); ++b ) r[b] = bytes[sizeof( T ) - 1 - b];
            std::memcpy( &v, r, sizeof( T ) );
        }
        else
            std::memcpy( &v, bytes, sizeof( T ) );
        out[i] = static_cast<float>( v );
    }
}

void Convert( const FieldType& type, const unsigned char* bytes, int64_t pitch, int64_t n, bool swap, float* out )
{
    switch ( type.kind )
    {
    // A single byte has no order to swap. It is read as signed, so the byte 200 becomes -56.
    case FieldType::Byte: Convert<int8_t>( bytes, pitch, n, false, out ); break;
    case FieldType::Short: Convert<int16_t>( bytes, pitch, n, swap, out ); break;
    case FieldType::Int: Convert<int32_t>( bytes, pitch, n, swap, out ); break;
    case FieldType::Float: Convert<float>( bytes, pitch, n, swap, out ); break;
    case FieldType::Double: Convert<double>( bytes, pitch, n, swap, out ); break;
    }
}

} // end of namespace

bool CoordinateType( const std::string& data, FieldType& type ) { return TypeOf( data, "int", type ); }

bool ValueType( const std::string& data, FieldType& type ) { return TypeOf( data, "integer", type ); }

FieldTextReader::~FieldTextReader() { std::free( m_line ); }

// getline allocates and enlarges m_line as needed and reuses it for the next line, which is why
// the destructor releases it with free.
bool FieldTextReader::nextLine() { return getline( &m_line, &m_capacity, m_file ) != -1; }

bool FieldTextReader::skipLines( int64_t lines )
{
    for ( int64_t i = 0; i < lines; ++i )
        if ( !this->nextLine() ) return false;
    return true;
}

int64_t FieldTextReader::numbers( int64_t offset, int64_t stride, int64_t n, float* out )
{
    int64_t taken = 0;
    // pass counts the numbers still to be dropped. With offset 1, stride 3 and the numbers 10 20
    // 30 40 50 60, it drops 10, takes 20, drops 30 and 40, and takes 50.
    int64_t pass = offset;
    while ( taken < n && this->nextLine() )
    {
        const char* p = m_line;
        while ( taken < n )
        {
            while ( *p && Separator( *p ) ) ++p;
            if ( !*p ) break;
            const char* word = p;
            while ( *p && !Separator( *p ) ) ++p;
            if ( pass > 0 )
            {
                --pass;
                continue;
            }
            if ( out ) out[taken] = std::strtof( word, nullptr );
            ++taken;
            pass = stride - 1;
        }
    }
    return taken;
}

bool IsTextRecord( const StepFileRecord& record ) { return record.ftype.find( "ascii" ) != std::string::npos; }

bool OpenRecordFile( FilterFile& file, const std::string& path, const StepFileRecord& record )
{
    const bool text = IsTextRecord( record );
    // A file that is already open keeps its position, so its skip lines count from there.
    if ( ( file || file.open( path, text ? "r" : "rb" ) ) && ( !text || FieldTextReader( file.get() ).skipLines( record.skip ) ) )
        return true;
    file.close();
    GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", path.c_str() );
    return false;
}

bool SkipForward( std::FILE* file, int64_t bytes )
{
    // No seek is made for a zero move, so it succeeds on a stream that cannot seek as well.
    if ( bytes == 0 ) return true;
    return fseeko( file, static_cast<off_t>( bytes ), SEEK_CUR ) == 0;
}

int64_t ReadFieldBinary( std::FILE* file, const FieldType& type, int64_t stride, int64_t n, bool swap, int64_t block,
                         float* out )
{
    if ( n <= 0 ) return 0;
    const int64_t size = type.size;
    int64_t pitch = 0;
    if ( stride < 1 || __builtin_mul_overflow( stride, size, &pitch ) ) return 0;
    // One read spans several values and the bytes between them, up to a few MiB.
    constexpr int64_t SpanLimit = int64_t( 1 ) << 22;
    // With 4-byte values and stride 3 the pitch is 12, and 349526 values span exactly 4 MiB. A
    // block of zero or less reads one value at a time.
    const int64_t fit = ( SpanLimit - size ) / pitch + 1;
    const int64_t per = std::max<int64_t>( 1, std::min( block > 0 ? block : 1, fit ) );
    std::vector<unsigned char> buffer;
    int64_t done = 0;
    while ( done < n )
    {
        const int64_t m = std::min( per, n - done );
        // The span ends with the last value, without the gap after it.
        const int64_t span = ( m - 1 ) * pitch + size;
        buffer.resize( static_cast<size_t>( span ) );
        const int64_t got = static_cast<int64_t>( std::fread( buffer.data(), 1, buffer.size(), file ) );
        // Counts only complete values: 27 bytes with size 4 and pitch 12 hold two, since the third
        // would need bytes 24 to 27.
        const int64_t whole = got < size ? 0 : std::min( m, ( got - size ) / pitch + 1 );
        Convert( type, buffer.data(), pitch, whole, swap, out + done );
        done += whole;
        if ( whole < m ) break;
        // The gap is passed over only when more values follow, which leaves the file right behind
        // the last value.
        if ( done < n && !SkipForward( file, pitch - size ) ) break;
    }
    return done;
}

} // end of namespace filter
} // end of namespace glim
