#ifndef GLIM_FILTER_LOG_FILTER_LOGGER_H
#define GLIM_FILTER_LOG_FILTER_LOGGER_H

#include <cstdint>
#include <string>

namespace glim
{
namespace filter
{

// The conversion filter's record of its work: level 1 (progress, parameter values) goes to the
// information log, level 0 (errors) to the error log. Each record opens, appends and closes its file,
// so nothing stays open and several runs append to the same files in turn.
class FilterLogger
{
public:
    enum Level
    {
        Error = 0,
        Information = 1
    };

    enum
    {
        // A record holds at most this many characters of its message; the rest is cut.
        MessageLimit = 255
    };

    // Numeric suffix of both file names; the conversion chain assigns the rank it converts for.
    int32_t rank = 0;

    static FilterLogger& instance();

    void log( int32_t level, const char* format, ... )
#if defined( __GNUC__ )
        __attribute__( ( format( printf, 3, 4 ) ) )
#endif
        ;

    // The file a record of this level goes to: the file named by FILTER_ERRFILE or FILTER_LOGFILE
    // (read on every call), else the default name, followed by "." and the rank in four digits.
    std::string fileName( int32_t level ) const;

    // A fatal error: writes the abort record to the error log, then ends the process.
    [[noreturn]] void abort( const char* message, int line, const char* file );

    // The single way the filter ends the process on a fatal error: exit status 1, so that a caller
    // that runs the filter sees the failure.
    [[noreturn]] static void fatalExit();

private:
    FilterLogger() = default;
    void append( int32_t level, const char* message ) const;
};

} // end of namespace filter
} // end of namespace glim

// __FILE__ carries no build-machine directories (-fmacro-prefix-map).
#define GLIM_FILTER_LOG( level, ... ) ::glim::filter::FilterLogger::instance().log( level, __VA_ARGS__ )
#define GLIM_FILTER_ABORT( message ) ::glim::filter::FilterLogger::instance().abort( message, __LINE__, __FILE__ )

#endif
