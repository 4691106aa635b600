#include "server/function/VariableRange.h"

#include "core/utility/Message.h"

#include <cstring>

namespace
{

// Packed fields are little-endian whatever the host.
unsigned char* PutInt64( unsigned char* p, int64_t value )
{
    const uint64_t v = static_cast<uint64_t>( value );
    for ( int i = 0; i < 8; ++i )
    {
        p[i] = static_cast<unsigned char>( v >> ( 8 * i ) );
    }
    return p + 8;
}

unsigned char* PutFloat( unsigned char* p, float value )
{
    uint32_t v = 0;
    std::memcpy( &v, &value, sizeof( v ) );
    for ( int i = 0; i < 4; ++i )
    {
        p[i] = static_cast<unsigned char>( v >> ( 8 * i ) );
    }
    return p + 4;
}

int64_t GetInt64( const unsigned char* p )
{
    uint64_t v = 0;
    for ( int i = 0; i < 8; ++i )
    {
        v |= static_cast<uint64_t>( p[i] ) << ( 8 * i );
    }
    return static_cast<int64_t>( v );
}

float GetFloat( const unsigned char* p )
{
    uint32_t v = 0;
    for ( int i = 0; i < 4; ++i )
    {
        v |= static_cast<uint32_t>( p[i] ) << ( 8 * i );
    }
    float value = 0.0f;
    std::memcpy( &value, &v, sizeof( value ) );
    return value;
}

uint64_t EntriesSize( const VariableRange::Map& map )
{
    uint64_t size = 8;
    for ( const auto& entry : map )
    {
        size += entry.first.size() + 13;
    }
    return size;
}

unsigned char* PutEntries( unsigned char* p, const VariableRange::Map& map )
{
    p = PutInt64( p, static_cast<int64_t>( map.size() ) );
    for ( const auto& entry : map )
    {
        const std::string& name = entry.first;
        p = PutInt64( p, static_cast<int64_t>( name.size() + 1 ) );
        if ( !name.empty() ) std::memcpy( p, name.data(), name.size() );
        p += name.size();
        *p++ = 0;
        p = PutFloat( p, entry.second );
    }
    return p;
}

// Every count and length is checked against the bytes that remain before it is used.
bool GetEntries( const unsigned char* buffer, uint64_t size, uint64_t& offset, VariableRange::Map& map )
{
    if ( size - offset < 8 )
    {
        QIV_ERROR( "Variable range is truncated: no entry count." );
        return false;
    }
    const int64_t count = GetInt64( buffer + offset );
    offset += 8;
    if ( count < 0 || static_cast<uint64_t>( count ) > ( size - offset ) / 13 )
    {
        QIV_ERROR( "Variable range entry count %lld does not fit in the remaining %llu bytes.",
                   static_cast<long long>( count ), static_cast<unsigned long long>( size - offset ) );
        return false;
    }
    for ( int64_t i = 0; i < count; ++i )
    {
        if ( size - offset < 8 )
        {
            QIV_ERROR( "Variable range is truncated: no name length." );
            return false;
        }
        const int64_t length = GetInt64( buffer + offset );
        offset += 8;
        const uint64_t remaining = size - offset;
        if ( length < 1 || remaining < 4 || static_cast<uint64_t>( length ) > remaining - 4 )
        {
            QIV_ERROR( "Variable range name length %lld does not fit in the remaining %llu bytes.",
                       static_cast<long long>( length ), static_cast<unsigned long long>( remaining ) );
            return false;
        }
        const uint64_t n = static_cast<uint64_t>( length ) - 1;
        if ( buffer[offset + n] != 0 )
        {
            QIV_ERROR( "Variable range name is not terminated." );
            return false;
        }
        std::string name( reinterpret_cast<const char*>( buffer + offset ), n );
        offset += n + 1;
        if ( !map.emplace( name, GetFloat( buffer + offset ) ).second )
        {
            QIV_ERROR( "Variable range name '%s' appears twice.", name.c_str() );
            return false;
        }
        offset += 4;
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
    if ( m_minimum.empty() && m_maximum.empty() )
    {
        m_minimum = other.m_minimum;
        m_maximum = other.m_maximum;
        return;
    }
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
    unsigned char* const begin = static_cast<unsigned char*>( buffer );
    unsigned char* p = PutEntries( begin, m_minimum );
    p = PutEntries( p, m_maximum );
    return static_cast<uint64_t>( p - begin );
}

uint64_t VariableRange::unpack( const void* buffer, uint64_t size )
{
    const unsigned char* bytes = static_cast<const unsigned char*>( buffer );
    uint64_t offset = 0;
    Map minimum;
    Map maximum;
    if ( !GetEntries( bytes, size, offset, minimum ) ) return 0;
    if ( !GetEntries( bytes, size, offset, maximum ) ) return 0;

    // Both maps always name the same variables; a block that breaks this is not ours.
    bool same = minimum.size() == maximum.size();
    for ( auto a = minimum.begin(), b = maximum.begin(); same && a != minimum.end(); ++a, ++b )
    {
        same = a->first == b->first;
    }
    if ( !same )
    {
        QIV_ERROR( "Variable range names of minima and maxima differ." );
        return 0;
    }
    m_minimum.swap( minimum );
    m_maximum.swap( maximum );
    return offset;
}
