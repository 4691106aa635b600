/*
 * Checks how texts become expression trees, which error codes come back, and where the limits on
 * length and nesting lie. A FunctionParser is built from a text and its size; parse() then binds
 * identifiers to the caller's variables, puts a tree into a Function handle and returns a code, 0
 * for success. The tests evaluate that tree after failed parses too, since the handle still holds
 * something that can be evaluated. BoundCases() feeds two tests, one on the main thread and one on
 * a thread with a small stack.
 */
#include "server/function/FunctionParser.h"

#include "server/function/CompiledFunction.h"

#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opMul.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{

using FuncParser::Function;
using FuncParser::FunctionParser;

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Variables X, Y, Z, q1, q10, q2 (or the given names) with distinct values, so a binding shows in the result.
struct Variables
{
    explicit Variables( std::vector<std::string> names = { "X", "Y", "Z", "q1", "q10", "q2" } ): m_names( names )
    {
        // Eight values limit the list to eight names, since the loop indexes this array by name
        // position without a check.
        const double values[] = { 2, 3, 5, 7, 11, 13, 17, 19 };
        for ( size_t i = 0; i < m_names.size(); ++i )
        {
            Function v;
            v.setName( m_names[i].c_str() );
            v.setValue( values[i] );
            m_list.push_back( v );
        }
    }

    std::vector<std::string> m_names;
    std::vector<Function> m_list;
};

// NaN compares unequal to itself, so two NaNs are matched explicitly; other values, infinities
// included, must be exactly equal, with no tolerance.
bool Same( double a, double b ) { return ( std::isnan( a ) && std::isnan( b ) ) || a == b; }

std::string Text( const Function& f )
{
    char* t = f.toString();
    std::string s( t );
    std::free( t );
    return s;
}

int32_t Parse( const std::string& text, const std::vector<Function>& variables, Function& result )
{
    // The size counts the terminating NUL: "X+Y" is passed as 4, and a size of n lets at most n -
    // 1 characters in.
    FunctionParser parser( text, static_cast<int32_t>( text.size() + 1 ) );
    return parser.parse( result, variables );
}

} // end of namespace

// X=2, Y=3, Z=5, q1=7, q10=11, q2=13 unless a case names its own list.
TEST( FunctionParser, GrammarCodesAndValues )
{
    struct Case
    {
        const char* text;
        // 0 is success, 1 a missing operand, 3 a missing right parenthesis and 4 a syntax error;
        // the number also indexes FunctionParser::ErrorMessage.
        int32_t code;
        // Checked for failed parses too: "X+" puts 0 in place of the missing operand and gives 2,
        // while "(1+2 3)" gives 0.
        double value;
        const char* tree; // toString of the delivered tree; null: not checked
    };
    // Powers group to the left like the other operators: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512. A
    // minus sign becomes a factor of -1 that binds tighter than ^, so -2^2 is (-1 * 2)^2 = 4. A
    // function takes just the next operand, so sin X^2 squares the sine. Subtraction is stored as
    // a sum: X-2*Y is 2 + -1 * 2 * 3 = -4.
    const Case cases[] = {
        { "", 1, 0, "0" },
        { " \t\n\v\f\r", 1, 0, "0" },
        { "X+", 1, 2, "(X + 0)" },
        { ")", 1, 0, "0" },
        { "X)", 4, 2, "X" },
        { "(X+1", 3, 0, "0" },
        { "(1+2 3)", 4, 0, "0" },
        { ".5", 4, 0, "0" },
        { "1e-3", 0, 0.001, "0.001" },
        { "1e", 4, 1, "1" },
        { "1e+", 4, 1, "1" },
        { "0x1", 4, 0, "0" },
        { "q", 0, 7, "q1" },
        { "q1", 0, 7, "q1" },
        { "q10", 0, 11, "q10" },
        { "q2", 0, 13, "q2" },
        { "x", 1, 0, "0" },
        { "q3", 4, 0, "0" },
        { "_C1_var_c", 4, 0, "0" },
        { "s X", 0, std::sin( 2.0 ), "sin(X)" },
        { "sq X", 0, std::sqrt( 2.0 ), "sqrt(X)" },
        { "e1", 0, std::exp( 1.0 ), "exp(1)" },
        { "l X", 0, std::log( 2.0 ), "log(X)" },
        { "c X", 0, std::cos( 2.0 ), "cos(X)" },
        { "t X", 0, std::tan( 2.0 ), "tan(X)" },
        { "sinx", 1, 0, "0" },
        { "sinh", 1, 0, "0" },
        { "Sin X", 4, 0, "0" },
        { "sin2", 0, std::sin( 2.0 ), "sin(2)" },
        { "pow(2, 3)", 4, 0, "0" },
        { "2^3^2", 0, 64, "pow(pow(2, 3), 2)" },
        { "-2^2", 0, 4, "pow(-1 * 2, 2)" },
        { "-X^2", 0, 4, "pow(-1 * X, 2)" },
        { "2^-1", 0, 0.5, "pow(2, -1 * 1)" },
        { "sin X^2", 0, std::pow( std::sin( 2.0 ), 2.0 ), "pow(sin(X), 2)" },
        { "sin(X)^2", 0, std::pow( std::sin( 2.0 ), 2.0 ), "pow(sin(X), 2)" },
        { "X/Y/Z", 0, 2.0 / 3.0 / 5.0, "X / (Y) / (Z)" },
        { "X-Y-Z", 0, -6, "((X + -1 * Y) + -1 * Z)" },
        { "X-2*Y", 0, -4, "(X + -1 * 2 * Y)" },
        { "X/(Y+1)", 0, 0.5, "X / ((Y + 1))" },
        { "2*-3", 0, -6, "2 * -1 * 3" },
        { "--X", 0, 2, "-1 * -1 * X" },
        { "X+Y*Z", 0, 17, "(X + Y * Z)" },
        { "(X+Y)*Z", 0, 25, "(X + Y) * Z" },
        { "2x", 4, 2, "2" },
        { "X Y", 4, 2, "X" },
        { "X(Y)", 4, 2, "X" },
        { "foo", 1, 0, "0" },
        { "foo + 1", 1, 1, "(0 + 1)" },
        { "X foo", 4, 2, "X" },
        { "X/X", 0, 1, "X / (X)" },
        { "1.5e+2", 0, 150, "150" },
        { "1.", 0, 1, "1" },
        { "1.e2", 0, 100, "100" },
        { "3E2", 0, 300, "300" },
        { "2.5e6", 0, 2.5e6, "2.5e+06" },
        { "\tX\n+\rY ", 0, 5, "(X + Y)" },
        { "X\xC3\xA9", 4, 2, "X" },
        { "X,Y", 4, 2, "X" },
        { "1/0", 0, Inf, nullptr },
        { "0/0", 0, NaN, nullptr },
        { "log(0)", 0, -Inf, nullptr },
        { "sqrt(-1)", 0, NaN, nullptr },
        { "(-8)^(1/3)", 0, NaN, nullptr },
        { "0^-1", 0, Inf, nullptr },
        { "1e999", 0, Inf, "inf" },
        { "1e-999", 0, 0, "0" },
    };
    Variables v;
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Function f;
        EXPECT_EQ( Parse( c.text, v.m_list, f ), c.code );
        EXPECT_TRUE( Same( f->evaluate(), c.value ) ) << f->evaluate();
        if ( c.tree )
        {
            EXPECT_EQ( Text( f ), c.tree );
        }
    }
}

// Binding compares the whole identifier with the start of each variable name and takes the first
// match in list order, before function names are tried. With sine in the list, the sin of "sin X"
// is that variable with value 2, and the X after it is an operand without an operator, hence code
// 4.
TEST( FunctionParser, NamesMatchByPrefixInListOrder )
{
    struct Case
    {
        std::vector<std::string> names;
        const char* text;
        int32_t code;
        double value; // the i-th name holds 2, 3, 5, 7, ...
    };
    const Case cases[] = {
        { { "q10", "q1" }, "q1", 0, 2 },     // the first name beginning with q1 wins
        { { "q1", "q10" }, "q1", 0, 2 },
        { { "q1", "q10" }, "q10", 0, 3 },
        { { "q1", "q1x" }, "q1x", 0, 3 },
        { { "sine", "X" }, "sin X", 4, 2 },  // a variable hides the function name
        { { "sine", "X" }, "sin", 0, 2 },
        { { "expo" }, "e1", 0, std::exp( 1.0 ) }, // no name begins with e1: exp applied to 1
        { { "e1x" }, "e1", 0, 2 },
        { { "X" }, "X1", 4, 0 },             // the identifier is the whole run: X1 binds nothing
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Variables v( c.names );
        Function f;
        EXPECT_EQ( Parse( c.text, v.m_list, f ), c.code );
        EXPECT_TRUE( Same( f->evaluate(), c.value ) ) << f->evaluate();
    }
}

TEST( FunctionParser, TokensAndPushback )
{
    Variables v;
    FunctionParser lexer( "1.5+-*/^() X q10 sq cosh _", 27 );
    // The text holds thirteen tokens but fourteen are asked for: 1 is a number, 2 to 8 the
    // operators and parentheses in text order, 17 a variable, 14 sqrt and 9 an error. The extra 9
    // shows that the lexer keeps reporting the error instead of reaching 0, the end token.
    const int32_t expected[] = { 1, 2, 3, 4, 5, 6, 7, 8, 17, 17, 14, 9, 9, 9 };
    for ( int32_t token : expected ) EXPECT_EQ( lexer.nextToken( v.m_list ), token );
    EXPECT_EQ( lexer.errorCode(), 4 );

    // The expression rule leaves the token that ended it pending; the end repeats.
    FunctionParser parser( "X)", 3 );
    Function f;
    parser.parseExpression( f, v.m_list );
    // The leftover parenthesis is no error at this level; parse() is what turns the same text into
    // code 4.
    EXPECT_EQ( parser.errorCode(), 0 );
    EXPECT_EQ( parser.nextToken( v.m_list ), 8 );
    EXPECT_EQ( parser.nextToken( v.m_list ), 0 );
    EXPECT_EQ( parser.nextToken( v.m_list ), 0 );
}

TEST( FunctionParser, HelpersAndTables )
{
    EXPECT_EQ( FuncParser::identifierLength( nullptr ), 0 );
    EXPECT_EQ( FuncParser::identifierLength( "" ), 0 );
    EXPECT_EQ( FuncParser::identifierLength( "1a" ), 0 );
    EXPECT_EQ( FuncParser::identifierLength( "_a" ), 0 );
    // An identifier starts with a letter and runs on through letters and digits, so this one stops
    // at + after 4. An underscore ends it too.
    EXPECT_EQ( FuncParser::identifierLength( "a1b2+c" ), 4 );
    EXPECT_EQ( FuncParser::identifierLength( "Q_1" ), 1 );

    struct Case
    {
        const char* letters;
        int32_t token;
    };
    // Letters match a function name they begin, and the order of the names decides: s is found as
    // sin (11) although sqrt (14) starts with it too. Longer words such as sinh and a different
    // letter case such as Sin match nothing and give 9.
    const Case cases[] = { { "s", 11 }, { "sin", 11 }, { "c", 12 }, { "t", 13 }, { "sq", 14 }, { "sqrt", 14 },
                           { "l", 15 }, { "e", 16 },   { "exp", 16 }, { "sinh", 9 }, { "Sin", 9 }, { "x", 9 } };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( FunctionParser::functionToken( c.letters, static_cast<int32_t>( std::string( c.letters ).size() ) ),
                   c.token )
            << c.letters;
    }

    EXPECT_STREQ( FunctionParser::ErrorMessage[0], "" );
    EXPECT_STREQ( FunctionParser::ErrorMessage[1], "[ERROR]FunctionParser::No Operand" );
    EXPECT_STREQ( FunctionParser::ErrorMessage[3], "[ERROR]FunctionParser::No right quate" );
    EXPECT_STREQ( FunctionParser::ErrorMessage[4], "[ERROR]FunctionParser::Syntax error" );
}

TEST( FunctionParser, TreeSharesTheVariableNodes )
{
    Variables v;
    Function result;
    // A second handle keeps the initial node alive, so its count can still be read after the parse
    // has replaced it in result.
    Function previous = result;
    ASSERT_EQ( previous->referenceCount(), 2 );
    ASSERT_EQ( Parse( "X*Y + X/X + X*X", v.m_list, result ), 0 );
    EXPECT_EQ( previous->referenceCount(), 1 ); // the old node was released
    EXPECT_EQ( result->evaluate(), 2 * 3 + 1 + 4 );
    // The tree holds the list's own node, not a copy of its value, so the change shows without
    // parsing again: 30 + 1 + 100 = 131.
    v.m_list[0].setValue( 10 );
    EXPECT_EQ( result->evaluate(), 10 * 3 + 1 + 100 );

    // Only a variable is ever the same node on both sides.
    Function q, n;
    ASSERT_EQ( Parse( "X/X", v.m_list, q ), 0 );
    ASSERT_EQ( Parse( "2*2", v.m_list, n ), 0 );
    auto* div = dynamic_cast<FuncParser::FunctionCore_opDiv*>( q.core() );
    auto* mul = dynamic_cast<FuncParser::FunctionCore_opMul*>( n.core() );
    ASSERT_TRUE( div && mul );
    // Evaluation depends on this identity: X/X over one node gives 1 even when X is 0.
    EXPECT_EQ( div->left(), v.m_list[0].core() );
    EXPECT_EQ( div->left(), div->right() );
    EXPECT_NE( mul->left(), mul->right() );

    // The tree outlives the caller's list.
    v.m_list.clear();
    EXPECT_EQ( result->evaluate(), 10 * 3 + 1 + 100 );
}

TEST( FunctionParser, SizeBoundsTheCopy )
{
    Variables v;
    struct Case
    {
        std::string text;
        int32_t size;
        int32_t code;
        double value;
    };
    // The usable length is the smaller of size - 1 and the string's own length, and a size of 1 or
    // less leaves nothing. Size 3 keeps "X+", which lacks an operand (code 1) and evaluates to 2 +
    // 0.
    const Case cases[] = {
        { "X+Y", 4, 0, 5 },
        { "X+Y", 1000, 0, 5 },           // never read past the string
        { "X+Y", 2, 0, 2 },              // only "X" is copied
        { "X+Y", 3, 1, 2 },              // "X+"
        { "X+Y", 1, 1, 0 },              // nothing copied: an empty text
        { "X+Y", 0, 1, 0 },
        { "X+Y", -5, 1, 0 },
        { std::string( "X\0+Y", 4 ), 5, 0, 2 }, // the expression ends at its first NUL
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.size );
        FunctionParser parser( c.text, c.size );
        Function f;
        EXPECT_EQ( parser.parse( f, v.m_list ), c.code );
        EXPECT_EQ( f->evaluate(), c.value );
    }
}

namespace
{

std::string Repeat( const std::string& piece, size_t n )
{
    std::string s;
    for ( size_t i = 0; i < n; ++i ) s += piece;
    return s;
}

struct Bounded
{
    // Used for the trace instead of the text, which can be tens of thousands of characters long.
    std::string name;
    std::string text;
    int32_t code;
    double value;
};

// Chains count against the same limit as nesting, because 1+1+1 grows a left-leaning tree that
// gets deeper with each operator. Past the limit the result falls back to 0 with code 4, without
// the partial tree that a plain "X+" leaves.
std::vector<Bounded> BoundCases()
{
    // The expected values fix this at 256: a 1 followed by limit - 1 additions must give 256.
    // Parentheses may nest 256 deep, while minus signs and function calls stop at 255. An odd 255
    // signs turn 2 into -2, and 255 square roots bring 16 down to exactly 1 in double precision.
    const size_t limit = FunctionParser::MaxDepth;
    return {
        { "longest text", "1" + std::string( 65535, ' ' ), 0, 1 },
        { "text too long", "1" + std::string( 65536, ' ' ), 4, 0 },
        { "chain at the bound", "1" + Repeat( "+1", limit - 1 ), 0, 256 },
        { "chain past the bound", "1" + Repeat( "+1", limit ), 4, 0 },
        { "product chain past the bound", "X" + Repeat( "*X", limit ), 4, 0 },
        { "power chain past the bound", "1" + Repeat( "^1", limit ), 4, 0 },
        { "parentheses at the bound", Repeat( "(", limit ) + "X" + Repeat( ")", limit ), 0, 2 },
        { "parentheses past the bound", Repeat( "(", limit + 1 ) + "X" + Repeat( ")", limit + 1 ), 4, 0 },
        { "minus signs at the bound", Repeat( "-", limit - 1 ) + "X", 0, -2 },
        { "minus signs past the bound", Repeat( "-", limit ) + "X", 4, 0 },
        { "functions past the bound", Repeat( "exp ", limit ) + "X", 4, 0 },
        { "function calls at the bound", Repeat( "sqrt(", limit - 1 ) + "16" + Repeat( ")", limit - 1 ), 0, 1 },
        { "function calls past the bound", Repeat( "sqrt(", limit ) + "16" + Repeat( ")", limit ), 4, 0 },
        { "deep and unclosed", Repeat( "(", 60000 ), 4, 0 },
        { "deep minus signs", Repeat( "-", 65536 ), 4, 0 },
        { "long chain", "1" + Repeat( "-1", 30000 ), 4, 0 },
        { "bound inside a sum", "X+" + Repeat( "(", 300 ) + "X", 4, 0 },
    };
}

} // end of namespace

TEST( FunctionParser, LongAndDeepTextsAreSyntaxErrors )
{
    Variables v;
    for ( const Bounded& c : BoundCases() )
    {
        SCOPED_TRACE( c.name );
        Function f;
        EXPECT_EQ( Parse( c.text, v.m_list, f ), c.code );
        EXPECT_EQ( f->evaluate(), c.value );

        // Through the expression rule: code 4 and nothing left to read.
        if ( c.code != 4 ) continue;
        FunctionParser parser( c.text, static_cast<int32_t>( c.text.size() + 1 ) );
        Function g;
        parser.parseExpression( g, v.m_list );
        EXPECT_EQ( parser.errorCode(), 4 );
        EXPECT_EQ( parser.nextToken( v.m_list ), 0 );
        EXPECT_EQ( g->evaluate(), 0 );
    }
}

namespace
{

// Thread entry for pthread_create(). Each mismatch adds one to the int behind arg, which the
// starting test reads after the join; a stack overflow would end the process instead of being
// counted.
void* ParseOnSmallStack( void* arg )
{
    int* failures = static_cast<int*>( arg );
    Variables v;
    for ( const Bounded& c : BoundCases() )
    {
        Function f;
        if ( Parse( c.text, v.m_list, f ) != c.code ) ++*failures;
        if ( f->evaluate() != c.value ) ++*failures;
        char* text = f.toString();
        std::free( text );
        f->dependsOn( "X" );
    }
    // The deepest trees the parser builds: evaluated, compiled (workers compile on first use), printed
    // and destroyed on this stack.
    const std::string deepest[] = {
        Repeat( "sin(", 255 ) + "X" + Repeat( ")", 255 ),
        "X" + Repeat( "*X", 255 ),
        Repeat( "-", 255 ) + "X",
        "1" + Repeat( "+1", 255 ),
    };
    // With 255 operators each, these texts sit right at the limit. The compiled form must give
    // exactly the same double as the tree.
    for ( const std::string& text : deepest )
    {
        Function f;
        if ( Parse( text, v.m_list, f ) != 0 ) ++*failures;
        const double value = f->evaluate();
        const FuncParser::CompiledFunction compiled( f );
        if ( compiled.evaluate() != value ) ++*failures;
        char* t = f.toString();
        std::free( t );
    }
    return nullptr;
}

} // end of namespace

TEST( FunctionParser, DeepTreesFitAWorkerStack )
{
    pthread_attr_t attr;
    ASSERT_EQ( pthread_attr_init( &attr ), 0 );
    // A small worker stack; address-sanitized frames are several times larger, so that build gets more.
#if defined( __SANITIZE_ADDRESS__ )
    const size_t stack = 4u << 20;
#else
    const size_t stack = 1u << 20;
#endif
    ASSERT_EQ( pthread_attr_setstacksize( &attr, stack ), 0 );
    int failures = 0;
    pthread_t thread;
    // failures lives on this function's stack, so the thread must be joined before the function
    // returns; the join also makes its writes visible here.
    ASSERT_EQ( pthread_create( &thread, &attr, ParseOnSmallStack, &failures ), 0 );
    pthread_join( thread, nullptr );
    pthread_attr_destroy( &attr );
    EXPECT_EQ( failures, 0 );
}
