/*
 * Holds text, mostly written from numbers, in an owned heap buffer. The numeric constructors
 * format through ToText and pass the result to the std::string assignment, the one place that
 * allocates; copying a non-empty object ends there too.
 */
#include "core/utility/String.h"

#include "core/utility/Message.h"

#include <new>
#include <sstream>

namespace
{

template <typename T>
std::string ToText( const T& value )
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // end of namespace

namespace qiv
{

String::String(): m_text( nullptr ), m_size( 0 ) {}

// The members are nulled before the assignment because it deletes the old buffer.
String::String( uint64_t value ): m_text( nullptr ), m_size( 0 )
{
    *this = ToText( value );
}

String::String( double value ): m_text( nullptr ), m_size( 0 )
{
    *this = ToText( value );
}

String::String( float value ): m_text( nullptr ), m_size( 0 )
{
    *this = ToText( value );
}

// Widened first: a stream would write an unsigned char as a character, not as digits.
String::String( unsigned char value ): m_text( nullptr ), m_size( 0 )
{
    *this = ToText( static_cast<unsigned int>( value ) );
}

String::String( const String& other ): m_text( nullptr ), m_size( 0 )
{
    *this = other;
}

String::~String()
{
    delete[] m_text;
    m_text = nullptr;
    m_size = 0;
}

String& String::operator=( const String& other )
{
    if ( this == &other ) return *this;
    // An empty source is cleared here, since the std::string assignment ignores empty text and
    // would keep the old value.
    if ( !other.m_text )
    {
        delete[] m_text;
        m_text = nullptr;
        m_size = 0;
        return *this;
    }
    return *this = std::string( other.m_text, other.m_size );
}

String& String::operator=( const std::string& text )
{
    if ( text.empty() ) return *this;

    // The trailing () zeroes the buffer, which supplies the terminating NUL. The old text is
    // released only once the new one is complete, so a failed allocation leaves it intact.
    char* buffer = new ( std::nothrow ) char[text.size() + 1]();
    if ( !buffer )
    {
        QIV_ERROR( "Cannot allocate memory." );
        return *this;
    }
    for ( std::string::size_type i = 0; i < text.size() && text[i] != '\0'; ++i ) buffer[i] = text[i];

    delete[] m_text;
    m_text = buffer;
    m_size = text.size();
    return *this;
}

std::string String::toStdString() const
{
    return m_text ? std::string( m_text ) : std::string();
}

uint64_t String::size() const
{
    return m_size;
}

} // end of namespace qiv
