#ifndef QIV_UTILITY_MESSAGE_H
#define QIV_UTILITY_MESSAGE_H

#include <cstdint>

namespace qiv
{

// One diagnostic report: three lines on standard error (label and text, source file and line,
// function signature). Only reports; the caller decides what to do next.
class Message
{
public:
    enum Kind
    {
        Error = 0,
        Warning = 1,
        Debug = 2,
        Assert = 3
    };

    Message( int kind, const char* file, int line, const char* function, bool mute = false );

    void print( const char* format, ... ) const
#if defined( __GNUC__ )
        __attribute__( ( format( printf, 2, 3 ) ) )
#endif
        ;

    static const char* Label( int kind );

    enum
    {
        BufferSize = 512
    };

private:
    int32_t m_kind;
    const char* m_file;
    int32_t m_line;
    const char* m_function;
    bool m_mute;
};

} // end of namespace qiv

// The build strips the source root from __FILE__ (-fmacro-prefix-map), so reports never carry
// build-machine directories.
#define QIV_MESSAGE( kind ) ::qiv::Message( kind, __FILE__, __LINE__, __PRETTY_FUNCTION__, false )
#define QIV_ERROR( ... ) QIV_MESSAGE( ::qiv::Message::Error ).print( __VA_ARGS__ )
#define QIV_WARNING( ... ) QIV_MESSAGE( ::qiv::Message::Warning ).print( __VA_ARGS__ )

#endif
