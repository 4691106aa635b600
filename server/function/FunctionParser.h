#ifndef GLIM_FUNCTION_FUNCTION_PARSER_H
#define GLIM_FUNCTION_FUNCTION_PARSER_H

#include "server/function/Function.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FuncParser
{

// Length of the identifier at text: 0 unless it begins with an ASCII letter, else the run of
// letters and digits.
int32_t identifierLength( const char* text );

// Recursive-descent parser of one expression text into a tree over the caller's variable list.
// It never stops at a fault: it records an error code, puts a constant 0 in place of what it
// cannot read and always delivers a complete tree. One parser per text, used once.
class FunctionParser
{
public:
    enum Token
    {
        TokenEnd = 0,
        TokenNumber = 1,
        TokenPlus = 2,
        TokenMinus = 3,
        TokenMultiply = 4,
        TokenDivide = 5,
        TokenPower = 6,
        TokenLeftParenthesis = 7,
        TokenRightParenthesis = 8,
        TokenUnknown = 9,
        TokenSin = 11,
        TokenCos = 12,
        TokenTan = 13,
        TokenSqrt = 14,
        TokenLog = 15,
        TokenExp = 16,
        TokenVariable = 17
    };

    enum Error
    {
        NoError = 0,
        NoOperand = 1,
        NoRightParenthesis = 3,
        SyntaxError = 4
    };

    // Texts arrive from the network: longer ones, and trees deeper than this, are syntax errors
    // rather than a risk to the stack.
    enum Limit
    {
        MaxTextLength = 65536,
        MaxDepth = 256
    };

    // Indexed by error code.
    static const char* const ErrorMessage[5];
    // In matching order; entry i is token 11 + i.
    static const char* const FunctionName[6];

    // size is the text's length + 1: the copy ends at the first NUL within size bytes.
    FunctionParser( const std::string& text, int32_t size );
    virtual ~FunctionParser();

    FunctionParser( const FunctionParser& ) = delete;
    FunctionParser& operator=( const FunctionParser& ) = delete;

    // The whole text: 0, or 4 when anything is left after the expression, else the last error
    // recorded. result receives the tree whatever the code.
    int32_t parse( Function& result, const std::vector<Function>& variables );
    // The expression rule alone; the token that ended it stays pushed back.
    void parseExpression( Function& result, const std::vector<Function>& variables );
    int32_t nextToken( const std::vector<Function>& variables );

    int32_t errorCode() const { return m_error_code; }

    // 11 + i for the first function name whose first n characters are the n letters, else 9.
    static int32_t functionToken( const char* letters, int32_t n );

private:
    // The rules return their tree and its depth (a leaf is 1).
    Function parseSum( const std::vector<Function>& variables, int& depth );
    Function parseTerm( const std::vector<Function>& variables, int& depth );
    Function parsePower( const std::vector<Function>& variables, int& depth );
    Function parseFactor( const std::vector<Function>& variables, int& depth );

    bool enterNesting( int& level, int bound );
    bool admitDepth( int depth );
    // Ends the parse on a bound: error 4, nothing left to read.
    void abandon();
    Function abandoned( int& depth );

    char* m_text;
    const char* m_cursor;
    double m_number_value;
    int32_t m_pushed_token;
    int32_t m_matched_variable;
    int32_t m_error_code;
    // Open groups, and open unary minus signs and functions, around the factor being read.
    int m_group_nesting;
    int m_unary_nesting;
    bool m_unreadable;
    bool m_abandoned;
};

} // end of namespace FuncParser

#endif
