/*
 * Checks the tokenizer, the path splitter and the text holder against literal expected results.
 * The tokenizer and path tests mostly run over tables of cases, where one row pairs an input with
 * its expected parts. The absolute path test builds its expectations on the current directory, and
 * one test writes to disk, in a temporary directory that it removes at its end. The tests share no
 * state, so they can run alone or in any order.
 */
#include "core/utility/File.h"
#include "core/utility/String.h"
#include "core/utility/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Takes the tokenizer by reference and leaves it at its end. isLast() has to be asked before each
// token(), because reading past the end repeats the last token instead of failing. A source
// without tokens gives an empty vector.
std::vector<std::string> AllTokens( qiv::Tokenizer& t )
{
    std::vector<std::string> out;
    while ( !t.isLast() ) out.push_back( t.token() );
    return out;
}

} // end of namespace

TEST( Tokenizer, SplitsAtRunsOfDelimiters )
{
    struct Case
    {
        const char* source;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    // Delimiters at either end and runs of them must not produce empty tokens: " 1,2,,3 " has a
    // space at both ends and a double comma, yet gives just three tokens.
    const Case cases[] = {
        { " 1,2,,3 ", " ,", { "1", "2", "3" } },
        { "", " ,", {} },
        { ", ,\t", " ,\t", {} },
        { "0.5 1e+06\n-3\t7", " ,\t\n", { "0.5", "1e+06", "-3", "7" } },
        { "single", " ", { "single" } },
        { "a b, c", "", { "a b, c" } }, // no delimiters: the whole text is one token
    };
    for ( const Case& c : cases )
    {
        qiv::Tokenizer t( c.source, c.delimiters );
        EXPECT_EQ( AllTokens( t ), c.tokens ) << "source '" << c.source << "'";
        EXPECT_TRUE( t.isLast() );
    }
}

TEST( Tokenizer, EmptySourceIsLastAtOnceWithEmptyToken )
{
    qiv::Tokenizer t( "", " " );
    EXPECT_TRUE( t.isLast() );
    // There is no earlier token to repeat here, so the result is empty text, and reading it must
    // not undo the end state.
    EXPECT_EQ( t.token(), "" );
    EXPECT_TRUE( t.isLast() );
}

TEST( Tokenizer, PastTheEndRepeatsTheLastToken )
{
    qiv::Tokenizer t( "a b", " " );
    EXPECT_FALSE( t.isLast() );
    EXPECT_EQ( t.token(), "a" );
    EXPECT_FALSE( t.isLast() );
    EXPECT_EQ( t.token(), "b" );
    EXPECT_TRUE( t.isLast() );
    EXPECT_EQ( t.token(), "b" );
    EXPECT_EQ( t.token(), "b" );
}

TEST( File, SplitsPathIntoParts )
{
    struct Case
    {
        const char* path;
        const char* pathName;
        const char* fileName;
        const char* baseName;
        const char* extension;
    };
    // The file name starts after the last '/'. The base name stops at its first dot while the
    // extension starts after its last, so "vol.tar.gz" gives "vol" and "gz", and "tar" is in
    // neither. Without a separator the path name is ".".
    const Case cases[] = {
        { "C:/data/vol.tar.gz", "C:/data", "vol.tar.gz", "vol", "gz" },
        { "vol.qivml", ".", "vol.qivml", "vol", "qivml" },
        { "/vol.qivml", "/", "vol.qivml", "vol", "qivml" },
        { "data/sub/", "data/sub", "", "", "" },
        { "/", "/", "", "", "" },
        { "", ".", "", "", "" },
        { "./data/x.qivml", "./data", "x.qivml", "x", "qivml" },
        { "../up.inp", "..", "up.inp", "up", "inp" },
        { "dir/noext", "dir", "noext", "noext", "" },
        { "dir/.hidden", "dir", ".hidden", "", "hidden" },
        { "a.b/c", "a.b", "c", "c", "" },            // dots of directories are not extensions
        { "a\\b\\c.ucd", ".", "a\\b\\c.ucd", "a\\b\\c", "ucd" }, // a backslash is an ordinary character
        { "dir/name.", "dir", "name.", "name", "" },
    };
    for ( const Case& c : cases )
    {
        const qiv::File f( c.path );
        // The given path comes back unchanged, even where pathName() drops a trailing separator or
        // answers ".".
        EXPECT_EQ( f.filePath(), c.path );
        EXPECT_EQ( f.pathName(), c.pathName ) << c.path;
        EXPECT_EQ( f.pathName( false ), c.pathName ) << c.path;
        EXPECT_EQ( f.fileName(), c.fileName ) << c.path;
        EXPECT_EQ( f.baseName(), c.baseName ) << c.path;
        EXPECT_EQ( f.extension(), c.extension ) << c.path;
    }
}

TEST( File, SeparatorAndClassName )
{
    EXPECT_EQ( qiv::File::Separator(), "/" );
    const qiv::File f( "x" );
    EXPECT_STREQ( f.className(), "qiv::File" );
}

TEST( File, AbsolutePathNameIsNormalisedWithoutTrailingSeparator )
{
    // Normalised like the expected results, since the comparisons below are on plain text.
    const std::string cwd = std::filesystem::current_path().lexically_normal().string();
    EXPECT_EQ( qiv::File( "vol.qivml" ).pathName( true ), cwd );
    EXPECT_EQ( qiv::File( "./vol.qivml" ).pathName( true ), cwd );
    // The test creates none of these directories, so ".." has to be resolved on the text: it takes
    // "b" away and leaves "a/c".
    EXPECT_EQ( qiv::File( "a/b/../c/vol.qivml" ).pathName( true ), cwd + "/a/c" );
    // The root keeps its separator, as nothing would be left without it.
    EXPECT_EQ( qiv::File( "/vol.qivml" ).pathName( true ), "/" );
    EXPECT_EQ( qiv::File( "/abs/dir/v.qivml" ).pathName( true ), "/abs/dir" );
}

TEST( File, IsFileOnlyForExistingNonDirectories )
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ( "qiv_file_test_" + std::to_string( ::getpid() ) );
    std::filesystem::create_directories( dir );
    const std::string file = ( dir / "present.dat" ).string();
    {
        // The inner block ends the stream's life, so the file is written and closed before it is
        // looked up.
        std::ofstream out( file );
        out << "x";
    }
    EXPECT_TRUE( qiv::File( file ).isFile() );
    EXPECT_FALSE( qiv::File( dir.string() ).isFile() );
    EXPECT_FALSE( qiv::File( ( dir / "missing.dat" ).string() ).isFile() );
    EXPECT_FALSE( qiv::File( "" ).isFile() );
    std::filesystem::remove_all( dir );
}

TEST( String, NumbersInDefaultStreamFormat )
{
    EXPECT_EQ( qiv::String( 0.1 ).toStdString(), "0.1" );
    EXPECT_EQ( qiv::String( 1e6 ).toStdString(), "1e+06" );
    EXPECT_EQ( qiv::String( -3.0 ).toStdString(), "-3" );
    EXPECT_EQ( qiv::String( 0.5f ).toStdString(), "0.5" );
    EXPECT_EQ( qiv::String( 0.1f ).toStdString(), "0.1" );
    // Streams default to six significant digits, which cuts this to 3.14159 and pushes 1e6, with
    // its seven digits, into exponent form.
    EXPECT_EQ( qiv::String( 3.14159265 ).toStdString(), "3.14159" );
    EXPECT_EQ( qiv::String( uint64_t( 0 ) ).toStdString(), "0" );
    EXPECT_EQ( qiv::String( uint64_t( 18446744073709551615ULL ) ).toStdString(), "18446744073709551615" );
    // A stream would write an unsigned char as a character, so these two need a conversion to a
    // number first.
    EXPECT_EQ( qiv::String( static_cast<unsigned char>( 7 ) ).toStdString(), "7" );
    EXPECT_EQ( qiv::String( static_cast<unsigned char>( 200 ) ).toStdString(), "200" );
}

TEST( String, AssignmentAndCopies )
{
    qiv::String s;
    EXPECT_EQ( s.toStdString(), "" );
    EXPECT_EQ( s.size(), 0u );

    s = std::string( "abc" );
    EXPECT_EQ( s.toStdString(), "abc" );
    EXPECT_EQ( s.size(), 3u );

    s = std::string(); // empty text keeps the old one
    EXPECT_EQ( s.toStdString(), "abc" );

    // The explicit length matters: built from the literal alone, the string would stop at the NUL
    // and have size 2.
    s = std::string( "ab\0cd", 5 ); // text ends at the first NUL; size is that of the source
    EXPECT_EQ( s.toStdString(), "ab" );
    EXPECT_EQ( s.size(), 5u );

    qiv::String copy( s );
    s = std::string( "other" );
    EXPECT_EQ( copy.toStdString(), "ab" );
    copy = s;
    EXPECT_EQ( copy.toStdString(), "other" );
    copy = copy;
    EXPECT_EQ( copy.toStdString(), "other" );
    // Copying an empty String does clear the text, unlike assigning an empty std::string above.
    copy = qiv::String();
    EXPECT_EQ( copy.toStdString(), "" );
}
