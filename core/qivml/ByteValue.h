#ifndef QIV_QIVML_BYTE_VALUE_H
#define QIV_QIVML_BYTE_VALUE_H

#include <cstdlib>
#include <string>

namespace qiv
{

namespace qivml
{

// A decimal integer as atoi reads it, kept in its low eight bits (300 gives 44).
inline unsigned char ByteValue( const std::string& text )
{
    const long long number = std::strtoll( text.c_str(), nullptr, 10 );
    return static_cast<unsigned char>( static_cast<unsigned long long>( number ) & 0xFFu );
}

} // end of namespace qivml

} // end of namespace qiv

#endif
