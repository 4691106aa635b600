/*
 * Turns the text of a formula into a tree by recursive descent. parse calls parseExpression, which
 * goes down through parseSum, parseTerm, parsePower and parseFactor; an operator level that reads
 * a token it can't use leaves it in m_pushed_token for the level above. Most errors just record a
 * code, put 0 in place of the operand and let reading go on. Text that is too long or too deeply
 * nested makes abandon skip to the end, and the levels unwind. Each level also reports the depth
 * of its subtree, which is held to MaxDepth because node methods recurse.
 */
#include "server/function/FunctionParser.h"

#include "server/function/FunctionCore_opConst.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <stdlib.h>

namespace
{

const char EmptyText[] = "";

// Character classes are plain ASCII, whatever the locale.
bool IsLetter( char c ) { return ( c >= 'A' && c <= 'Z' ) || ( c >= 'a' && c <= 'z' ); }
bool IsDigit( char c ) { return c >= '0' && c <= '9'; }
bool IsSpace( char c ) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Numbers are read with "." as decimal point, whatever the process locale.
double ReadNumber( const char* begin, const char* end )
{
    // Made once and kept; if that fails, the fallback below follows the process locale.
    static const locale_t c_locale = newlocale( LC_NUMERIC_MASK, "C", static_cast<locale_t>( 0 ) );
    const std::string digits( begin, end );
    if ( !c_locale ) return std::strtod( digits.c_str(), nullptr );
    return strtod_l( digits.c_str(), nullptr, c_locale );
}

} // end of namespace

namespace FuncParser
{

const char* const FunctionParser::ErrorMessage[5] = {
    "",
    "[ERROR]FunctionParser::No Operand",
    "",
    "[ERROR]FunctionParser::No right quate",
    "[ERROR]FunctionParser::Syntax error",
};

// Entry i is reported as TokenSin + i, so the order must match the token constants.
const char* const FunctionParser::FunctionName[6] = { "sin", "cos", "tan", "sqrt", "log", "exp" };

// Counts a letter and the letters or digits after it: x12+1 gives 3. Null, or text that starts
// otherwise, gives 0.
int32_t identifierLength( const char* text )
{
    if ( !text || !IsLetter( text[0] ) ) return 0;
    int32_t n = 1;
    while ( IsLetter( text[n] ) || IsDigit( text[n] ) ) ++n;
    return n;
}

// Construction doesn't report failure. A text that is too long or can't be allocated sets
// m_unreadable, which parseExpression turns into an error, and the cursor stays on an empty text,
// not on null.
FunctionParser::FunctionParser( const std::string& text, int32_t size ):
    m_text( nullptr ),
    m_cursor( EmptyText ),
    m_number_value( 0 ),
    m_pushed_token( -1 ),
    m_matched_variable( -1 ),
    m_error_code( 0 ),
    m_group_nesting( 0 ),
    m_unary_nesting( 0 ),
    m_unreadable( false ),
    m_abandoned( false )
{
    // size counts the terminating NUL. Never read past the string, and always end the copy with a NUL.
    const size_t bytes = size > 1 ? std::min( static_cast<size_t>( size ) - 1, text.size() ) : 0;
    // With size 4 and the text x+10, just x+1 is kept. An embedded NUL ends the text sooner.
    const size_t length = strnlen( text.c_str(), bytes );
    if ( length > static_cast<size_t>( MaxTextLength ) )
    {
        m_unreadable = true;
        return;
    }
    m_text = new ( std::nothrow ) char[length + 1];
    if ( !m_text )
    {
        std::fputs( "Cannot allocate memory for the function.\n", stdout );
        m_unreadable = true;
        return;
    }
    std::memcpy( m_text, text.c_str(), length );
    m_text[length] = '\0';
    m_cursor = m_text;
}

FunctionParser::~FunctionParser() { delete[] m_text; }

// Compares just the n letters given, so shortened names work: s and si are sin, sq is sqrt, while
// sinh matches nothing. n must be at least 1, as a length of 0 would match the first name.
int32_t FunctionParser::functionToken( const char* letters, int32_t n )
{
    for ( int32_t i = 0; i < 6; ++i )
    {
        if ( std::strncmp( FunctionName[i], letters, static_cast<size_t>( n ) ) == 0 ) return TokenSin + i;
    }
    return TokenUnknown;
}

int32_t FunctionParser::nextToken( const std::vector<Function>& variables )
{
    // A pushed-back token comes first; its number or variable index is still in the members, since
    // nothing was read in between.
    if ( m_pushed_token >= 0 )
    {
        const int32_t token = m_pushed_token;
        m_pushed_token = -1;
        return token;
    }
    while ( IsSpace( *m_cursor ) ) ++m_cursor;

    // Variables come before function names: the first name in list order that begins with the
    // whole identifier wins.
    const int32_t n = identifierLength( m_cursor );
    if ( n > 0 )
    {
        // With the variables alpha and a in this order, the text a finds alpha.
        for ( size_t i = 0; i < variables.size(); ++i )
        {
            const char* name = variables[i]->name();
            if ( name && std::strncmp( name, m_cursor, static_cast<size_t>( n ) ) == 0 )
            {
                m_matched_variable = static_cast<int32_t>( i );
                m_cursor += n;
                return TokenVariable;
            }
        }
    }

    switch ( *m_cursor )
    {
    // The cursor stays on the NUL, so asking again gives TokenEnd again.
    case '\0': return TokenEnd;
    case '+': ++m_cursor; return TokenPlus;
    case '-': ++m_cursor; return TokenMinus;
    case '*': ++m_cursor; return TokenMultiply;
    case '/': ++m_cursor; return TokenDivide;
    case '^': ++m_cursor; return TokenPower;
    case '(': ++m_cursor; return TokenLeftParenthesis;
    case ')': ++m_cursor; return TokenRightParenthesis;
    default: break;
    }

    if ( IsDigit( *m_cursor ) )
    {
        const char* p = m_cursor;
        while ( IsDigit( *p ) ) ++p;
        if ( *p == '.' )
        {
            ++p;
            while ( IsDigit( *p ) ) ++p;
        }
        if ( *p == 'e' || *p == 'E' )
        {
            // An exponent counts just when digits follow: 2e3 is 2000, while 2e gives 2 and leaves
            // the e for the next token.
            const char* q = p + 1;
            if ( *q == '+' || *q == '-' ) ++q;
            if ( IsDigit( *q ) )
            {
                while ( IsDigit( *q ) ) ++q;
                p = q;
            }
        }
        m_number_value = ReadNumber( m_cursor, p );
        m_cursor = p;
        return TokenNumber;
    }

    if ( IsLetter( *m_cursor ) )
    {
        // Digits are left out here, so sin2, when no variable matches, reads as sin and then 2.
        int32_t letters = 0;
        while ( IsLetter( m_cursor[letters] ) ) ++letters;
        const int32_t token = functionToken( m_cursor, letters );
        m_cursor += letters;
        if ( token == TokenUnknown ) m_error_code = SyntaxError;
        return token;
    }

    // Unknown character: it stays, so it is still there at the end.
    m_error_code = SyntaxError;
    return TokenUnknown;
}

// Sets result even when it returns an error. It neither rewinds the cursor nor clears the error
// code, so a parser object serves for one parse.
int32_t FunctionParser::parse( Function& result, const std::vector<Function>& variables )
{
    this->parseExpression( result, variables );
    // Leftover text, as in 2 3, outweighs a code recorded earlier.
    if ( this->nextToken( variables ) != TokenEnd ) return SyntaxError;
    return m_error_code;
}

void FunctionParser::parseExpression( Function& result, const std::vector<Function>& variables )
{
    int depth = 0;
    if ( m_unreadable && !m_abandoned ) this->abandon();
    if ( m_abandoned )
    {
        result = this->abandoned( depth );
        return;
    }
    result = this->parseSum( variables, depth );
}

// Moves to the final NUL and drops a pushed token, so that parse then reads TokenEnd and returns
// the SyntaxError set here.
void FunctionParser::abandon()
{
    m_error_code = SyntaxError;
    m_abandoned = true;
    m_pushed_token = -1;
    m_cursor += std::strlen( m_cursor );
}

// The result each level returns while unwinding; callers test m_abandoned before they use it.
Function FunctionParser::abandoned( int& depth )
{
    depth = 1;
    return Function( 0.0 );
}

bool FunctionParser::enterNesting( int& level, int bound )
{
    // Checked on the way down, before the recursion can grow past the bound.
    if ( ++level > bound )
    {
        // On failure the caller returns without stepping the level back, so it is undone here.
        --level;
        this->abandon();
        return false;
    }
    return true;
}

// Called before the new node is made, with the depth the tree would then have.
bool FunctionParser::admitDepth( int depth )
{
    if ( depth > MaxDepth )
    {
        this->abandon();
        return false;
    }
    return true;
}

// Loops instead of recursing, so operators group from the left: 1-2-3 is (1 + -1 * 2) + -1 * 3 =
// -4. The depth goes 1, 3, 4, since a minus makes its right operand one deeper.
Function FunctionParser::parseSum( const std::vector<Function>& variables, int& depth )
{
    int da = 0;
    Function a = this->parseTerm( variables, da );
    if ( m_abandoned ) return this->abandoned( depth );
    for ( ;; )
    {
        const int32_t token = this->nextToken( variables );
        if ( token != TokenPlus && token != TokenMinus )
        {
            m_pushed_token = token;
            break;
        }
        int db = 0;
        Function b = this->parseTerm( variables, db );
        if ( m_abandoned ) return this->abandoned( depth );
        if ( token == TokenMinus )
        {
            // a - b is a + (-1) * b.
            if ( !this->admitDepth( ++db ) ) return this->abandoned( depth );
            b = Function( -1.0 ) * b;
        }
        const int d = 1 + std::max( da, db );
        if ( !this->admitDepth( d ) ) return this->abandoned( depth );
        a = a + b;
        da = d;
    }
    depth = da;
    return a;
}

// Same scheme, binding tighter than sums: 8/4/2 is (8 / 4) / 2 = 1.
Function FunctionParser::parseTerm( const std::vector<Function>& variables, int& depth )
{
    int da = 0;
    Function a = this->parsePower( variables, da );
    if ( m_abandoned ) return this->abandoned( depth );
    for ( ;; )
    {
        const int32_t token = this->nextToken( variables );
        if ( token != TokenMultiply && token != TokenDivide )
        {
            m_pushed_token = token;
            break;
        }
        int db = 0;
        Function b = this->parsePower( variables, db );
        if ( m_abandoned ) return this->abandoned( depth );
        const int d = 1 + std::max( da, db );
        if ( !this->admitDepth( d ) ) return this->abandoned( depth );
        a = token == TokenMultiply ? a * b : a / b;
        da = d;
    }
    depth = da;
    return a;
}

// Powers group from the left as well: 2^3^2 is (2^3)^2 = 64. An operand includes its sign, so 2^-1
// works and -2^2 is (-2)^2 = 4.
Function FunctionParser::parsePower( const std::vector<Function>& variables, int& depth )
{
    int da = 0;
    Function a = this->parseFactor( variables, da );
    if ( m_abandoned ) return this->abandoned( depth );
    for ( ;; )
    {
        const int32_t token = this->nextToken( variables );
        if ( token != TokenPower )
        {
            m_pushed_token = token;
            break;
        }
        int db = 0;
        Function b = this->parseFactor( variables, db );
        if ( m_abandoned ) return this->abandoned( depth );
        const int d = 1 + std::max( da, db );
        if ( !this->admitDepth( d ) ) return this->abandoned( depth );
        a = pow( a, b );
        da = d;
    }
    depth = da;
    return a;
}

// A minus or function name applies to the next factor alone, with or without parentheses: sin x^2
// is (sin x)^2.
Function FunctionParser::parseFactor( const std::vector<Function>& variables, int& depth )
{
    const int32_t token = this->nextToken( variables );
    switch ( token )
    {
    case TokenNumber:
        depth = 1;
        return Function( m_number_value );
    case TokenVariable:
        // Shared, not copied: the tree sees later values of the variable.
        depth = 1;
        return variables[static_cast<size_t>( m_matched_variable )];
    case TokenMinus:
    {
        // Each unary level adds a node above a leaf: at most MaxDepth - 1 of them.
        if ( !this->enterNesting( m_unary_nesting, MaxDepth - 1 ) ) return this->abandoned( depth );
        Function minus( -1.0 );
        int d = 0;
        Function f = this->parseFactor( variables, d );
        // Stepped back before the abandoned test, so the counter balances on both paths.
        --m_unary_nesting;
        if ( m_abandoned || !this->admitDepth( d + 1 ) ) return this->abandoned( depth );
        depth = d + 1;
        return minus * f;
    }
    case TokenLeftParenthesis:
    {
        // Parentheses add no node, so the depth can't bound them: ((x)) has depth 1 yet recurses
        // twice. Hence a counter of their own.
        if ( !this->enterNesting( m_group_nesting, MaxDepth ) ) return this->abandoned( depth );
        int d = 0;
        Function group = this->parseSum( variables, d );
        --m_group_nesting;
        if ( m_abandoned ) return this->abandoned( depth );
        if ( this->nextToken( variables ) == TokenRightParenthesis )
        {
            depth = d;
            return group;
        }
        // The token found in place of the parenthesis is used up, and the whole group becomes 0.
        m_error_code = NoRightParenthesis;
        depth = 1;
        return Function( 0.0 );
    }
    case TokenSin:
    case TokenCos:
    case TokenTan:
    case TokenSqrt:
    case TokenLog:
    case TokenExp:
    {
        if ( !this->enterNesting( m_unary_nesting, MaxDepth - 1 ) ) return this->abandoned( depth );
        int d = 0;
        Function f = this->parseFactor( variables, d );
        --m_unary_nesting;
        if ( m_abandoned || !this->admitDepth( d + 1 ) ) return this->abandoned( depth );
        depth = d + 1;
        switch ( token )
        {
        case TokenSin: return sin( f );
        case TokenCos: return cos( f );
        case TokenTan: return tan( f );
        case TokenSqrt: return sqrt( f );
        case TokenLog: return log( f );
        // The outer cases leave just TokenExp for this branch.
        default: return exp( f );
        }
    }
    default:
        // Replaces a code set by nextToken. An unknown character is still under the cursor,
        // though, so parse meets it again and returns SyntaxError.
        m_error_code = NoOperand;
        depth = 1;
        return Function( 0.0 );
    }
}

} // end of namespace FuncParser
