/*
 * Pins the observable behaviour of TransferFunctionSynthesizer: the order in which variables are
 * registered, how expression and synthesis texts become trees, what pruning removes, and what a
 * copy shares. Most tests fill a Definition, turn it into a synthesizer with make(), then compare
 * its lists, maps and trees with literal expectations. The variable list and the variable map
 * refer to the same nodes, so a value set by name is seen by the trees that use it. Several
 * expectations are exact text or exact order, so a changed message or container order fails here
 * even when the computed values stay the same.
 */
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "tests/server/synthesizer/SynthesizerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using synthesizer_test::Definition;
using synthesizer_test::Ramp;

namespace
{

// Returns the names in registration order, which the name-keyed map cannot show. A null name
// becomes an empty string, because building a std::string from a null pointer is undefined.
std::vector<std::string> Names( const TransferFunctionSynthesizer& s )
{
    std::vector<std::string> names;
    for ( const FuncParser::Function& f : s.variableList() ) names.push_back( f->name() ? f->name() : "" );
    return names;
}

// Smallest definition with different colour and opacity texts. The third argument of add() is the
// colour expression and the fourth the opacity expression, so C1 yields C1_var_c = q2 and C1_var_o
// = q1. Both functions land in both the colour and the opacity map.
Definition TwoFunctions()
{
    Definition d;
    d.add( "C1", Ramp(), "q2", "q1" ).add( "O1", Ramp(), "q2", "q1" );
    d.color_text = "C1";
    d.opacity_text = "O1";
    return d;
}

} // namespace

TEST( TransferFunctionSynthesizer, DefaultHasCoordinatesAndConstantTrees )
{
    TransferFunctionSynthesizer s;
    EXPECT_EQ( Names( s ), ( std::vector<std::string>{ "X", "Y", "Z" } ) );
    EXPECT_EQ( s.variableMap().size(), 3u );
    EXPECT_EQ( s.numberOfVariableNames(), 3u );
    EXPECT_EQ( s.colorFunction()->evaluate(), 0.0 );
    EXPECT_EQ( s.opacityFunction()->evaluate(), 0.0 );
    EXPECT_EQ( s.maxOpacity(), 0.0f );
    EXPECT_EQ( s.maxDensity(), 0.0f );
    EXPECT_EQ( s.densityScale(), 0.0f );
    // Comparing core() compares node identity, not value: a map entry with a node of its own would
    // keep its old value while the listed one changed.
    for ( const FuncParser::Function& f : s.variableList() )
    {
        EXPECT_EQ( s.variableMap().at( f->name() ).core(), f.core() );
    }
}

TEST( TransferFunctionSynthesizer, RegistrationOrder )
{
    // Components in byte order, colour names then opacity names (a shared name once, at its colour
    // place), then the expression variables; an expression named like a component keeps its node.
    Definition d;
    // Drops the components a Definition starts with, so that the twelve below are the whole set.
    // Twelve are needed to tell byte order from numeric order: q10 sorts before q2.
    d.components.clear();
    for ( uint64_t k = 1; k <= 12; ++k ) d.components["q" + std::to_string( k )] = k - 1;
    d.color["B"] = Ramp();
    d.color["C1"] = Ramp();
    d.opacity["B"] = Ramp();
    d.opacity["A"] = Ramp();
    // C1 takes the component q3 as its colour variable, and q3 also gets an expression below. That
    // makes the name clash the test is after.
    d.color_variables = { { "B", "vb" }, { "C1", "q3" } };
    d.opacity_variables = { { "A", "va" } };
    d.expressions = { { "vb", "q1" }, { "va", "q2" }, { "q3", "X" } };
    const auto s = d.make();
    // Twenty names: 3 coordinates, 12 components, then B, C1 and A, then va and vb. B is in both
    // maps but listed once, q3 stays at its component place, and va precedes vb although it was
    // given second.
    EXPECT_EQ( Names( *s ),
               ( std::vector<std::string>{ "X", "Y", "Z", "q1", "q10", "q11", "q12", "q2", "q3", "q4", "q5", "q6", "q7",
                                           "q8", "q9", "B", "C1", "A", "va", "vb" } ) );
    EXPECT_EQ( s->variableMap().size(), s->variableList().size() );
    // Three trees although just two expression variables were added to the list: q3 reuses the
    // component's node but still gets a tree.
    EXPECT_EQ( s->variableFunctionMap().size(), 3u );
}

TEST( TransferFunctionSynthesizer, ExpressionTextsLoseBlanksAndTabs )
{
    TransferFunctionSynthesizer s;
    s.setVariableExpressions( { { "v", " q1 *\t2 + X " } } );
    // A second call adds to the expressions already there instead of replacing them, hence the
    // size of 2 below.
    s.setVariableExpressions( { { "w", "1" } } );
    EXPECT_EQ( s.variableExpressionMap().at( "v" ), "q1*2+X" );
    EXPECT_EQ( s.variableExpressionMap().size(), 2u );
}

TEST( TransferFunctionSynthesizer, ParseFaultsOfVariableExpressionsArePrintedOncePerParse )
{
    Definition d;
    // Each text carries one fault: the stray parenthesis in T_var_c gives the syntax error, the
    // missing right operand in T_var_o gives "No Operand". The messages come out in that order.
    d.add( "T", Ramp(), "q1)", "q1+" );
    d.color_text = "T";
    d.opacity_text = "T";
    testing::internal::CaptureStderr();
    const auto s = d.make();
    EXPECT_EQ( testing::internal::GetCapturedStderr(),
               "[ERROR]FunctionParser::Syntax error\n[ERROR]FunctionParser::No Operand\n" );
    // The tree the parser made is kept.
    EXPECT_EQ( s->variableFunctionMap().size(), 2u );
    testing::internal::CaptureStderr();
    // Copying parses the expression texts again instead of taking over the master's trees, so both
    // messages appear a second time.
    TransferFunctionSynthesizer copy( s.get() );
    EXPECT_EQ( testing::internal::GetCapturedStderr(),
               "[ERROR]FunctionParser::Syntax error\n[ERROR]FunctionParser::No Operand\n" );
    // Synthesis texts are parsed silently.
    Definition bad = TwoFunctions();
    bad.color_text = "C1+";
    bad.opacity_text = "(O1";
    testing::internal::CaptureStderr();
    bad.make();
    EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
}

TEST( TransferFunctionSynthesizer, ExpressionCannotNameAnotherExpressionVariable )
{
    Definition d;
    d.add( "T", Ramp(), "q1", "T_var_c*2" );
    d.color_text = "T";
    d.opacity_text = "T";
    // The captured text is thrown away on purpose: what the parser prints about the unknown name
    // is not part of this test.
    testing::internal::CaptureStderr();
    const auto s = d.make();
    testing::internal::GetCapturedStderr();
    // T_var_c was not registered when T_var_o was parsed: its tree does not depend on it.
    EXPECT_FALSE( s->variableFunctionMap().at( "T_var_o" )->dependsOn( "T_var_c" ) );
    EXPECT_TRUE( s->variableFunctionMap().at( "T_var_c" )->dependsOn( "q1" ) );
}

TEST( TransferFunctionSynthesizer, RemoveUnusedVariables )
{
    TransferFunctionSynthesizer s;
    // A has no variable and C names one without an expression, so both entries go. B stays because
    // vb is defined below.
    s.setColorVariableNames( { { "A", "" }, { "B", "vb" }, { "C", "missing" } } );
    s.setOpacityVariableNames( { { "A", "va" }, { "Gone", "vb" } } );
    // An expression survives when a remaining colour or opacity entry names it. "same" has the
    // same text as vb but nothing refers to it, so it is removed: names count, not texts.
    s.setVariableExpressions( { { "va", "q1" }, { "vb", "q2" }, { "same", "q2" }, { "unused", "X" } } );
    s.removeUnusedVariables();
    EXPECT_EQ( s.colorVariableMap(), ( TransferFunctionSynthesizer::NameMap{ { "B", "vb" } } ) );
    // Transfer-function maps are not consulted: Gone stays.
    EXPECT_EQ( s.opacityVariableMap(), ( TransferFunctionSynthesizer::NameMap{ { "A", "va" }, { "Gone", "vb" } } ) );
    EXPECT_EQ( s.variableExpressionMap(), ( TransferFunctionSynthesizer::NameMap{ { "va", "q1" }, { "vb", "q2" } } ) );
}

TEST( TransferFunctionSynthesizer, RemoveUnusedTransferFunctions )
{
    struct Case
    {
        std::string color_text;
        std::string opacity_text;
        std::vector<std::string> color_left;
        std::vector<std::string> opacity_left;
    };
    // Each row gives the two synthesis texts and the names expected to survive, in key order. A
    // text without names, such as "0.5", empties its map. Colour and opacity are pruned
    // separately, so O1 can stay for colour while it is dropped for opacity.
    const Case cases[] = {
        { "C1", "O1*O2", { "C1" }, { "O1", "O2" } },
        { "0.5", "O2", {}, { "O2" } },
        // O1 is a colour transfer function too.
        { "C1*O1+C3", "1", { "C1", "C3", "O1" }, {} },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.color_text + " / " + c.opacity_text );
        Definition d;
        d.add( "C1", Ramp(), "q1", "q1" ).add( "C3", Ramp(), "q1", "q1" ).add( "O1", Ramp(), "q1", "q1" ).add(
            "O2", Ramp(), "q1", "q1" );
        d.color_text = c.color_text;
        d.opacity_text = c.opacity_text;
        const auto s = d.make();
        // Counted before the removal, for the check below that pruning functions leaves the
        // variables and expressions alone.
        const size_t variables = s->variableList().size();
        const size_t expressions = s->variableExpressionMap().size();
        testing::internal::CaptureStdout();
        s->removeUnusedTransferFunctions();
        // The whole log text is compared, including the bracketed tags and the blank before each
        // line end. The sizes are those after the removal, so the messages must be printed once
        // both maps are pruned.
        EXPECT_EQ( testing::internal::GetCapturedStdout(),
                   "[TransferFunctionSynthesizer:510] :: m_color_transfunc_synthesis=" + c.color_text +
                       ", m_transfer_function_map_color.size=" + std::to_string( c.color_left.size() ) +
                       " \n[TransferFunctionSynthesizer:512] :: m_opacity_transfunc_synthesis=" + c.opacity_text +
                       ", m_transfer_function_map_opacity.size=" + std::to_string( c.opacity_left.size() ) + " \n" );
        std::vector<std::string> color_left;
        for ( const auto& e : s->transferFunctionMapColor() ) color_left.push_back( e.first );
        std::vector<std::string> opacity_left;
        for ( const auto& e : s->transferFunctionMapOpacity() ) opacity_left.push_back( e.first );
        EXPECT_EQ( color_left, c.color_left );
        EXPECT_EQ( opacity_left, c.opacity_left );
        // The variable name maps shrink together with the function maps, so no entry is left for a
        // function that is gone.
        EXPECT_EQ( s->colorVariableMap().size(), c.color_left.size() );
        EXPECT_EQ( s->opacityVariableMap().size(), c.opacity_left.size() );
        // Variables and expressions stay.
        EXPECT_EQ( s->variableList().size(), variables );
        EXPECT_EQ( s->variableExpressionMap().size(), expressions );
    }
}

TEST( TransferFunctionSynthesizer, CopyHasOwnNodesAndTreesAndSharesOnlyTables )
{
    const auto master = TwoFunctions().make();
    master->setMaxOpacity( 0.9f );
    master->setMaxDensity( 3.0f );
    master->setDensityScale( 2.0f );
    // The first update of a name sets both its minimum and its maximum, here to 0.5.
    master->variableRange().update( "C1_var_c", 0.5f );
    // A value other than 0 is needed here, since the copy's nodes are expected to start at 0 and
    // not to take over the master's values.
    master->setVariableValue( "q1", 7.0f );
    // Taken before the copy is made and read the same way afterwards, so the difference is what
    // the copy adds.
    const uint64_t uses = master->transferFunctionMapColor().at( "C1" ).colorMap().table().useCount();

    TransferFunctionSynthesizer copy( master.get() );
    EXPECT_EQ( Names( copy ), Names( *master ) );
    for ( size_t i = 0; i < copy.variableList().size(); ++i )
    {
        EXPECT_NE( copy.variableList()[i].core(), master->variableList()[i].core() );
        EXPECT_EQ( copy.variableList()[i]->value(), 0.0 );
        // The name texts are the copy's own too.
        EXPECT_NE( copy.variableList()[i]->name(), master->variableList()[i]->name() );
    }
    EXPECT_NE( copy.colorFunction().core(), master->colorFunction().core() );
    EXPECT_NE( copy.opacityFunction().core(), master->opacityFunction().core() );
    for ( const auto& e : copy.variableFunctionMap() )
    {
        EXPECT_NE( e.second.core(), master->variableFunctionMap().at( e.first ).core() );
    }
    EXPECT_EQ( copy.colorTransferFunctionSynthesis(), "C1" );
    EXPECT_EQ( copy.opacityTransferFunctionSynthesis(), "O1" );
    EXPECT_EQ( copy.maxOpacity(), 0.9f );
    EXPECT_EQ( copy.maxDensity(), 3.0f );
    EXPECT_EQ( copy.densityScale(), 2.0f );
    EXPECT_EQ( copy.variableRange().minimum(), master->variableRange().minimum() );
    // The tables are shared with the master, by count (C1 is in both maps, both with this table).
    EXPECT_EQ( copy.transferFunctionMapColor().at( "C1" ).colorMap().table().data(),
               master->transferFunctionMapColor().at( "C1" ).colorMap().table().data() );
    EXPECT_EQ( master->transferFunctionMapColor().at( "C1" ).colorMap().table().useCount(), uses + 2 );

    // Writing the copy's variables leaves the master's alone.
    copy.setVariableValue( "q1", 3.0f );
    EXPECT_EQ( master->variableValue( "q1" ), 7.0f );

    // Merging an unchanged copy back changes nothing.
    master->mergeVariableRange( &copy );
    EXPECT_EQ( master->variableRange().minimum(), ( VariableRange::Map{ { "C1_var_c", 0.5f } } ) );
    EXPECT_EQ( master->variableRange().maximum(), ( VariableRange::Map{ { "C1_var_c", 0.5f } } ) );
    // No expectation follows: a null argument just has to be accepted.
    master->mergeVariableRange( nullptr );
}

TEST( TransferFunctionSynthesizer, CopyOfNothingAndCopyOfItself )
{
    // A null source gives fewer variables than the default constructor does: not even X, Y and Z
    // are registered. The trees still exist and evaluate to 0.
    TransferFunctionSynthesizer empty( nullptr );
    EXPECT_TRUE( empty.variableList().empty() );
    EXPECT_TRUE( empty.variableMap().empty() );
    EXPECT_TRUE( empty.transferFunctionMapColor().empty() );
    EXPECT_EQ( empty.colorFunction()->evaluate(), 0.0 );

    const auto s = TwoFunctions().make();
    s->setVariableValue( "q1", 2.0f );
    // Copying onto itself must not clear the source before it has been read. The texts and trees
    // survive, but the nodes are new, so q1 falls from 2 back to 0.
    s->copyFrom( *s );
    EXPECT_EQ( s->colorTransferFunctionSynthesis(), "C1" );
    EXPECT_EQ( s->variableValue( "q1" ), 0.0f );
    EXPECT_TRUE( s->colorFunction()->dependsOn( "C1" ) );
}

TEST( TransferFunctionSynthesizer, SingleVariables )
{
    TransferFunctionSynthesizer s;
    EXPECT_TRUE( std::isnan( s.variableValue( "never" ) ) );
    // Writing an unknown name is silently ignored and does not register it, so reading it still
    // gives NaN, the mark for "no such variable".
    s.setVariableValue( "never", 1.0f );
    EXPECT_TRUE( std::isnan( s.variableValue( "never" ) ) );
    EXPECT_EQ( s.variableMap().count( "never" ), 0u );
    s.setVariableValue( "Y", 2.5f );
    EXPECT_EQ( s.variableValue( "Y" ), 2.5f );
    // A repeated registration keeps the node and its value.
    s.registerVariable( "Y" );
    EXPECT_EQ( s.variableValue( "Y" ), 2.5f );
    EXPECT_EQ( s.variableList().size(), 3u );
}

TEST( TransferFunctionSynthesizer, ClearThenInitializeKeepsOnlyCoordinates )
{
    const auto s = TwoFunctions().make();
    const size_t names = s->numberOfVariableNames();
    s->variableRange().update( "x", 1.0f );
    s->setMaxDensity( 4.0f );
    s->clear();
    EXPECT_TRUE( s->variableList().empty() );
    EXPECT_TRUE( s->variableRange().empty() );
    s->initialize();
    EXPECT_EQ( Names( *s ), ( std::vector<std::string>{ "X", "Y", "Z" } ) );
    EXPECT_EQ( s->colorFunction()->evaluate(), 0.0 );
    // clear() empties the list but does not reset this count, and initialize() adds the three
    // coordinates on top. It therefore differs from the list size from here on. The density limit
    // also outlives clear().
    EXPECT_EQ( s->numberOfVariableNames(), names + 3 );
    EXPECT_EQ( s->maxDensity(), 4.0f );
}

TEST( TransferFunctionSynthesizer, CheckNaNInf )
{
    // Edge values that are still finite: negative zero, the largest magnitudes and the smallest
    // denormal must all pass.
    const float fine[] = { 0.0f, -0.0f, 1.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::denorm_min() };
    for ( const float v : fine ) EXPECT_NO_THROW( TransferFunctionSynthesizer::checkNaNInf( v, "F", 1 ) );
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for ( const float v : bad )
    {
        try
        {
            TransferFunctionSynthesizer::checkNaNInf( v, "Sampler", 42 );
            // Reached when the call returns normally, which would otherwise let the test pass
            // without checking anything.
            ADD_FAILURE() << "no throw for " << v;
        }
        catch ( const std::runtime_error& e )
        {
            EXPECT_STREQ( e.what(), "Assertion failed: NaN/Inf detected: Sampler:42\n" );
            // The handler catches the base class, so the cast confirms that the thrown object is
            // the more specific NumericException.
            EXPECT_NE( dynamic_cast<const TransferFunctionSynthesizer::NumericException*>( &e ), nullptr );
        }
    }
}
