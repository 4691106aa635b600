/*
 * Checks diagnostic reports on standard error: a prefix for the kind with the message, then the
 * file and line, then the function signature. Most tests go through Report, which prints one
 * message and returns the captured text; the last two use the class and the macro directly.
 */
#include "core/utility/Message.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Without arg, the text is passed as data to "%s", so a percent sign in it is not interpreted.
std::string Report( bool mute, int kind, const char* file, int line, const char* format, const char* arg = nullptr )
{
    testing::internal::CaptureStderr();
    qiv::Message m( kind, file, line, "bool f(int)", mute );
    if ( arg ) m.print( format, arg );
    else m.print( "%s", format );
    return testing::internal::GetCapturedStderr();
}

} // end of namespace

TEST( Message, ThreeLineReport )
{
    EXPECT_EQ( Report( false, 0, "server/object/VolumeObjectBase.cpp", 100, "Input object is not a volume object." ),
               "QIV ERROR: Input object is not a volume object.\n"
               "\tFILE: server/object/VolumeObjectBase.cpp (100)\n"
               "\tFUNC: bool f(int)\n" );
    EXPECT_EQ( Report( false, 1, "a/b/c.h", 7, "Unsupported data type '%s'.", "long" ),
               "QIV WARNING: Unsupported data type 'long'.\n\tFILE: a/b/c.h (7)\n\tFUNC: bool f(int)\n" );
}

TEST( Message, MutedPrintsNothing )
{
    EXPECT_EQ( Report( true, 0, "x.cpp", 1, "text" ), "" );
}

TEST( Message, LongTextIsCutAtTheBuffer )
{
    const std::string text( 2000, 'a' );
    const std::string out = Report( false, 0, "x.cpp", 1, text.c_str() );
    // The limit of 511 characters applies to the message alone, not to the prefix.
    EXPECT_EQ( out.substr( 0, out.find( '\n' ) ), "QIV ERROR: " + std::string( 511, 'a' ) );
}

TEST( Message, AssertKindDoesNotKillWithoutDebugger )
{
    testing::internal::CaptureStderr();
    qiv::Message( qiv::Message::Assert, "x.cpp", 3, "void g()" ).print( "checked" );
    // 19 is the length of "QIV ASSERT: checked".
    EXPECT_EQ( testing::internal::GetCapturedStderr().substr( 0, 19 ), "QIV ASSERT: checked" );
}

TEST( Message, MacroCarriesSourceRelativeFileAndSignature )
{
    testing::internal::CaptureStderr();
    QIV_ERROR( "n=%d", 5 );
    const std::string out = testing::internal::GetCapturedStderr();
    // The pattern stops at the opening parenthesis so that moving the macro call does not break
    // the test.
    EXPECT_NE( out.find( "QIV ERROR: n=5\n\tFILE: tests/core/utility/MessageTest.cpp (" ), std::string::npos ) << out;
    EXPECT_NE( out.find( "\tFUNC: virtual void Message_MacroCarriesSourceRelativeFileAndSignature_Test::TestBody()" ),
               std::string::npos ) << out;
}
