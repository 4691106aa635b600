/*
 * Checks how VariableRange keeps a minimum and a maximum per name, merges two such sets, and turns
 * them into bytes and back. The byte tests rest on one buffer written out by hand, which is
 * compared with the output of pack() and also fed to unpack(), so a mistake shared by both
 * directions would still show. The malformed cases are patched copies of that same buffer, or
 * short buffers of their own. A refused buffer has to return 0, report on stderr and keep the
 * names held before.
 */
#include "server/function/VariableRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

typedef std::vector<unsigned char> Bytes;

void Append( Bytes& b, std::initializer_list<unsigned char> bytes )
{
    b.insert( b.end(), bytes );
}

void Append( Bytes& b, const std::string& text )
{
    b.insert( b.end(), text.begin(), text.end() );
}

Bytes Pack( const VariableRange& range )
{
    // The filler 0xCD makes a byte that pack() leaves unwritten show up when the buffer is
    // compared with the expected bytes.
    Bytes b( range.byteSize(), 0xCD );
    EXPECT_EQ( range.pack( b.data() ), b.size() );
    return b;
}

// "abcdefgh": minimum 0.5, maximum 2.0, written out by hand.
Bytes OneNameBytes()
{
    // The minimum block comes first, then the maximum block. Both hold an 8-byte little-endian
    // count, then for the name an 8-byte length that includes the terminator, the text, a zero
    // byte and a 4-byte float. That is 8 + 8 + 9 + 4 = 29 bytes a block, 58 in total.
    Bytes b;
    Append( b, { 1, 0, 0, 0, 0, 0, 0, 0 } );
    Append( b, { 9, 0, 0, 0, 0, 0, 0, 0 } );
    Append( b, std::string( "abcdefgh" ) );
    Append( b, { 0 } );
    Append( b, { 0x00, 0x00, 0x00, 0x3F } ); // 0.5f
    Append( b, { 1, 0, 0, 0, 0, 0, 0, 0 } );
    Append( b, { 9, 0, 0, 0, 0, 0, 0, 0 } );
    Append( b, std::string( "abcdefgh" ) );
    Append( b, { 0 } );
    Append( b, { 0x00, 0x00, 0x00, 0x40 } ); // 2.0f
    return b;
}

std::vector<std::string> Names( const VariableRange::Map& map )
{
    std::vector<std::string> names;
    for ( const auto& e : map ) names.push_back( e.first );
    return names;
}

} // end of namespace

TEST( VariableRange, UpdateKeepsSmallestAndLargestInAnyOrder )
{
    VariableRange a;
    a.update( "t", 2.0f );
    a.update( "t", 1.0f );
    VariableRange b;
    b.update( "t", 1.0f );
    b.update( "t", 2.0f );
    for ( const VariableRange* r : { &a, &b } )
    {
        EXPECT_EQ( r->minimum().at( "t" ), 1.0f );
        EXPECT_EQ( r->maximum().at( "t" ), 2.0f );
    }
    a.update( "t", 1.5f );
    EXPECT_EQ( a.minimum().at( "t" ), 1.0f );
    EXPECT_EQ( a.maximum().at( "t" ), 2.0f );
}

TEST( VariableRange, NaNIsStoredForANewNameAndThenSticks )
{
    VariableRange r;
    r.update( "n", std::numeric_limits<float>::quiet_NaN() );
    EXPECT_TRUE( std::isnan( r.minimum().at( "n" ) ) );
    EXPECT_TRUE( std::isnan( r.maximum().at( "n" ) ) );
    // Ordered comparisons with NaN are false, so 3 replaces neither bound and both stay NaN.
    r.update( "n", 3.0f );
    EXPECT_TRUE( std::isnan( r.minimum().at( "n" ) ) );
    EXPECT_TRUE( std::isnan( r.maximum().at( "n" ) ) );
}

TEST( VariableRange, ClearAndAssign )
{
    VariableRange r;
    r.update( "a", 1.0f );
    VariableRange copy;
    // The target starts with a name of its own, which the assignment has to drop rather than
    // merge.
    copy.update( "z", 9.0f );
    copy = r;
    copy = copy;
    EXPECT_EQ( Names( copy.minimum() ), std::vector<std::string>{ "a" } );
    EXPECT_EQ( Names( copy.maximum() ), std::vector<std::string>{ "a" } );
    r.clear();
    EXPECT_TRUE( r.empty() );
    EXPECT_TRUE( r.maximum().empty() );
    EXPECT_EQ( copy.minimum().at( "a" ), 1.0f );
}

TEST( VariableRange, MergeCopiesIntoEmptyAndWidensOtherwise )
{
    VariableRange other;
    other.update( "a", -1.0f );
    other.update( "a", 4.0f );
    other.update( "b", 7.0f );

    VariableRange empty;
    empty.merge( other );
    EXPECT_EQ( empty.minimum(), other.minimum() );
    EXPECT_EQ( empty.maximum(), other.maximum() );

    // For "a" the range 0 to 5 meets -1 to 4 and becomes -1 to 5, one bound from either side. "b"
    // is taken over whole, and "c", which the other set lacks, stays as it was.
    VariableRange r;
    r.update( "a", 0.0f );
    r.update( "a", 5.0f );
    r.update( "c", 3.0f );
    r.merge( other );
    EXPECT_EQ( Names( r.minimum() ), ( std::vector<std::string>{ "a", "b", "c" } ) );
    EXPECT_EQ( Names( r.maximum() ), ( std::vector<std::string>{ "a", "b", "c" } ) );
    EXPECT_EQ( r.minimum().at( "a" ), -1.0f );
    EXPECT_EQ( r.maximum().at( "a" ), 5.0f );
    EXPECT_EQ( r.minimum().at( "b" ), 7.0f );
    EXPECT_EQ( r.maximum().at( "b" ), 7.0f );
    EXPECT_EQ( r.minimum().at( "c" ), 3.0f );

    r.merge( r );
    EXPECT_EQ( r.minimum().size(), 3u );
}

TEST( VariableRange, EmptyPacksToTwoZeroCounts )
{
    const VariableRange r;
    EXPECT_EQ( r.byteSize(), 16u );
    EXPECT_EQ( Pack( r ), Bytes( 16, 0 ) );
}

TEST( VariableRange, PacksByteForByte )
{
    VariableRange r;
    r.update( "abcdefgh", 2.0f );
    r.update( "abcdefgh", 0.5f );
    EXPECT_EQ( r.byteSize(), 58u );
    EXPECT_EQ( Pack( r ), OneNameBytes() );
}

TEST( VariableRange, NamesPackInByteOrder )
{
    VariableRange r;
    for ( const char* name : { "C2_var_c", "C1_var_c", "C10_var_c", "\xC3\xA9_var_c", "C1" } )
    {
        r.update( name, 1.0f );
    }
    // '0' (0x30) sorts before '_' (0x5F), a proper prefix first, bytes above 0x7F last.
    const std::vector<std::string> expected = { "C1", "C10_var_c", "C1_var_c", "C2_var_c", "\xC3\xA9_var_c" };
    EXPECT_EQ( Names( r.minimum() ), expected );

    const Bytes b = Pack( r );
    std::vector<std::string> packed;
    // Reading starts after the 8-byte count of the minimum block. An entry then takes 8 bytes of
    // length, the text with its terminator, and 4 bytes of value.
    uint64_t offset = 8;
    for ( size_t i = 0; i < expected.size(); ++i )
    {
        // The low byte is enough for the length, as these names are far shorter than 256 bytes.
        const uint64_t length = b[offset];
        packed.emplace_back( reinterpret_cast<const char*>( &b[offset + 8] ), length - 1 );
        offset += 8 + length + 4;
    }
    EXPECT_EQ( packed, expected );
}

TEST( VariableRange, UnpackReadsWhatPackWrote )
{
    VariableRange r;
    r.update( "C1_var_c", -3.25f );
    r.update( "C1_var_c", 8.0f );
    r.update( "O1_var_o", std::numeric_limits<float>::infinity() );
    r.update( "", 1.0f );
    Bytes b = Pack( r );
    b.push_back( 0x77 ); // trailing bytes belong to the caller

    VariableRange u;
    EXPECT_EQ( u.unpack( b.data(), b.size() ), b.size() - 1 );
    EXPECT_EQ( u.minimum(), r.minimum() );
    EXPECT_EQ( u.maximum(), r.maximum() );

    const Bytes hand = OneNameBytes();
    // The handwritten buffer does not depend on pack(), so this checks the reader on its own.
    EXPECT_EQ( u.unpack( hand.data(), hand.size() ), hand.size() );
    EXPECT_EQ( u.minimum().at( "abcdefgh" ), 0.5f );
    EXPECT_EQ( u.maximum().at( "abcdefgh" ), 2.0f );
}

TEST( VariableRange, UnpackRefusesMalformedBytes )
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Bytes good = OneNameBytes();
    // Copies the good buffer and overwrites bytes from the given offset. The minimum count is at
    // 0, the name length at 8, the text at 16, its terminator at 24 and the value at 25. The
    // maximum block starts at 29, so its text begins at 29 + 16 = 45.
    auto with = [&]( size_t at, std::initializer_list<unsigned char> patch ) {
        Bytes b = good;
        size_t i = at;
        for ( unsigned char c : patch ) b[i++] = c;
        return b;
    };
    // The huge length is 8 below the largest signed 64-bit number, so adding the 16 bytes in front
    // of the name would overflow. A length of 50 ends at 16 + 50 = 66, past the 58 bytes there
    // are.
    std::vector<Case> cases = {
        { "nothing", Bytes() },
        { "short count", Bytes( 7, 0 ) },
        { "no maximum count", Bytes( 8, 0 ) },
        { "negative count", with( 0, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } ) },
        { "count beyond bytes", with( 0, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } ) },
        { "count of two", with( 0, { 2 } ) },
        { "length 0", with( 8, { 0 } ) },
        { "negative length", with( 8, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } ) },
        { "huge length", with( 8, { 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } ) },
        { "length past the value", with( 8, { 50 } ) },
        { "no terminator", with( 24, { 'x' } ) },
        { "names differ", with( 29 + 16, { 'X' } ) },
        { "cut in the last value", Bytes( good.begin(), good.end() - 1 ) },
    };
    Bytes twice;
    Append( twice, { 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } );
    Append( twice, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } );
    cases.push_back( { "duplicate name", twice } );

    for ( const Case& c : cases )
    {
        VariableRange r;
        // This name is put in beforehand to show that a failed unpack() does not touch what was
        // held.
        r.update( "keep", 1.0f );
        testing::internal::CaptureStderr();
        EXPECT_EQ( r.unpack( c.bytes.data(), c.bytes.size() ), 0u ) << c.what;
        EXPECT_NE( testing::internal::GetCapturedStderr().find( "QIV ERROR" ), std::string::npos ) << c.what;
        EXPECT_EQ( Names( r.minimum() ), std::vector<std::string>{ "keep" } ) << c.what;
    }
}
