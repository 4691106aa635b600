#ifndef QIV_UTILITY_STRING_H
#define QIV_UTILITY_STRING_H

#include <cstdint>
#include <string>

namespace qiv
{

// Text of a number as a default-formatted string stream writes it (6 significant digits for floating
// values). Used for the attribute texts that the writers produce.
class String
{
public:
    String();
    String( uint64_t value );
    String( double value );
    String( float value );
    String( unsigned char value );
    String( const String& other );
    ~String();

    String& operator=( const String& other );
    // An empty text leaves the string as it was.
    String& operator=( const std::string& text );

    std::string toStdString() const;
    uint64_t size() const;

private:
    char* m_text;
    uint64_t m_size;
};

} // end of namespace qiv

#endif
