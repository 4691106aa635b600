/*
 * Checks reading and writing of little-endian binary data in a bounded memory buffer. Text is
 * stored as an eight-byte count followed by its characters, in two forms: the path form's count
 * leaves out the closing zero byte, the counted form's includes it. The reader tests build input
 * with Count and operator+, then compare result, output, position and error. Reader and writer
 * follow the same rule: a failed call leaves the position where it was, and later calls fail as
 * well.
 */
#include "core/utility/ByteReader.h"
#include "core/utility/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Encodes n as eight bytes, lowest first, whatever the host's byte order. Going through uint64_t
// keeps the shifts well defined for negative input: -1 becomes eight 0xFF bytes.
Bytes Count( int64_t n )
{
    Bytes b;
    for ( int i = 0; i < 8; ++i ) b.push_back( static_cast<unsigned char>( static_cast<uint64_t>( n ) >> ( 8 * i ) ) );
    return b;
}

// Appends s by its stored length, so zero bytes inside it survive. Callers that need such bytes
// must pass the length, as in std::string( "abc\0", 4 ), since a bare literal would end at the
// first zero.
Bytes operator+( Bytes a, const std::string& s )
{
    a.insert( a.end(), s.begin(), s.end() );
    return a;
}

} // end of namespace

TEST( ByteReaderTest, TextForms )
{
    struct Case
    {
        const char* what;
        bool counted;
        Bytes bytes;
        bool ok;
        std::string text;
        uint64_t position;
        qiv::ByteReader::Error error;
    };
    // Positions add up as count, text and terminator: the path "abc" ends at 8 + 3 + 1 = 12. In
    // "no terminator" the byte after "xy" is skipped although it is 'z', giving 11. "inner zero"
    // cuts the text at the zero but still consumes all five bytes.
    const Case cases[] = {
        { "path", false, Count( 3 ) + std::string( "abc\0", 4 ), true, "abc", 12, qiv::ByteReader::NoError },
        { "empty path", false, Count( 0 ) + std::string( 1, '\0' ), true, "", 9, qiv::ByteReader::NoError },
        { "counted", true, Count( 4 ) + std::string( "abc\0", 4 ), true, "abc", 12, qiv::ByteReader::NoError },
        { "count 0", true, Count( 0 ) + "rest", true, "", 8, qiv::ByteReader::NoError },
        { "count 1", true, Count( 1 ) + std::string( 1, '\0' ), true, "", 9, qiv::ByteReader::NoError },
        { "inner zero", true, Count( 5 ) + std::string( "ab\0cd", 5 ), true, "ab", 13, qiv::ByteReader::NoError },
        { "no terminator", false, Count( 2 ) + "xyz", true, "xy", 11, qiv::ByteReader::NoError },
        { "path without its terminator", false, Count( 3 ) + "abc", false, "", 0, qiv::ByteReader::Truncated },
        { "counted past the end", true, Count( 9 ) + "abc", false, "", 0, qiv::ByteReader::Truncated },
        { "negative path", false, Count( -1 ) + "abc", false, "", 0, qiv::ByteReader::BadCount },
        { "negative count", true, Count( INT64_MIN ) + "abc", false, "", 0, qiv::ByteReader::BadCount },
        { "largest count", true, Count( INT64_MAX ) + "abc", false, "", 0, qiv::ByteReader::Truncated },
        { "largest path", false, Count( INT64_MAX ) + "abc", false, "", 0, qiv::ByteReader::Truncated },
        { "short count", true, Bytes( 7, 0 ), false, "", 0, qiv::ByteReader::Truncated },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        qiv::ByteReader in( c.bytes.data(), c.bytes.size() );
        // A failed read must leave the caller's string alone, which this starting value makes
        // visible.
        std::string text = "unchanged";
        const bool ok = c.counted ? in.readCountedText( text ) : in.readPathText( text );
        EXPECT_EQ( c.ok, ok );
        EXPECT_EQ( c.ok ? c.text : "unchanged", text );
        EXPECT_EQ( c.position, in.position() );
        EXPECT_EQ( c.error, in.error() );
    }
}

TEST( ByteReaderTest, CountsAreCheckedAgainstTheBytesLeft )
{
    // 8 bytes of count, then 20 bytes: room for 2 items of 10, not 3; and 20 items of 1.
    const Bytes b = Count( 2 ) + std::string( 20, 'x' );
    const Bytes b3 = Count( 3 ) + std::string( 20, 'x' );
    const Bytes neg = Count( -1 ) + std::string( 20, 'x' );
    int64_t n = 7;
    qiv::ByteReader fits( b.data(), b.size() );
    EXPECT_TRUE( fits.readCount( n, 10 ) );
    EXPECT_EQ( 2, n );
    qiv::ByteReader over( b3.data(), b3.size() );
    EXPECT_FALSE( over.readCount( n, 10 ) );
    EXPECT_EQ( qiv::ByteReader::Truncated, over.error() );
    EXPECT_EQ( 0u, over.position() );
    qiv::ByteReader negative( neg.data(), neg.size() );
    EXPECT_FALSE( negative.readCount( n, 1 ) );
    EXPECT_EQ( qiv::ByteReader::BadCount, negative.error() );
    // n still holds the 2 from the first reader, so neither failed call wrote to it.
    EXPECT_EQ( 2, n );
}

TEST( ByteReaderTest, AFailedReaderReadsNothingMore )
{
    // Eleven bytes hold two int32_t values and three spare bytes, so the third int32_t fails at
    // position 8.
    const Bytes b = { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0 };
    qiv::ByteReader in( b.data(), b.size() );
    int32_t v[2] = { 0, 0 };
    EXPECT_TRUE( in.readArray( v, 2 ) );
    EXPECT_EQ( 2, v[1] );
    int32_t w = -1;
    EXPECT_FALSE( in.read( w ) );
    EXPECT_EQ( -1, w );
    // Even a read that would fit now fails, and writes nothing.
    unsigned char c[2] = { 9, 9 };
    EXPECT_FALSE( in.readBytes( c, 1 ) );
    EXPECT_FALSE( in.readArray( c, 2 ) );
    EXPECT_EQ( 9, c[0] );
    EXPECT_EQ( 8u, in.position() );
    EXPECT_EQ( qiv::ByteReader::Truncated, in.error() );
    int32_t huge[1];
    qiv::ByteReader fresh( b.data(), b.size() );
    // The byte total for this count exceeds 64 bits. The call has to fail before copying anything,
    // as huge has room for one element.
    EXPECT_FALSE( fresh.readArray( huge, UINT64_MAX / 2 ) );
}

TEST( ByteWriterTest, WritesLittleEndianWithinItsCapacity )
{
    unsigned char buffer[32];
    std::memset( buffer, 0xAA, sizeof( buffer ) );
    // The capacity is set below the array's real size, so a write past it would land in the 0xAA
    // filler instead of foreign memory.
    qiv::ByteWriter out( buffer, 25 );
    EXPECT_TRUE( out.write( int32_t( -2 ) ) );
    EXPECT_TRUE( out.write( 1.0f ) );
    EXPECT_TRUE( out.writeCountedText( "ab" ) );
    EXPECT_EQ( 19u, out.position() );
    // -2 is FE FF FF FF and 1.0f is 0x3F800000, both lowest byte first. The count is 3 for "ab"
    // plus its zero, so the total is 4 + 4 + 8 + 3 = 19.
    const Bytes expected = { 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0 };
    EXPECT_EQ( expected, Bytes( buffer, buffer + 19 ) );
    // Nine bytes do not fit in the six left: nothing is written, and nothing after.
    EXPECT_FALSE( out.writePathText( "" ) );
    EXPECT_FALSE( out.write( uint8_t( 1 ) ) );
    const float f[2] = { 1.0f, 2.0f };
    EXPECT_FALSE( out.writeArray( f, 1 ) );
    EXPECT_EQ( 19u, out.position() );
    EXPECT_EQ( 0xAA, buffer[19] );
    EXPECT_FALSE( out.ok() );
}
