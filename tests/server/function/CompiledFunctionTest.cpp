/*
 * Checks that a CompiledFunction yields what walking its expression tree yields. The first test
 * compares bit patterns over parsed texts, derivatives and hand-built trees; the second covers
 * folded constants, values changed after compiling, lifetime, copies and a foreign node kind.
 * Trees are parsed against the functions in a Variables list and share their nodes, so a value set
 * there reaches the tree and the compiled form without compiling again.
 */
#include "server/function/CompiledFunction.h"

#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using FuncParser::CompiledFunction;
using FuncParser::Function;

// Bit pattern; every NaN alike (sign and payload depend on operand order the compiler picks).
uint64_t Bits( double x )
{
    // Comparing bits tells 0.0 from -0.0, which == does not, and lets one NaN match another. The
    // value 1 is also the pattern of the smallest denormal number, so that result could not be
    // told from NaN.
    if ( std::isnan( x ) ) return 1;
    uint64_t b;
    std::memcpy( &b, &x, sizeof( b ) );
    return b;
}

// The named variables that the texts may use. Parsed trees refer to these nodes, so set changes
// what trees already built will evaluate to.
struct Variables
{
    Variables()
    {
        for ( const char* name : { "X", "Y", "Z", "q1", "q2", "C1", "O1", "C2" } )
        {
            Function v;
            v.setName( name );
            m_list.push_back( v );
        }
    }
    void set( double x, double y, double z, double q1, double q2 )
    {
        // The order must follow the names in the constructor. The last three are computed: y = 3,
        // q1 = 7 and z = 5 give C1 = 1.5, O1 = 1.75 and C2 = 4.
        const double values[] = { x, y, z, q1, q2, y * 0.5, q1 * 0.25, z - 1 };
        for ( size_t i = 0; i < m_list.size(); ++i ) m_list[i].setValue( values[i] );
    }
    std::vector<Function> m_list;
};

Function Parsed( const std::string& text, const std::vector<Function>& variables )
{
    FuncParser::FunctionParser parser( text, static_cast<int32_t>( text.size() + 1 ) );
    Function f;
    // Whether parsing succeeded is not checked, so the empty text in the list below is compared
    // through whatever tree the parser leaves.
    parser.parse( f, variables );
    return f;
}

// A node kind outside the family: evaluated through its own evaluate.
class Twelve : public FuncParser::FunctionCore_opConst
{
public:
    double evaluate() const override { return 12.0; }
};

} // end of namespace

TEST( CompiledFunction, BitIdenticalToTheTree )
{
    // Many of these would expose a rewrite that holds only for ordinary numbers. At X = 0,
    // 1e308*X*10 is 0 from left to right, but multiplying the constants first gives infinity and
    // then NaN.
    const char* texts[] = {
        "X", "3", "", "X+Y", "X-Y-Z", "X*Y/Z", "X/X", "X+X", "X*X", "X^Y", "2^3^2", "-X^2", "--X",
        "sin X + cos Y * tan Z", "sqrt(q1*q1 + q2*q2 + X*X)", "log(X) - exp(-Y)", "(q1 + q2) / 2 * 0.5 + 0.25",
        "1/X", "0/X", "(X+1)/(X+1)", "q1^0.5 + q2^-1.5", "exp(sin(X)*log(Y+2))^2 / (Z - 3)",
        "2*3 + X*(4-1)", "sqrt(2)*X", "1e308*X*10", "(X-X)*Y", "X*Y + Z", "Z + X*Y", "(X+1)*(Y+1) + (Z+2)*(q1+3)",
        "X^(Y+1)", "(Y+1)^X", "(X+Y)^(Z+q1)", "X*X + Y*Y", "2^X^Y", "(X/Y)/(Z/q1)", "sin(X) + sin(X)",
        "C1*O1 + C2*(1-O1)", "q1*q2*q1*q2 + X",
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The columns are X, Y, Z, q1 and q2. The rows bring in zeros of both signs, infinities, NaN
    // and very large and small magnitudes.
    const double values[][5] = {
        { 0, 0, 0, 0, 0 },       { 1.5, -2.25, 3, 0.1, 7 },  { -1, 1e-300, 1e300, -0.0, 2 },
        { inf, -inf, nan, 3, -3 }, { 0.7, 1.3, -5.5, 1e-9, 123456.789 }, { -0.0, 3, 3, -2, 0.5 },
    };
    Variables v;
    std::vector<std::pair<std::string, Function>> trees;
    for ( const char* text : texts ) trees.emplace_back( text, Parsed( text, v.m_list ) );
    // Derivative trees share subtrees and hold differences; hand-built ones share whole operands.
    for ( const char* text : { "X*Y/Z", "sin(X*Y)^2 / (X+1)", "sqrt(X*X + Y) * log(Z+X)", "tan(X)/cos(X)", "X^Y" } )
    {
        const Function f = Parsed( text, v.m_list );
        trees.emplace_back( std::string( "d/dX " ) + text, Function( f->derivative( v.m_list[0].core() ) ) );
    }
    // s is a single node, so in s*s both operands are the same object, unlike in a parsed text
    // that repeats a term.
    const Function s = sin( v.m_list[0] ) + v.m_list[1];
    trees.emplace_back( "s*s + s/s", s * s + s / s );
    trees.emplace_back( "s+s", s + s );
    trees.emplace_back( "(s*s)*(s*s)", ( s * s ) * ( s * s ) );
    for ( const auto& entry : trees )
    {
        SCOPED_TRACE( entry.first );
        const Function& tree = entry.second;
        CompiledFunction compiled( tree );
        // Copied before the first evaluation, then run alternately with the original, so that
        // state shared between them would show.
        CompiledFunction copy = compiled;
        for ( const auto& row : values )
        {
            v.set( row[0], row[1], row[2], row[3], row[4] );
            EXPECT_EQ( Bits( compiled.evaluate() ), Bits( tree->evaluate() ) ) << tree->evaluate();
            EXPECT_EQ( Bits( copy.evaluate() ), Bits( tree->evaluate() ) );
        }
    }
}

TEST( CompiledFunction, ConstantsFoldAndLiveNodesAreRead )
{
    Variables v;
    v.set( 2, 3, 5, 7, 11 );
    CompiledFunction folded( Parsed( "2*3 + sqrt(16) - 1", v.m_list ) );
    // 6 + 4 - 1 is worked out while compiling, which leaves no operation to run.
    EXPECT_EQ( folded.evaluate(), 9 );
    EXPECT_EQ( folded.operationCount(), 0u );

    // A number that someone else holds can be set: it is read like a variable.
    Function c( 2.0 );
    Function tree = v.m_list[0] * c;
    CompiledFunction live( tree );
    EXPECT_EQ( live.evaluate(), 4 );
    c.setValue( 10 );
    v.m_list[0].setValue( 3 );
    EXPECT_EQ( live.evaluate(), 30 );

    // Derivative trees share subtrees; each shared node is computed once and gives the same result.
    Function f = Parsed( "sin(X*Y)^2 / (X+1)", v.m_list );
    Function d( f->derivative( v.m_list[0].core() ) );
    CompiledFunction cd( d );
    EXPECT_EQ( Bits( cd.evaluate() ), Bits( d->evaluate() ) );

    // The compiled form keeps its tree alive.
    CompiledFunction kept;
    EXPECT_EQ( kept.evaluate(), 0 );
    {
        // w ends with this block, so afterwards X, with its value 4, lives on only through the
        // compiled function: 4 * 4 + 1 = 17.
        Variables w;
        w.set( 4, 0, 0, 0, 0 );
        kept.compile( Parsed( "X*X+1", w.m_list ) );
    }
    EXPECT_EQ( kept.evaluate(), 17 );
    // The argument is the object's own tree, so compile must not let go of it before it is done
    // reading.
    kept.compile( kept.tree() );
    EXPECT_EQ( kept.evaluate(), 17 );

    // Copies have their own registers and outlive their source.
    auto* source = new CompiledFunction( Parsed( "X*Y + sin(Z)", v.m_list ) );
    CompiledFunction copied( *source );
    CompiledFunction assigned;
    assigned = *source;
    const double expected = source->evaluate();
    // Deleted before the copies are evaluated, so that a pointer into the source's registers would
    // be left dangling.
    delete source;
    EXPECT_EQ( Bits( copied.evaluate() ), Bits( expected ) );
    EXPECT_EQ( Bits( assigned.evaluate() ), Bits( expected ) );
    assigned = assigned;
    EXPECT_EQ( Bits( assigned.evaluate() ), Bits( expected ) );

    Function other( new Twelve() );
    // The sum can be 13 only if the compiled form calls the evaluate of Twelve.
    CompiledFunction opaque( other + Function( 1.0 ) );
    EXPECT_EQ( opaque.evaluate(), 13 );
}
