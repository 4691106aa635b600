#ifndef QIV_UTILITY_TOKENIZER_H
#define QIV_UTILITY_TOKENIZER_H

#include <string>

namespace qiv
{

// Splits a text at any character of a delimiter set. Runs of delimiters count as one separator, so
// leading, trailing and doubled delimiters give no empty tokens.
class Tokenizer
{
public:
    Tokenizer( const std::string& source, const std::string& delimiters );

    // The current token; then moves on. Past the end it keeps returning the last token.
    std::string token();

    bool isLast() const;

private:
    void advance();

    std::string m_source;
    std::string m_delimiters;
    std::string m_token;
    std::string::size_type m_token_begin;
    std::string::size_type m_next_position;
};

} // end of namespace qiv

#endif
