/*
 * Formats each record into a fixed buffer and appends it to the file chosen by level and rank,
 * reopened every time; a fatal error is logged the same way before the process exits.
 */
#include "filter/log/FilterLogger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace glim
{
namespace filter
{

FilterLogger& FilterLogger::instance()
{
    static FilterLogger logger;
    return logger;
}

std::string FilterLogger::fileName( int32_t level ) const
{
    const bool error = level == Error;
    const char* name = std::getenv( error ? "FILTER_ERRFILE" : "FILTER_LOGFILE" );
    std::string path = name ? name : ( error ? "./glim_filter.err" : "./glim_filter.log" );
    char suffix[16];
    // Rank 7 gives ".0007"; a rank above 9999 simply takes more digits.
    std::snprintf( suffix, sizeof( suffix ), ".%04d", static_cast<int>( rank ) );
    return path + suffix;
}

void FilterLogger::log( int32_t level, const char* format, ... )
{
    char message[MessageLimit + 1];
    va_list args;
    va_start( args, format );
    std::vsnprintf( message, sizeof( message ), format, args );
    va_end( args );
    this->append( level, message );
}

void FilterLogger::append( int32_t level, const char* message ) const
{
    // An unwritable log location loses the record; the work that logged goes on.
    std::FILE* file = std::fopen( this->fileName( level ).c_str(), "a" );
    if ( !file ) return;
    std::fprintf( file, " %s", message );
    std::fclose( file );
}

void FilterLogger::abort( const char* message, int line, const char* file )
{
    // Line and file come last, so a message near the record limit cuts them off.
    this->log( Error, " ##!! Error: %s. !!## | Aborting at line %d in %s.\n", message, line, file );
    fatalExit();
}

void FilterLogger::fatalExit()
{
    // std::exit does not unwind the stack: destructors of the callers' local objects do not run.
    std::fflush( nullptr );
    std::exit( 1 );
}

} // end of namespace filter
} // end of namespace glim
