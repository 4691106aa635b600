/*
 * Tracks the smallest and largest value per name and converts the two maps to and from one byte
 * block. update() offers each value to both maps, which keeps their names the same, and merge()
 * builds on it. pack() writes minima and then maxima; unpack() reads them in that order into local
 * maps and replaces the members only once everything has been checked.
 */
#include "server/function/VariableRange.h"

#include "core/utility/ByteReader.h"
#include "core/utility/ByteWriter.h"
#include "core/utility/Message.h"


namespace
{

// Must agree with PutEntries, because pack() sizes its writer by it. The count takes 8 bytes, and
// each entry adds its characters plus 13: an 8-byte length, the terminating zero and a 4-byte
// float. One entry named "t_var_c" gives 8 + 7 + 13 = 28 bytes.
uint64_t EntriesSize( const VariableRange::Map& map )
{
    uint64_t size = 8;
    for ( const auto& entry : map )
    {
        size += entry.first.size() + 13;
    }
    return size;
}

// An int64 count, then per entry a counted name and the float.
void PutEntries( qiv::ByteWriter& out, const VariableRange::Map& map )
{
    out.write( static_cast<int64_t>( map.size() ) );
    for ( const auto& entry : map )
    {
        out.writeCountedText( entry.first );
        out.write( entry.second );
    }
}

// Stricter than a counted text elsewhere: a name has a count of at least 1 and its terminator is a
// zero byte; every count and length is checked against the bytes that remain before it is used.
bool GetEntries( qiv::ByteReader& in, VariableRange::Map& map )
{
    int64_t count = 0;
    // 13 bytes is the smallest possible entry, one with an empty name, so 40 remaining bytes can
    // hold at most 3 entries. This bounds the loop before any entry is read.
    if ( !in.readCount( count, 13 ) )
    {
        QIV_ERROR( "Variable range entry count does not fit in the remaining %llu bytes.",
                   static_cast<unsigned long long>( in.remaining() ) );
        return false;
    }
    for ( int64_t i = 0; i < count; ++i )
    {
        int64_t length = 0;
        if ( !in.read( length ) )
        {
            QIV_ERROR( "Variable range is truncated: no name length." );
            return false;
        }
        // The order matters: a length below 1 is refused before the unsigned cast, and fewer than
        // 4 bytes before the subtraction, which would otherwise wrap. The 4 bytes are kept back
        // for the float, so with 12 remaining a length of up to 8 passes.
        if ( length < 1 || in.remaining() < 4 || static_cast<uint64_t>( length ) > in.remaining() - 4 )
        {
            QIV_ERROR( "Variable range name length %lld does not fit in the remaining %llu bytes.",
                       static_cast<long long>( length ), static_cast<unsigned long long>( in.remaining() ) );
            return false;
        }
        // The stored length counts the terminator, so length 1 means n = 0, an empty name, which
        // is accepted.
        const uint64_t n = static_cast<uint64_t>( length ) - 1;
        const unsigned char* bytes = in.take( n + 1 );
        if ( bytes[n] != 0 )
        {
            QIV_ERROR( "Variable range name is not terminated." );
            return false;
        }
        std::string name( reinterpret_cast<const char*>( bytes ), n );
        float value = 0.0f;
        // The result needs no test, since the length check above left 4 bytes for this value.
        in.read( value );
        if ( !map.emplace( name, value ).second )
        {
            QIV_ERROR( "Variable range name '%s' appears twice.", name.c_str() );
            return false;
        }
    }
    return true;
}

} // end of namespace

VariableRange::VariableRange()
{
}

VariableRange::VariableRange( const VariableRange& other ): m_minimum( other.m_minimum ), m_maximum( other.m_maximum )
{
}

VariableRange::~VariableRange()
{
}

VariableRange& VariableRange::operator=( const VariableRange& other )
{
    if ( this != &other )
    {
        m_minimum = other.m_minimum;
        m_maximum = other.m_maximum;
    }
    return *this;
}

// The first value of a name becomes both its minimum and its maximum; later ones only widen the
// range. The values 3, 5, 1 give 3..3, then 3..5, then 1..5.
void VariableRange::update( const std::string& name, float value )
{
    // A NaN is stored for a new name and then never replaced: both comparisons fail on it.
    auto min = m_minimum.find( name );
    if ( min == m_minimum.end() ) m_minimum.emplace( name, value );
    else if ( value < min->second ) min->second = value;

    auto max = m_maximum.find( name );
    if ( max == m_maximum.end() ) m_maximum.emplace( name, value );
    else if ( value > max->second ) max->second = value;
}

void VariableRange::clear()
{
    m_minimum.clear();
    m_maximum.clear();
}

void VariableRange::merge( const VariableRange& other )
{
    if ( this == &other ) return;
    // With nothing recorded here, a plain copy gives the same range without a lookup per name.
    if ( m_minimum.empty() && m_maximum.empty() )
    {
        m_minimum = other.m_minimum;
        m_maximum = other.m_maximum;
        return;
    }
    // Both ends of the other range go through update(): 2..5 merged with 1..3 gives 1..5. Walking
    // the minima is enough because both maps name the same variables.
    for ( const auto& entry : other.m_minimum )
    {
        this->update( entry.first, entry.second );
        const auto max = other.m_maximum.find( entry.first );
        if ( max != other.m_maximum.end() ) this->update( entry.first, max->second );
    }
}

uint64_t VariableRange::byteSize() const
{
    return EntriesSize( m_minimum ) + EntriesSize( m_maximum );
}

uint64_t VariableRange::pack( void* buffer ) const
{
    qiv::ByteWriter out( buffer, this->byteSize() );
    PutEntries( out, m_minimum );
    PutEntries( out, m_maximum );
    return out.position();
}

uint64_t VariableRange::unpack( const void* buffer, uint64_t size )
{
    qiv::ByteReader in( buffer, size );
    Map minimum;
    Map maximum;
    if ( !GetEntries( in, minimum ) ) return 0;
    if ( !GetEntries( in, maximum ) ) return 0;

    // Both maps always name the same variables; a block that breaks this is not ours.
    bool same = minimum.size() == maximum.size();
    // Both maps are sorted, so equal name sets match position by position. The size test comes
    // first: with unequal sizes the loop never starts, and b cannot run past its end.
    for ( auto a = minimum.begin(), b = maximum.begin(); same && a != minimum.end(); ++a, ++b )
    {
        same = a->first == b->first;
    }
    if ( !same )
    {
        QIV_ERROR( "Variable range names of minima and maxima differ." );
        return 0;
    }
    // Nothing was changed before this point, so each failure above leaves the old range intact.
    m_minimum.swap( minimum );
    m_maximum.swap( maximum );
    // Even an empty range takes 16 bytes for its two counts, so a successful read cannot be
    // mistaken for the 0 that reports failure.
    return in.position();
}
