#include "core/utility/Message.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <csignal>
#include <fstream>
#include <string>

namespace
{

const char* const KindLabel[] = { "QIV ERROR", "QIV WARNING", "QIV DEBUG", "QIV ASSERT" };
const char* const KindColor[] = { "31", "35", "34", "33" }; // kept with the labels; unused by the report

// A breakpoint trap without a debugger would kill the process with SIGTRAP, so trap only when traced.
bool DebuggerAttached()
{
    std::ifstream status( "/proc/self/status" );
    std::string line;
    while ( std::getline( status, line ) )
    {
        if ( line.compare( 0, 10, "TracerPid:" ) == 0 )
        {
            return std::stoi( line.substr( 10 ) ) != 0;
        }
    }
    return false;
}

} // end of namespace

namespace qiv
{

Message::Message( int kind, const char* file, int line, const char* function, bool mute ):
    m_kind( kind ),
    m_file( file ),
    m_line( line ),
    m_function( function ),
    m_mute( mute )
{
    (void)KindColor;
}

const char* Message::Label( int kind )
{
    return ( kind >= 0 && kind <= 3 ) ? KindLabel[kind] : "QIV UNKNOWN";
}

void Message::print( const char* format, ... ) const
{
    if ( m_mute ) return;

    char buffer[BufferSize];
    va_list args;
    va_start( args, format );
    std::vsnprintf( buffer, sizeof( buffer ), format, args ); // truncates at 511 characters
    va_end( args );

    std::cerr << Label( m_kind ) << ": " << buffer << std::endl;
    std::cerr << "\tFILE: " << ( m_file ? m_file : "" ) << " (" << m_line << ")" << std::endl;
    std::cerr << "\tFUNC: " << ( m_function ? m_function : "" ) << std::endl;

    if ( m_kind == Assert && DebuggerAttached() )
    {
        std::raise( SIGTRAP );
    }
}

} // end of namespace qiv
