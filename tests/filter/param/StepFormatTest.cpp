/*
 * Checks StepFormat, which parses a printf-like text once and then expands it for step numbers.
 * Parse comes first and its result is tested before expand is called, so a refused text is never
 * expanded. Int fields are compared with what snprintf writes, the other accepted texts with fixed
 * strings.
 */
#include "filter/param/StepFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

using glim::filter::StepFormat;

// The format reaches snprintf with one int, so it may read exactly one int; any other conversion
// would be undefined behavior.
std::string Printf( const char* format, int value )
{
    char buffer[512];
    std::snprintf( buffer, sizeof( buffer ), format, value );
    return buffer;
}

// The expansion follows printf's rules for one int field; the reference formats are the test's own.
TEST( StepFormatTest, IntegerFieldsExpandAsPrintfWould )
{
    const char* formats[] = { "%05d",  "%d",   "%i",    "%5d",     "%-5d|", "%+d",    "% d",      "%.3d",
                              "%08.3d", "%.0d", "%-+6d", "%0-5d|", "% 05d", "step%03d.dat", "100%%_%d", "%%%d%%" };
    const int steps[] = { 0, 7, -3, 12345, 100000, -2147483647 };
    for ( const char* format : formats )
    {
        const auto parsed = StepFormat::Parse( format );
        ASSERT_TRUE( parsed ) << format;
        for ( int step : steps ) EXPECT_EQ( parsed->expand( step ), Printf( format, step ) ) << format << " " << step;
    }
}

TEST( StepFormatTest, LengthModifiersAndTextWithoutAFieldAreAccepted )
{
    const struct
    {
        const char* format;
        // Steps are 64 bits wide: 5000000000 does not fit a 32-bit int, yet a plain "%d" must
        // write it whole.
        int64_t step;
        const char* expected;
    } cases[] = {
        { "%ld", 42, "42" },
        { "%06lld", -42, "-00042" },
        { "%d", 5000000000LL, "5000000000" },
        { "", 7, "" },
        { "fixed", 7, "fixed" },
        { "a%%b", 7, "a%b" },
    };
    for ( const auto& c : cases )
    {
        const auto parsed = StepFormat::Parse( c.format );
        ASSERT_TRUE( parsed ) << c.format;
        EXPECT_EQ( parsed->expand( c.step ), c.expected ) << c.format;
    }
}

// Anything printf would read another argument for, or write through, is refused.
TEST( StepFormatTest, OtherConversionsAndSecondFieldsAreRefused )
{
    // Some of these are valid for printf with one int: a width of 1000 or a precision of 999 is
    // refused for its size.
    const char* refused[] = { "%s",    "%n",   "%x",   "%f",   "%d%d",  "%05d_%i", "%*d",     "%.*d", "%",
                              "abc%",  "%5",   "%lu",  "%hd",  "%llld", "%1000d",  "%.999d",  "%#d",  "%'d",
                              "%1$d", "%p" };
    for ( const char* format : refused ) EXPECT_FALSE( StepFormat::Parse( format ) ) << format;
}

} // end of namespace
