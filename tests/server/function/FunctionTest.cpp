/*
 * Checks the Function handle and the reference-counted nodes behind it: evaluation, printing, name
 * lookup, cloning, ids, builders and derivatives. Trees come from the parser or from the builder
 * functions and contain the variable's own node, so a value set through one handle reaches the
 * trees that use it. Several tests rely on this by parsing once, changing the variable and
 * evaluating again. Raw nodes from clone() and derivative() are put into a Function, whose
 * reference counting then manages them.
 */
#include "server/function/Function.h"

#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opSub.h"
#include "server/function/FunctionParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using FuncParser::Function;
using FuncParser::FunctionCore;

const double Inf = std::numeric_limits<double>::infinity();

// A variable node that counts its evaluations.
class CountingVariable : public FuncParser::FunctionCore_opConst
{
public:
    double evaluate() const override
    {
        ++m_calls;
        return m_value;
    }
    mutable int m_calls = 0;
};

std::string Text( const Function& f )
{
    // The buffer belongs to the caller and is released with free(), so the text is copied out
    // first.
    char* t = f.toString();
    std::string s( t );
    std::free( t );
    return s;
}

Function Variable( const char* name, double value )
{
    Function v;
    v.setName( name );
    v.setValue( value );
    return v;
}

Function Parsed( const std::string& text, const std::vector<Function>& variables )
{
    FuncParser::FunctionParser parser( text, static_cast<int32_t>( text.size() + 1 ) );
    Function f;
    // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and do not
    // compile in a function that returns one. After a failure f is still handed back.
    EXPECT_EQ( parser.parse( f, variables ), 0 ) << text;
    return f;
}

} // end of namespace

TEST( Function, SameNodeOperandsEvaluateOnce )
{
    // The raw pointer stays in use for reading the counter, which is valid as long as some handle
    // still holds the node.
    auto* node = new CountingVariable();
    node->setName( "X" );
    Function x( node );
    const std::vector<Function> list = { x };
    struct Case
    {
        const char* text;
        double at3;
        int calls;
        double at0;
    };
    // Each operator node looks at its two direct operands. In X+X*X the sum joins X and a product,
    // which are different nodes, so X is read once for each: 3 + 9 = 12 with 2 calls. At 0, X^X is
    // 1 because pow(0, 0) is 1.
    const Case cases[] = {
        { "X+X", 6, 1, 0 },
        { "X*X", 9, 1, 0 },
        { "X/X", 1, 0, 1 },  // also 1 when X is 0
        { "X^X", 27, 2, 1 }, // no same-node rule for powers
        { "X+X*X", 12, 2, 0 },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Function f = Parsed( c.text, list );
        x.setValue( 3 );
        node->m_calls = 0;
        EXPECT_EQ( f->evaluate(), c.at3 );
        EXPECT_EQ( node->m_calls, c.calls );
        x.setValue( 0 );
        EXPECT_EQ( f->evaluate(), c.at0 );
    }

    // A difference over one node is 0 without evaluating it, infinities included (made by hand:
    // the parser writes X-X as a sum).
    Function d( new FuncParser::FunctionCore_opSub( x.core(), x.core() ) );
    // Computed operand by operand, infinity minus infinity would be NaN.
    x.setValue( Inf );
    node->m_calls = 0;
    EXPECT_EQ( d->evaluate(), 0 );
    EXPECT_EQ( node->m_calls, 0 );
}

TEST( Function, IeeeResults )
{
    Function x = Variable( "X", 0 );
    const std::vector<Function> list = { x };
    Function inverse = Parsed( "1/X", list );
    Function zero = Parsed( "0/X", list );
    // Parsed as X + -1 * X, whose two sides are different nodes, so no same-node rule applies and
    // an infinite X gives inf + -inf = NaN below.
    Function difference = Parsed( "X-X", list );
    Function logarithm = Parsed( "log X", list );
    EXPECT_EQ( inverse->evaluate(), Inf );
    EXPECT_TRUE( std::isnan( zero->evaluate() ) );
    EXPECT_EQ( logarithm->evaluate(), -Inf );
    x.setValue( 4 );
    EXPECT_EQ( difference->evaluate(), 0 );
    x.setValue( Inf );
    EXPECT_TRUE( std::isnan( difference->evaluate() ) );
    x.setValue( -1 );
    EXPECT_TRUE( std::isnan( Parsed( "sqrt X", list )->evaluate() ) );
    EXPECT_TRUE( std::isnan( logarithm->evaluate() ) );
    EXPECT_EQ( Parsed( "exp(1000)", list )->evaluate(), Inf );
}

TEST( Function, HandlesShareNodes )
{
    Function x = Variable( "X", 1 );
    Function copy = x;
    EXPECT_EQ( copy.core(), x.core() );
    EXPECT_EQ( x->referenceCount(), 2 );
    // The braces make a temporary vector whose handles are gone after this line; the tree keeps
    // its own references to X.
    Function tree = Parsed( "X*2+X", { x } );
    EXPECT_EQ( copy.setValue( 5 ), 5 );
    EXPECT_EQ( x->value(), 5 );
    EXPECT_EQ( tree->evaluate(), 15 );

    // Self-assignment and assignment of the same node keep the count.
    const int32_t count = x->referenceCount();
    Function& alias = x;
    // An assignment that released its old node before taking the new one could free the very node
    // it is about to keep.
    x = alias;
    EXPECT_EQ( x->referenceCount(), count );
    x = copy;
    EXPECT_EQ( x->referenceCount(), count );

    // The user's variable handles may go; the tree keeps its variable nodes.
    x = Function();
    copy = Function();
    EXPECT_EQ( tree->evaluate(), 15 );
    EXPECT_EQ( Text( tree ), "(X * 2 + X)" );
}

TEST( Function, TextForm )
{
    const std::vector<Function> list = { Variable( "X", 0 ), Variable( "Y", 0 ) };
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Sums bring their own parentheses and products do not, while a division wraps its divisor, so
    // a sum as divisor gets two pairs. Numbers print with six significant digits: 1234567 becomes
    // 1.23457e+06, and the text cannot restore the exact value.
    const Case cases[] = {
        { "X-2*Y", "(X + -1 * 2 * Y)" },
        { "X/(Y+1)", "X / ((Y + 1))" },
        { "-X", "-1 * X" },
        { "2^X", "pow(2, X)" },
        { "sin X", "sin(X)" },
        { "cos tan sqrt log exp X", "cos(tan(sqrt(log(exp(X)))))" },
        { "0.1", "0.1" },
        { "2.5e6", "2.5e+06" },
        { "0.001", "0.001" },
        { "1e20", "1e+20" },
        { "1234567", "1.23457e+06" },
        { "X", "X" },
    };
    for ( const Case& c : cases ) EXPECT_EQ( Text( Parsed( c.text, list ) ), c.expected ) << c.text;
    // Built directly, because the parser would turn the minus sign into a factor of -1.
    EXPECT_EQ( Text( Function( -0.5 ) ), "-0.5" );

    // The text builder.
    FunctionCore::str_stream s;
    EXPECT_EQ( s.length(), 0 );
    // copy() hands out an allocation that the caller frees, even for an empty builder; the result
    // of text() below is not freed.
    char* empty = s.copy();
    EXPECT_STREQ( empty, "" );
    std::free( empty );
    s.append( "ab" );
    s.append( "" );
    s.append( "cde" );
    EXPECT_EQ( s.length(), 5 );
    EXPECT_STREQ( s.text(), "abcde" );
}

TEST( Function, DependsOnExactNames )
{
    const std::vector<Function> list = { Variable( "q10", 0 ), Variable( "X", 0 ) };
    Function f = Parsed( "sin(q1) + 2^X", list ); // q1 binds q10
    EXPECT_TRUE( f->dependsOn( "q10" ) );
    EXPECT_TRUE( f->dependsOn( "X" ) );
    // The parser binds by prefix, but the tree keeps the variable's full name, and that is what
    // dependsOn() compares.
    EXPECT_FALSE( f->dependsOn( "q1" ) );
    EXPECT_FALSE( f->dependsOn( "Y" ) );
    EXPECT_FALSE( f->dependsOn( nullptr ) );
    EXPECT_FALSE( Function( 1.0 )->dependsOn( "X" ) );
    EXPECT_FALSE( Parsed( "1+2", list )->dependsOn( "X" ) );
}

TEST( Function, IdsAndClones )
{
    Function a( 1.0 );
    Function b( 2.0 );
    // Nodes made one after the other get consecutive ids, so these checks hold as long as nothing
    // else creates a node in between.
    EXPECT_EQ( b->id(), a->id() + 1 );
    Function sum = a + b;
    EXPECT_EQ( sum->id(), b->id() + 1 );
    EXPECT_EQ( a->referenceCount(), 2 );

    Function x = Variable( "X", 3 );
    Function tree = pow( x, a + b );
    FunctionCore* copy = tree->clone();
    // A clone starts without an owner; held gives it its first reference. It also keeps the
    // original's id, so an id does not tell a copy from its source.
    EXPECT_EQ( copy->referenceCount(), 0 );
    EXPECT_EQ( copy->id(), tree->id() );
    Function held( copy );
    EXPECT_EQ( held->evaluate(), 27 );
    EXPECT_EQ( x->referenceCount(), 3 ); // x, tree and the clone share the variable

    FunctionCore* named = x->clone();
    Function keep( named );
    EXPECT_EQ( keep->name(), x->name() );
    EXPECT_EQ( keep->value(), 3 );
    EXPECT_EQ( keep->id(), x->id() );

    // Ids are unique when nodes are made on several threads at once.
    std::vector<std::vector<int32_t>> ids( 4 );
    std::vector<std::thread> threads;
    // Each thread appends to its own inner vector, and the outer one was sized beforehand, so the
    // captured references stay valid without a lock.
    for ( auto& list : ids )
    {
        threads.emplace_back( [&list] {
            // The handle is a temporary, so its node is released at once, yet the id must not be
            // handed out again.
            for ( int i = 0; i < 1000; ++i ) list.push_back( Function( i )->id() );
        } );
    }
    for ( auto& t : threads ) t.join();
    std::set<int32_t> all;
    for ( auto& list : ids ) all.insert( list.begin(), list.end() );
    // A set drops duplicates, so 4 threads with 1000 nodes each reach 4000 only if no id repeats.
    EXPECT_EQ( all.size(), 4000u );
}

TEST( Function, Builders )
{
    Function x = Variable( "X", 0.5 );
    Function two( 2.0 );
    struct Case
    {
        Function f;
        double expected;
        const char* text;
    };
    const Case cases[] = {
        { x + two, 2.5, "(X + 2)" },
        { x * two, 1.0, "X * 2" },
        { x / two, 0.25, "X / (2)" },
        { pow( two, x ), std::pow( 2.0, 0.5 ), "pow(2, X)" },
        { exp( x ), std::exp( 0.5 ), "exp(X)" },
        { log( x ), std::log( 0.5 ), "log(X)" },
        { sqrt( x ), std::sqrt( 0.5 ), "sqrt(X)" },
        { sin( x ), std::sin( 0.5 ), "sin(X)" },
        { cos( x ), std::cos( 0.5 ), "cos(X)" },
        { tan( x ), std::tan( 0.5 ), "tan(X)" },
        { Function( 1.0 ) + Function( 2.0 ), 3.0, "(1 + 2)" }, // never folded
    };
    for ( const Case& c : cases )
    {
        EXPECT_EQ( c.f->evaluate(), c.expected ) << c.text;
        EXPECT_EQ( Text( c.f ), c.text );
    }
}

TEST( Function, Derivatives )
{
    Function x = Variable( "X", 0.7 );
    Function y = Variable( "Y", 1.3 );
    const std::vector<Function> list = { x, y };
    const double X = 0.7, Y = 1.3;
    struct Case
    {
        const char* text;
        double expected; // d/dX at X = 0.7, Y = 1.3
    };
    const Case cases[] = {
        { "X", 1 },
        { "Y", 0 },
        { "3", 0 },
        { "X+X", 2 },
        { "X+Y", 1 },
        { "X*X", 2 * X },
        { "X*Y", Y },
        { "X/X", 0 },
        { "X/Y", 1 / Y },
        { "Y/X", -Y / ( X * X ) },
        { "X^Y", Y * std::pow( X, Y - 1 ) },
        { "Y^X", std::pow( Y, X ) * std::log( Y ) },
        { "exp(2*X)", 2 * std::exp( 2 * X ) },
        { "log X", 1 / X },
        { "sqrt X", 0.5 / std::sqrt( X ) },
        { "sin X", std::cos( X ) },
        { "cos X", -std::sin( X ) },
        { "tan X", 1 / ( std::cos( X ) * std::cos( X ) ) },
        { "X-X", 0 },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Function f = Parsed( c.text, list );
        // derivativeValue() yields a number directly while derivative() builds a tree; both must
        // match the formula within 1e-12. The variable is identified by its node, not by its name.
        EXPECT_NEAR( f->derivativeValue( x.core() ), c.expected, 1e-12 );
        Function d( f->derivative( x.core() ) );
        EXPECT_NEAR( d->evaluate(), c.expected, 1e-12 );
        // The tree's own node is the variable of its derivative.
        EXPECT_EQ( f->derivativeValue( f.core() ), 1 );
        EXPECT_EQ( Function( f->derivative( f.core() ) )->evaluate(), 1 );
    }

    // Same-node sums and differences: one derivative shared by both sides.
    Function s( new FuncParser::FunctionCore_opSub( x.core(), x.core() ) );
    EXPECT_EQ( s->derivativeValue( x.core() ), 0 );
    EXPECT_EQ( Text( Function( s->derivative( x.core() ) ) ), "(1 - 1)" );
    EXPECT_EQ( Text( Function( Parsed( "X*X", list )->derivative( x.core() ) ) ), "(X * 1 + X * 1)" );
}

TEST( Function, SimplifyClass )
{
    const std::vector<Function> list = { Variable( "X", 0 ), Variable( "Y", 0 ) };
    struct Case
    {
        const char* text;
        int32_t code;
    };
    // Sums give 100, products and quotients 10, and powers, calls and single variables 0. Neutral
    // terms are looked through: 0+X*Y takes the 10 of its product and 1*(X+Y) the 100 of its sum.
    // A factor or numerator of 0 gives 0, but a zero divisor changes nothing, so X/0 stays 10.
    const Case cases[] = {
        { "0+0", 0 },     { "0+X", 0 },       { "X+0", 0 },     { "0+X*Y", 10 }, { "X*Y+0", 10 },
        { "X+Y", 100 },   { "X*0", 0 },       { "0*X", 0 },     { "1*X", 0 },    { "(X+Y)*1", 100 },
        { "1*(X+Y)", 100 }, { "X*Y", 10 },    { "0/X", 0 },     { "X/0", 10 },   { "X/Y", 10 },
        { "X^2", 0 },     { "sin(X+Y)", 0 },  { "X", 0 },       { "X-Y", 100 },
    };
    for ( const Case& c : cases ) EXPECT_EQ( Parsed( c.text, list )->simplifyClass(), c.code ) << c.text;
}
