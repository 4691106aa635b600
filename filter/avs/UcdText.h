#ifndef GLIM_FILTER_AVS_UCD_TEXT_H
#define GLIM_FILTER_AVS_UCD_TEXT_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace glim
{
namespace filter
{

// The lines of a UCD text list, read from where the file stands; lines that begin with a line feed
// or "#" (and lines with nothing but a line end) are comments and never returned.
class UcdLines
{
public:
    explicit UcdLines( std::FILE* file ): m_file( file ) {}
    ~UcdLines() { std::free( m_buffer ); }

    UcdLines( const UcdLines& ) = delete;
    UcdLines& operator=( const UcdLines& ) = delete;

    // The next line without its line end; false at the end of the file.
    bool next( std::string_view& line )
    {
        for ( ;; )
        {
            const ssize_t n = ::getline( &m_buffer, &m_capacity, m_file );
            if ( n <= 0 ) return false;
            if ( m_buffer[0] == '\n' || m_buffer[0] == '#' ) continue;
            size_t length = static_cast<size_t>( n );
            while ( length > 0 && ( m_buffer[length - 1] == '\n' || m_buffer[length - 1] == '\r' ) ) --length;
            if ( length == 0 ) continue;
            ++m_count;
            line = std::string_view( m_buffer, length );
            return true;
        }
    }

    // Non-comment lines returned so far.
    int64_t count() const { return m_count; }

private:
    std::FILE* m_file;
    char* m_buffer = nullptr;
    size_t m_capacity = 0;
    int64_t m_count = 0;
};

// The words of one line, separated by blanks, tabs or carriage returns.
class UcdWords
{
public:
    explicit UcdWords( std::string_view line ): m_p( line.data() ), m_end( line.data() + line.size() ) {}

    bool word( std::string_view& w )
    {
        while ( m_p < m_end && IsBlank( *m_p ) ) ++m_p;
        if ( m_p == m_end ) return false;
        const char* begin = m_p;
        while ( m_p < m_end && !IsBlank( *m_p ) ) ++m_p;
        w = std::string_view( begin, static_cast<size_t>( m_p - begin ) );
        return true;
    }

    // A number read whole as a real; a leading "+" is allowed.
    bool real( double& value )
    {
        std::string_view w;
        return this->word( w ) && ParseReal( w, value );
    }

    // An integer; a word written as a real is truncated toward zero, as a real read into an integer is.
    bool integer( int64_t& value )
    {
        std::string_view w;
        if ( !this->word( w ) ) return false;
        const char* b = w.data();
        const char* e = b + w.size();
        if ( b < e && *b == '+' ) ++b;
        const auto r = std::from_chars( b, e, value );
        if ( r.ec == std::errc() && r.ptr == e ) return true;
        double real = 0.0;
        if ( !ParseReal( w, real ) || !std::isfinite( real ) || std::fabs( real ) >= 9.2e18 ) return false;
        value = static_cast<int64_t>( real );
        return true;
    }

    static bool ParseReal( std::string_view w, double& value )
    {
        const char* b = w.data();
        const char* e = b + w.size();
        if ( b < e && *b == '+' ) ++b;
        const auto r = std::from_chars( b, e, value );
        return r.ec == std::errc() && r.ptr == e;
    }

private:
    static bool IsBlank( char c ) { return c == ' ' || c == '\t' || c == '\r'; }

    const char* m_p;
    const char* m_end;
};

} // end of namespace filter
} // end of namespace glim

#endif
