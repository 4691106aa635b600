/*
 * Scans one token ahead: the constructor fetches the first token, and token() hands out the stored
 * one before fetching the next.
 */
#include "core/utility/Tokenizer.h"

namespace qiv
{

Tokenizer::Tokenizer( const std::string& source, const std::string& delimiters ):
    m_source( source ),
    m_delimiters( delimiters ),
    m_token( "" ),
    m_token_begin( std::string::npos ),
    m_next_position( 0 )
{
    this->advance();
}

std::string Tokenizer::token()
{
    const std::string result = m_token;
    this->advance();
    return result;
}

// True once advance has run out of tokens, not while the final one is waiting. With "a,b" split at
// ",", it turns true after the second token() call, so test it before each call.
bool Tokenizer::isLast() const
{
    return m_token_begin == std::string::npos && m_next_position == std::string::npos;
}

void Tokenizer::advance()
{
    if ( m_next_position == std::string::npos )
    {
        m_token_begin = std::string::npos;
        return;
    }

    m_token_begin = m_source.find_first_not_of( m_delimiters, m_next_position );
    if ( m_token_begin == std::string::npos )
    {
        m_next_position = std::string::npos;
        return;
    }

    m_next_position = m_source.find_first_of( m_delimiters, m_token_begin );
    m_token = m_next_position == std::string::npos ? m_source.substr( m_token_begin )
                                                   : m_source.substr( m_token_begin, m_next_position - m_token_begin );
}

} // end of namespace qiv
