/*
 * Splits a step-number format into the literal text before the field, the field's settings and the
 * literal text after it, then builds names from those parts. Parse is the gate that rejects
 * unsupported text; expand works from the stored parts alone and cannot fail on the format.
 */
#include "filter/param/StepFormat.h"

#include <cctype>

namespace glim
{
namespace filter
{

namespace
{

// Reads the decimal count at text[i]; false when it exceeds the field limit.
bool ReadCount( const std::string& text, size_t& i, int& count )
{
    // Without digits the count stays 0 and the read succeeds, so "%d" has width 0 and "%.d" has
    // precision 0.
    count = 0;
    while ( i < text.size() && std::isdigit( static_cast<unsigned char>( text[i] ) ) )
    {
        count = count * 10 + ( text[i] - '0' );
        // Tested after each digit, so count never passes 2559 and cannot overflow.
        if ( count > StepFormat::FieldLimit ) return false;
        ++i;
    }
    return true;
}

} // end of namespace

std::optional<StepFormat> StepFormat::Parse( const std::string& text )
{
    StepFormat format;
    // Points to where literal text goes; it moves to m_after once the field has been read.
    std::string* literal = &format.m_before;
    size_t i = 0;
    while ( i < text.size() )
    {
        const char c = text[i++];
        if ( c != '%' )
        {
            literal->push_back( c );
            continue;
        }
        if ( i < text.size() && text[i] == '%' )
        {
            literal->push_back( '%' );
            ++i;
            continue;
        }
        if ( format.m_has_field ) return std::nullopt;
        format.m_has_field = true;
        // Flags may repeat and come in any order. A leading zero is taken here, so "%05d" means
        // the zero flag and width 5.
        for ( ; i < text.size(); ++i )
        {
            if ( text[i] == '-' ) format.m_left = true;
            else if ( text[i] == '+' ) format.m_plus = true;
            else if ( text[i] == ' ' ) format.m_space = true;
            else if ( text[i] == '0' ) format.m_zero = true;
            else break;
        }
        if ( !ReadCount( text, i, format.m_width ) ) return std::nullopt;
        if ( i < text.size() && text[i] == '.' )
        {
            ++i;
            if ( !ReadCount( text, i, format.m_precision ) ) return std::nullopt;
        }
        // A third "l" is left in place and fails the test below.
        for ( int l = 0; l < 2 && i < text.size() && text[i] == 'l'; ++l ) ++i;
        if ( i >= text.size() || ( text[i] != 'd' && text[i] != 'i' ) ) return std::nullopt;
        ++i;
        literal = &format.m_after;
    }
    return format;
}

std::string StepFormat::expand( int64_t step ) const
{
    if ( !m_has_field ) return m_before + m_after;

    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t magnitude = step < 0 ? 0 - static_cast<uint64_t>( step ) : static_cast<uint64_t>( step );
    std::string digits = std::to_string( magnitude );
    if ( m_precision == 0 && magnitude == 0 ) digits.clear();
    if ( m_precision > static_cast<int>( digits.size() ) ) digits.insert( 0, m_precision - digits.size(), '0' );

    std::string sign;
    if ( step < 0 ) sign = "-";
    else if ( m_plus ) sign = "+";
    else if ( m_space ) sign = " ";

    std::string field = sign + digits;
    const size_t width = static_cast<size_t>( m_width );
    if ( field.size() < width )
    {
        const size_t pad = width - field.size();
        // Zeros go between sign and digits: "%05d" turns -42 into "-0042". Left alignment or a
        // given precision switches zero padding off.
        if ( m_left ) field.append( pad, ' ' );
        else if ( m_zero && m_precision < 0 ) field = sign + std::string( pad, '0' ) + digits;
        else field.insert( 0, pad, ' ' );
    }
    return m_before + field + m_after;
}

} // end of namespace filter
} // end of namespace glim
