#ifndef QIV_QIVML_DATA_ARRAY_IO_H
#define QIV_QIVML_DATA_ARRAY_IO_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace qiv
{

namespace qivml
{

// Building blocks of the data-array element and functions: value conversions, number texts, file
// reading and writing. They report nothing; the data-array functions turn their outcome into messages.
namespace DataArrayIO
{

// The element types of the type words, in the order the type words are tested.
enum ValueType
{
    CharType,
    UCharType,
    ShortType,
    UShortType,
    IntType,
    UIntType,
    LongType,
    ULongType,
    FloatType,
    DoubleType,
    UnknownType
};

// Accepts the words of the type table; "long" and "ulong", which the writer gives 64-bit arrays,
// are accepted too, so that such arrays read back.
inline ValueType ValueTypeOfWord( const std::string& word )
{
    if ( word == "char" ) return CharType;
    if ( word == "uchar" || word == "unsigned char" ) return UCharType;
    if ( word == "short" ) return ShortType;
    if ( word == "ushort" || word == "unsigned short" ) return UShortType;
    if ( word == "int" ) return IntType;
    if ( word == "uint" || word == "unsigned int" ) return UIntType;
    if ( word == "long" ) return LongType;
    if ( word == "ulong" ) return ULongType;
    if ( word == "float" ) return FloatType;
    if ( word == "double" ) return DoubleType;
    return UnknownType;
}

inline ValueType ValueTypeOf( const std::type_info& type )
{
    if ( type == typeid( char ) ) return CharType;
    if ( type == typeid( unsigned char ) ) return UCharType;
    if ( type == typeid( short ) ) return ShortType;
    if ( type == typeid( unsigned short ) ) return UShortType;
    if ( type == typeid( int ) ) return IntType;
    if ( type == typeid( unsigned int ) ) return UIntType;
    if ( type == typeid( long long ) ) return LongType;
    if ( type == typeid( unsigned long long ) ) return ULongType;
    if ( type == typeid( float ) ) return FloatType;
    if ( type == typeid( double ) ) return DoubleType;
    return UnknownType;
}

inline ValueType ValueTypeOf( const AnyValueArray& array )
{
    return array.typeInfo() ? ValueTypeOf( array.typeInfo()->type() ) : UnknownType;
}

inline const char* TypeWord( ValueType type )
{
    static const char* const words[] = { "char", "uchar", "short", "ushort", "int",
                                         "uint", "long",  "ulong", "float", "double" };
    return type == UnknownType ? "unknown" : words[type];
}

template <typename T>
struct TypeTag
{
    typedef T type;
};

// Calls function( TypeTag<T>() ) for the element type T of a known type; false for an unknown one.
template <typename Function>
bool Dispatch( ValueType type, Function&& function )
{
    switch ( type )
    {
    case CharType: return function( TypeTag<char>() );
    case UCharType: return function( TypeTag<unsigned char>() );
    case ShortType: return function( TypeTag<short>() );
    case UShortType: return function( TypeTag<unsigned short>() );
    case IntType: return function( TypeTag<int>() );
    case UIntType: return function( TypeTag<unsigned int>() );
    case LongType: return function( TypeTag<long long>() );
    case ULongType: return function( TypeTag<unsigned long long>() );
    case FloatType: return function( TypeTag<float>() );
    case DoubleType: return function( TypeTag<double>() );
    default: return false;
    }
}

// Floating value into T: integers by truncation toward zero, float by rounding to nearest. Values that
// do not fit wrap through 64 bits (so -1 gives the largest unsigned value) or saturate beyond 64 bits;
// NaN gives 0. Every case is defined, none is left to the hardware.
template <typename T>
T FromReal( double value )
{
    if constexpr ( std::is_same<T, double>::value )
    {
        return value;
    }
    else if constexpr ( std::is_same<T, float>::value )
    {
        if ( value > FLT_MAX ) return HUGE_VALF;
        if ( value < -FLT_MAX ) return -HUGE_VALF;
        return static_cast<float>( value );
    }
    else
    {
        if ( std::isnan( value ) ) return T( 0 );
        const double truncated = std::trunc( value );
        if ( truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0 )
        {
            const int64_t integer = static_cast<int64_t>( truncated );
            return static_cast<T>( static_cast<uint64_t>( integer ) );
        }
        if ( truncated >= 9223372036854775808.0 )
        {
            if ( std::is_same<T, unsigned long long>::value && truncated < 18446744073709551616.0 )
            {
                return static_cast<T>( static_cast<unsigned long long>( truncated ) );
            }
            return std::numeric_limits<T>::max();
        }
        return std::numeric_limits<T>::min();
    }
}

// Stored value of type U into T: integers widen with their sign or keep their low-order bits,
// floating values go through FromReal.
template <typename T, typename U>
T Convert( U value )
{
    if constexpr ( std::is_floating_point<U>::value )
    {
        return FromReal<T>( static_cast<double>( value ) );
    }
    else
    {
        return static_cast<T>( value );
    }
}

// A token of text: 8-bit types as a decimal integer (atoi rule, low-order byte kept), every other type
// as a double (atof rule) put through FromReal.
template <typename T>
T FromToken( const char* token )
{
    if constexpr ( std::is_same<T, char>::value || std::is_same<T, unsigned char>::value )
    {
        const long integer = std::strtol( token, nullptr, 10 );
        return static_cast<T>( static_cast<unsigned char>( static_cast<unsigned long>( integer ) ) );
    }
    else
    {
        return FromReal<T>( std::atof( token ) );
    }
}

// Appends a value as a default-formatted text stream writes it (8-bit values as integers, floating
// values with six significant digits), then the separator.
template <typename T>
void AppendNumber( std::string* text, T value, const char* separator )
{
    char buffer[64];
    int length = 0;
    if constexpr ( std::is_same<T, char>::value || std::is_same<T, signed char>::value )
        length = std::snprintf( buffer, sizeof( buffer ), "%d%s", static_cast<int>( value ), separator );
    else if constexpr ( std::is_same<T, unsigned char>::value )
        length = std::snprintf( buffer, sizeof( buffer ), "%u%s", static_cast<unsigned int>( value ), separator );
    else if constexpr ( std::is_floating_point<T>::value )
        length = std::snprintf( buffer, sizeof( buffer ), "%g%s", static_cast<double>( value ), separator );
    else if constexpr ( std::is_signed<T>::value )
        length = std::snprintf( buffer, sizeof( buffer ), "%lld%s", static_cast<long long>( value ), separator );
    else
        length = std::snprintf( buffer, sizeof( buffer ), "%llu%s", static_cast<unsigned long long>( value ), separator );
    if ( length > 0 ) text->append( buffer, std::min<size_t>( static_cast<size_t>( length ), sizeof( buffer ) - 1 ) );
}

inline bool IsDelimiter( char c, const char* delimiters )
{
    return c != '\0' && std::strchr( delimiters, c ) != nullptr;
}

inline uint64_t CountTokens( const char* begin, const char* end, const char* delimiters )
{
    uint64_t count = 0;
    bool inside = false;
    for ( const char* p = begin; p != end; ++p )
    {
        const bool delimiter = IsDelimiter( *p, delimiters );
        if ( !delimiter && !inside ) ++count;
        inside = !delimiter;
    }
    return count;
}

// Fresh storage for n elements, not filled; false (array released) when none can be had.
template <typename T>
bool Allocate( ValueArray<T>* array, uint64_t n, T** data )
{
    try
    {
        *data = array->allocate( n );
    }
    catch ( const std::bad_alloc& )
    {
        array->release();
        return false;
    }
    return true;
}

template <typename T>
bool Allocate( AnyValueArray* array, uint64_t n, T** data )
{
    void* block = nullptr;
    try
    {
        block = array->allocate<T>( n );
    }
    catch ( const std::bad_alloc& )
    {
        array->release();
        return false;
    }
    if ( !block && n > 0 )
    {
        // Keep no array whose count promises storage it does not have.
        array->release();
        return false;
    }
    *data = static_cast<T*>( block );
    return true;
}

// Fresh zero-filled storage for n elements; false (array released) when none can be had.
template <typename T, typename Array>
bool AllocateZeroed( Array* array, uint64_t n, T** data )
{
    if ( !Allocate( array, n, data ) ) return false;
    if ( n > 0 ) std::fill_n( *data, static_cast<size_t>( n ), T( 0 ) );
    return true;
}

enum Status
{
    Succeeded,
    UnknownFormat,
    CannotOpen,
    CannotRead,
    TooFewValues,
    NoArrayMemory,
    NoBufferMemory,
    CannotWrite,
    CannotClose
};

struct Outcome
{
    Status status;
    uint64_t given; // values found, for TooFewValues
};

// Delimiters of external ASCII files; the carriage return makes CRLF files read like LF files.
inline const char* AsciiDelimiters()
{
    return " ,\t\n\r";
}

inline bool FileSize( FILE* file, uint64_t* size )
{
    struct stat status;
    if ( ::fstat( ::fileno( file ), &status ) != 0 || status.st_size < 0 ) return false;
    *size = static_cast<uint64_t>( status.st_size );
    return true;
}

// Reads n values stored as U from an external file into an array of T. Counts are checked against the
// file's size before anything is allocated, so a bad count cannot ask for a huge block, and a file that
// holds fewer than n values fails.
template <typename T, typename U, typename Array>
Outcome ReadExternal( Array* array, uint64_t n, const std::string& path, const std::string& format )
{
    const bool binary = format == "binary";
    if ( !binary && format != "ascii" ) return Outcome{ UnknownFormat, 0 };

    FILE* file = std::fopen( path.c_str(), "rb" );
    if ( !file ) return Outcome{ CannotOpen, 0 };

    uint64_t size = 0;
    if ( !FileSize( file, &size ) )
    {
        std::fclose( file );
        return Outcome{ CannotRead, 0 };
    }

    if ( binary )
    {
        uint64_t bytes = 0;
        if ( __builtin_mul_overflow( n, static_cast<uint64_t>( sizeof( U ) ), &bytes ) || bytes > size )
        {
            std::fclose( file );
            return Outcome{ CannotRead, size / sizeof( U ) };
        }
        T* data = nullptr;
        // A block read in one piece is zeroed only where the read fell short: filling it first would
        // cost a pass over every byte that the read then overwrites.
        const bool whole = std::is_same<T, U>::value;
        if ( !( whole ? Allocate( array, n, &data ) : AllocateZeroed( array, n, &data ) ) )
        {
            std::fclose( file );
            return Outcome{ NoArrayMemory, 0 };
        }
        if constexpr ( std::is_same<T, U>::value )
        {
            const size_t done = n > 0 ? std::fread( data, sizeof( T ), static_cast<size_t>( n ), file ) : 0;
            if ( done != n )
            {
                std::fill_n( data + done, static_cast<size_t>( n - done ), T( 0 ) );
                std::fclose( file );
                return Outcome{ CannotRead, 0 };
            }
        }
        else
        {
            for ( uint64_t i = 0; i < n; ++i )
            {
                U value;
                if ( std::fread( &value, sizeof( U ), 1, file ) != 1 )
                {
                    std::fclose( file );
                    return Outcome{ CannotRead, i };
                }
                data[i] = Convert<T, U>( value );
            }
        }
        std::fclose( file );
        return Outcome{ Succeeded, n };
    }

    if ( size >= static_cast<uint64_t>( PTRDIFF_MAX ) )
    {
        std::fclose( file );
        return Outcome{ NoBufferMemory, 0 };
    }
    std::unique_ptr<char[]> buffer( new ( std::nothrow ) char[static_cast<size_t>( size ) + 1] );
    if ( !buffer )
    {
        std::fclose( file );
        return Outcome{ NoBufferMemory, 0 };
    }
    if ( size > 0 && std::fread( buffer.get(), 1, static_cast<size_t>( size ), file ) != size )
    {
        std::fclose( file );
        return Outcome{ CannotRead, 0 };
    }
    std::fclose( file );
    buffer[static_cast<size_t>( size )] = '\0';

    const char* delimiters = AsciiDelimiters();
    char* const end = buffer.get() + size;
    const uint64_t tokens = CountTokens( buffer.get(), end, delimiters );
    if ( tokens < n ) return Outcome{ TooFewValues, tokens };

    T* data = nullptr;
    if ( !AllocateZeroed( array, n, &data ) ) return Outcome{ NoArrayMemory, 0 };
    char* p = buffer.get();
    for ( uint64_t i = 0; i < n; ++i )
    {
        while ( p != end && IsDelimiter( *p, delimiters ) ) ++p;
        char* token = p;
        while ( p != end && !IsDelimiter( *p, delimiters ) ) ++p;
        // Split in place: the token ends where its delimiter was.
        if ( p != end ) *p++ = '\0';
        data[i] = FromReal<T>( std::atof( token ) );
    }
    return Outcome{ Succeeded, n };
}

// Writes n values as an ASCII text (each followed by ", ") or as raw native bytes.
template <typename T>
Outcome WriteExternal( const T* data, uint64_t n, const std::string& path, const std::string& format )
{
    const bool binary = format == "binary";
    if ( !binary && format != "ascii" ) return Outcome{ UnknownFormat, 0 };

    FILE* file = std::fopen( path.c_str(), binary ? "wb" : "w" );
    if ( !file ) return Outcome{ CannotOpen, 0 };

    bool written = true;
    if ( binary )
    {
        if ( n > 0 ) written = std::fwrite( data, sizeof( T ), static_cast<size_t>( n ), file ) == n;
    }
    else
    {
        // Written in pieces so that a large array needs no text of its whole size.
        const size_t piece = 1 << 16;
        std::string text;
        text.reserve( piece + 64 );
        for ( uint64_t i = 0; i < n && written; ++i )
        {
            AppendNumber( &text, data[i], ", " );
            if ( text.size() >= piece || i + 1 == n )
            {
                written = std::fwrite( text.data(), 1, text.size(), file ) == text.size();
                text.clear();
            }
        }
    }
    written = written && std::ferror( file ) == 0;
    const bool closed = std::fclose( file ) == 0;
    if ( !written ) return Outcome{ CannotWrite, 0 };
    if ( !closed ) return Outcome{ CannotClose, 0 };
    return Outcome{ Succeeded, n };
}

// The inline text: every value followed by one blank.
template <typename T>
std::string InlineText( const T* data, uint64_t n )
{
    std::string text;
    for ( uint64_t i = 0; i < n; ++i ) AppendNumber( &text, data[i], " " );
    return text;
}

} // end of namespace DataArrayIO

} // end of namespace qivml

} // end of namespace qiv

#endif
