/*
 * Checks what a TransferFunctionSynthesizer computes, records and leaves behind when it evaluates
 * opacity and colour on small tetrahedral and hexahedral volumes. A test fills a Definition with
 * functions, variable expressions and a synthesis text, turns it into a synthesizer with make(),
 * binds a cell and calls the evaluation members. A value passes from the components and X, Y, Z
 * through a variable expression, is clamped into a function's table, and the table's result feeds
 * the synthesis, which is limited to [0, 1]. Variables, recorded ranges and the cell's binding
 * outlive a call, so the order of calls within a test is part of what it checks. Most expected
 * values are compared exactly, so the inputs are largely fractions that float holds without
 * rounding.
 */
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "tests/server/synthesizer/SynthesizerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using synthesizer_test::Definition;
using synthesizer_test::HexVolume;
using synthesizer_test::MakeFunction;
using synthesizer_test::Ramp;
using synthesizer_test::TetraVolume;

namespace
{

typedef glim::TetrahedralCell<float> Tetra;
typedef glim::HexahedralCell<float> Hexa;
typedef qiv::Vector3<float> Point;

// Opacity 0.25 at the minimum to 0.75 at the maximum of [0, 1]: 0.25 + e / 2.
glim::TransferFunction Half() { return MakeFunction( 0.0f, 1.0f, { 0, 100, 200, 255, 0, 50 }, { 0.25f, 0.75f } ); }

// Colour map over [0, 1], opacity map over [0, 2]: the value is bounded by the colour map's range.
glim::TransferFunction Mixed()
{
    // With these ranges an input of 1.5 is first limited to 1 by the colour map, and 1 is halfway
    // along [0, 2], giving opacity 0.5. An input of 0.5 is a quarter of the way and gives 0.25.
    glim::TransferFunction f = Ramp();
    f.opacityMap().setRange( 0.0f, 2.0f );
    return f;
}

// Both table entries hold the same colour, so the result does not depend on the variable's value
// and the synthesis arithmetic can be checked alone.
glim::TransferFunction Constant( unsigned char r, unsigned char g, unsigned char b )
{
    return MakeFunction( 0.0f, 1.0f, { r, g, b, r, g, b } );
}

// Transfer functions for one use: name, variable expression ("" for one without a variable entry).
struct Use
{
    // The name is both the key of the function and the variable that the synthesis text reads.
    std::string name;
    std::string expression;
    glim::TransferFunction function;
};

// Builds a definition with opacity functions only. A use named O1 gets the variable O1_var_o, the
// same name under which the recording members keep its range; tests that need the two names to
// differ overwrite the entries afterwards.
Definition OpacityDefinition( const std::vector<Use>& uses, const std::string& text )
{
    Definition d;
    for ( const Use& u : uses )
    {
        d.opacity[u.name] = u.function;
        // The function stays registered but gets no variable, so evaluation skips it and the
        // synthesis reads whatever its own variable holds, which is 0 in a new synthesizer.
        if ( u.expression.empty() ) continue;
        d.opacity_variables[u.name] = u.name + "_var_o";
        d.expressions[u.name + "_var_o"] = u.expression;
    }
    d.opacity_text = text;
    return d;
}

// Colour counterpart of OpacityDefinition. The suffix _var_c keeps its expression keys apart from
// the _var_o keys, so two definitions can be merged without one hiding the other's expressions.
Definition ColorDefinition( const std::vector<Use>& uses, const std::string& text )
{
    Definition d;
    for ( const Use& u : uses )
    {
        d.color[u.name] = u.function;
        if ( u.expression.empty() ) continue;
        d.color_variables[u.name] = u.name + "_var_c";
        d.expressions[u.name + "_var_c"] = u.expression;
    }
    d.color_text = text;
    return d;
}

// Wraps the three bytes so that they compare by value; a bare array in EXPECT_EQ would decay and
// compare by address.
struct Rgb
{
    unsigned char c[3];
    bool operator==( const Rgb& o ) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};

// The casts to int print the channels as numbers instead of characters. The operator lives in the
// same namespace as Rgb so that argument-dependent lookup finds it from inside gtest.
std::ostream& operator<<( std::ostream& os, const Rgb& v )
{
    return os << "(" << int( v.c[0] ) << ", " << int( v.c[1] ) << ", " << int( v.c[2] ) << ")";
}

} // namespace

// Cell 0 of the tetra volume: mean q1 = 0.5, q2 = 0.25 everywhere.
TEST( SynthesizerEvaluation, OpacityCases )
{
    struct Case
    {
        const char* what;
        std::vector<Use> uses;
        std::string text;
        // Supplies X, Y and Z to the expressions. The components do not depend on it here, because
        // the cell members use the mean of the nodes.
        Point point;
        float expected;
    };
    // Half gives 0.25 + 0.25 / 2 = 0.375 for q2. "coordinates" sums to 0.375 and gives 0.25 +
    // 0.1875 = 0.4375. "two functions" is 0.5 * 0.375 = 0.1875, and "three functions" is 0.5 +
    // 0.375 - 0.75 = 0.125. In "synthesis above 1" the product 0.75 * 2 = 1.5 is cut to 1, and in
    // "synthesis below 0" the result -0.2 is raised to 0.
    const Case cases[] = {
        { "identity table", { { "O1", "q1", Ramp() } }, "O1", Point( 0, 0, 0 ), 0.5f },
        { "table ramp", { { "O1", "q1", Half() } }, "O1", Point( 0, 0, 0 ), 0.5f },
        { "second component", { { "O1", "q2", Half() } }, "O1", Point( 0, 0, 0 ), 0.375f },
        { "coordinates", { { "O1", "X+Y+Z", Half() } }, "O1", Point( 0.25f, 0.125f, 0.0f ), 0.4375f },
        { "below the range: first entry", { { "O1", "q1-3", Half() } }, "O1", Point( 0, 0, 0 ), 0.25f },
        { "above the range: last entry", { { "O1", "q1+3", Half() } }, "O1", Point( 0, 0, 0 ), 0.75f },
        { "clamped to the colour map's range", { { "O1", "q1*3", Mixed() } }, "O1", Point( 0, 0, 0 ), 0.5f },
        { "inside both ranges", { { "O1", "q1", Mixed() } }, "O1", Point( 0, 0, 0 ), 0.25f },
        { "synthesis above 1", { { "O1", "q1*1.5", Ramp() } }, "O1*2", Point( 0, 0, 0 ), 1.0f },
        { "synthesis below 0", { { "O1", "q1", Ramp() } }, "O1-0.7", Point( 0, 0, 0 ), 0.0f },
        { "two functions", { { "O1", "q1", Ramp() }, { "O2", "q2", Half() } }, "O1*O2", Point( 0, 0, 0 ), 0.1875f },
        { "three functions",
          { { "O1", "q1", Ramp() }, { "O2", "q2", Half() }, { "O3", "X", Half() } },
          "O1+O2-O3",
          Point( 1, 0, 0 ),
          0.125f },
        { "skipped function reads 0", { { "O1", "q1", Ramp() }, { "O3", "", Half() } }, "O1+O3", Point( 0, 0, 0 ), 0.5f },
        { "empty synthesis", { { "O1", "q1", Ramp() } }, "", Point( 0, 0, 0 ), 0.0f },
    };
    TetraVolume v;
    Tetra cell( &v.volume );
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        // A new synthesizer for each case keeps variables stored by one case from reaching the
        // next.
        const auto s = OpacityDefinition( c.uses, c.text ).make();
        // Evaluation can leave the cell on another component, so it is bound again before each
        // case.
        cell.bind( 0, 0 );
        EXPECT_EQ( s->cellOpacity( cell, 0, c.point ), c.expected );
        // Recording the range must not alter the result, even as the second evaluation on the same
        // object.
        EXPECT_EQ( s->cellOpacityWithRange( cell, 0, c.point ), c.expected );
    }
}

TEST( SynthesizerEvaluation, ColorCases )
{
    struct Case
    {
        const char* what;
        std::vector<Use> uses;
        std::string text;
        Rgb expected;
    };
    // Bytes are the synthesis result times 255, truncated: 0.999 gives 254.745 and so 254, and
    // half of white gives 127.5 and so 127. The synthesis runs per channel: in "two functions"
    // blue is 0.5 + 0.5 = 1 and gives 255, while red and green have one term each. In "three
    // functions" green is 1 * 0 or 0 * 1 plus C3's 1, and blue is 1 * 0 + 0.
    const Case cases[] = {
        // At 0.25 the ramp gives 63.75, 75 and 162.5, truncated; each channel passes through its quotient.
        { "ramp inside", { { "C1", "q2", Ramp() } }, "C1", { { 63, 75, 162 } } },
        { "below the range: first entry", { { "C1", "q2-1", Ramp() } }, "C1", { { 0, 100, 200 } } },
        { "above the range: last entry", { { "C1", "q2+1", Ramp() } }, "C1", { { 255, 0, 50 } } },
        { "one", { { "C1", "q2", Ramp() } }, "1", { { 255, 255, 255 } } },
        { "just below one", { { "C1", "q2", Ramp() } }, "0.999", { { 254, 254, 254 } } },
        { "negative", { { "C1", "q2", Ramp() } }, "-0.5", { { 0, 0, 0 } } },
        { "above one", { { "C1", "q2", Ramp() } }, "2", { { 255, 255, 255 } } },
        { "half of white", { { "C1", "q1", Constant( 255, 255, 255 ) } }, "C1*0.5", { { 127, 127, 127 } } },
        { "two functions",
          { { "C1", "q1", Constant( 255, 0, 255 ) }, { "C2", "q2", Constant( 0, 255, 255 ) } },
          "C1*0.5+C2*0.5",
          { { 127, 127, 255 } } },
        { "three functions",
          { { "C1", "q1", Constant( 255, 0, 255 ) },
            { "C2", "q2", Constant( 255, 255, 0 ) },
            { "C3", "X", Constant( 0, 255, 0 ) } },
          "C1*C2+C3",
          { { 255, 255, 0 } } },
        { "skipped function reads 0", { { "C1", "q1", Constant( 255, 255, 255 ) }, { "C2", "", Ramp() } }, "C1*0.5+C2",
          { { 127, 127, 127 } } },
    };
    TetraVolume v;
    Tetra cell( &v.volume );
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        const auto s = ColorDefinition( c.uses, c.text ).make();
        cell.bind( 0, 0 );
        // Starting bytes that match no expected colour, so a channel that was not written shows
        // up.
        Rgb a{ { 1, 2, 3 } };
        // The member returns the pointer it was given; this compares addresses, and the next check
        // compares the bytes.
        EXPECT_EQ( s->cellColorWithRange( a.c, cell, 0, Point( 0, 0, 0 ) ), a.c );
        EXPECT_EQ( a, c.expected );
        Rgb b{ { 1, 2, 3 } };
        EXPECT_EQ( s->colorAtPoint( b.c, cell, 0, Point( 0, 0, 0 ) ), b.c );
        EXPECT_EQ( b, c.expected );
    }
}

// A function's variable is reused for red, green and blue in turn, so after the call it holds the
// quotient of the last channel and not a colour.
TEST( SynthesizerEvaluation, ChannelsLeaveTheirQuotientsInTheVariables )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    const auto s = ColorDefinition( { { "C1", "q2", Ramp() } }, "C1" ).make();
    unsigned char rgb[3];
    s->colorAtPoint( rgb, cell, 0, Point( 0, 0, 0 ) );
    // Blue is the last channel: 162 / 255 rounded to float.
    EXPECT_EQ( s->variableValue( "C1" ), static_cast<float>( 162 / 255.0 ) );
}

// Interpolated values at the cell's current local point, means of the nodes, or node values.
TEST( SynthesizerEvaluation, ComponentSourcesOfTheMembers )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    Tetra target( &v.volume );
    const auto s = OpacityDefinition( { { "O1", "q1", Ramp() } }, "O1" ).make();
    cell.bind( 0, 0 );
    // Local (1, 0, 0) is node 0 (q1 = 0.25); the point argument only feeds X, Y, Z.
    cell.setLocalPoint( Point( 1, 0, 0 ) );
    // An argument of 9 lies far outside the cell, yet the result is node 0's value, so the
    // argument cannot be the source of q1.
    EXPECT_EQ( s->opacityAtPoint( cell, 0, Point( 9, 9, 9 ) ), 0.25f );
    EXPECT_EQ( s->variableValue( "X" ), 9.0f );
    // Halfway between node 0 (0.25) and the node at the origin (0.5), so q1 interpolates to 0.375.
    cell.setLocalPoint( Point( 0.5f, 0.0f, 0.0f ) );
    EXPECT_EQ( s->opacityAtPoint( cell, 0, Point( 0, 0, 0 ) ), 0.375f );
    // The local point is still (0.5, 0, 0), but cellOpacity takes the mean (0.25 + 0.75 + 0.5 +
    // 0.5) / 4 = 0.5.
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.5f );
    // Node values (nodes 1-4 of cell 1: q1 = 0.75, 0.5, 0.5, 1).
    target.bind( 1, 0 );
    // The cell was last bound to cell 0; the index argument selects cell 1, whose node opacities
    // are written over the target's scalars.
    s->nodeOpacities( cell, target, 1 );
    EXPECT_EQ( std::vector<float>( target.scalars(), target.scalars() + 4 ),
               ( std::vector<float>{ 0.75f, 0.5f, 0.5f, 1.0f } ) );
    // The target interpolates the opacities written into it.
    target.setLocalPoint( Point( 1, 0, 0 ) );
    EXPECT_EQ( target.scalar(), 0.75f );
    // X, Y and Z keep the coordinates of the last node visited, which is (1, 1, 1) in cell 1.
    EXPECT_EQ( s->variableValue( "X" ), 1.0f );
    EXPECT_EQ( s->variableValue( "Y" ), 1.0f );
    EXPECT_EQ( s->variableValue( "Z" ), 1.0f );
}

TEST( SynthesizerEvaluation, RecordingMembersKeepRangesAndRangeNames )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    Definition d;
    // The first expression belongs to the colour use and the second to the opacity use, so T_var_c
    // follows q2 and T_var_o follows q1.
    d.add( "T", Half(), "q2", "q1" );
    d.color_text = "T";
    d.opacity_text = "T";
    const auto s = d.make();
    cell.bind( 0, 0 );
    unsigned char rgb[3];
    // The non-recording members record nothing and create no range names.
    s->cellOpacity( cell, 0, Point( 0, 0, 0 ) );
    s->opacityAtPoint( cell, 0, Point( 0, 0, 0 ) );
    s->colorAtPoint( rgb, cell, 0, Point( 0, 0, 0 ) );
    EXPECT_TRUE( s->variableRange().empty() );
    EXPECT_EQ( s->variableMap().count( "T_var_o" ), 1u ); // the registered expression variables
    // Evaluation without recording computes the expression but does not store its value in the
    // registered variable, which therefore still reads 0.
    EXPECT_EQ( s->variableValue( "T_var_o" ), 0.0f );

    s->cellOpacityWithRange( cell, 0, Point( 0, 0, 0 ) );
    s->cellColorWithRange( rgb, cell, 0, Point( 0, 0, 0 ) );
    // One recorded value per name: the mean q2 of cell 0 for colour and the mean q1 for opacity.
    EXPECT_EQ( s->variableRange().minimum(), ( VariableRange::Map{ { "T_var_c", 0.25f }, { "T_var_o", 0.5f } } ) );
    EXPECT_EQ( s->variableValue( "T_var_o" ), 0.5f );
    EXPECT_EQ( s->variableValue( "T_var_c" ), 0.25f );
    // Cell 1: mean q1 = 0.6875, mean q2 = 0.1875.
    cell.bind( 1, 0 );
    s->cellOpacityWithRange( cell, 1, Point( 0, 0, 0 ) );
    s->cellColorWithRange( rgb, cell, 1, Point( 0, 0, 0 ) );
    // The ranges widen over both cells. Colour falls from 0.25 to 0.1875 and so moves the minimum,
    // while opacity rises from 0.5 to 0.6875 and moves the maximum.
    EXPECT_EQ( s->variableRange().minimum(), ( VariableRange::Map{ { "T_var_c", 0.1875f }, { "T_var_o", 0.5f } } ) );
    EXPECT_EQ( s->variableRange().maximum(), ( VariableRange::Map{ { "T_var_c", 0.25f }, { "T_var_o", 0.6875f } } ) );
}

TEST( SynthesizerEvaluation, UnregisteredRangeNamesAreCreatedByRecording )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    // The variable is not named like the range name: the range name becomes an unlisted entry.
    Definition d = OpacityDefinition( { { "O1", "q1", Ramp() } }, "O1" );
    // The range name is formed from the function's name, O1_var_o, whatever the variable is
    // called. Renaming the variable to v leaves that range name without a registered variable.
    d.opacity_variables["O1"] = "v";
    d.expressions = { { "v", "q1" } };
    const auto s = d.make();
    // Taken before the evaluation to show that the entry created by recording enters the map of
    // variables but not the list.
    const size_t listed = s->variableList().size();
    cell.bind( 0, 0 );
    // Asking for an unknown name yields NaN and does not create the entry.
    EXPECT_TRUE( std::isnan( s->variableValue( "O1_var_o" ) ) );
    s->cellOpacityWithRange( cell, 0, Point( 0, 0, 0 ) );
    EXPECT_EQ( s->variableValue( "O1_var_o" ), 0.5f );
    EXPECT_EQ( s->variableList().size(), listed );
    // accumulateRanges reads the variable v, which only setVariableValue or the node ranges store: 0.
    s->accumulateRanges( cell );
    // The stored 0 of v is added to O1's range, so the minimum drops from 0.5 to 0 and the maximum
    // stays.
    EXPECT_EQ( s->variableRange().minimum().at( "O1_var_o" ), 0.0f );
    EXPECT_EQ( s->variableRange().maximum().at( "O1_var_o" ), 0.5f );
}

// Runs six members through two kinds of failure and compares the whole message. Each check carries
// its own number in the text, so a message shows whether the variable expression or the synthesis
// was rejected, and in which member.
TEST( SynthesizerEvaluation, NaNAndInfinityChecksAtEachMembersLines )
{
    struct Case
    {
        const char* member;
        bool color;
        // Number expected in the message when the variable expression gives NaN.
        int first;
        // Number expected when the expression is valid but the synthesis result does not fit a
        // float.
        int second;
    };
    const Case cases[] = {
        { "opacityAtPoint", false, 684, 706 },       { "cellOpacity", false, 744, 765 },
        { "cellOpacityWithRange", false, 814, 837 }, { "nodeOpacities", false, 878, 901 },
        { "cellColorWithRange", true, 1039, 1077 },  { "colorAtPoint", true, 1127, 1165 },
    };
    TetraVolume v;
    Tetra cell( &v.volume );
    Tetra target( &v.volume );
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.member );
        const std::string member( c.member );
        for ( const bool in_expression : { true, false } )
        {
            // NaN from the variable expression, or a synthesis beyond the float range.
            const std::string expression = in_expression ? "sqrt(q1-2)" : "q1";
            // The largest float is about 3.4e38. The added 1e39 keeps the sum beyond it even where
            // T is 0, although the value is still finite as a double.
            const std::string text = in_expression ? "T" : "T*1e39+1e39";
            Definition d;
            // The same expression serves colour and opacity, so one definition can drive the
            // members of both kinds.
            d.add( "T", Constant( 255, 255, 255 ), expression, expression );
            d.color_text = text;
            d.opacity_text = text;
            const auto s = d.make();
            cell.bind( 0, 0 );
            target.bind( 0, 0 );
            // A copy, because nodeOpacities writes into the target's own scalars.
            const std::vector<float> before( target.scalars(), target.scalars() + 4 );
            unsigned char rgb[3] = { 1, 2, 3 };
            // Stays empty if nothing is thrown, and the comparison with the expected message then
            // fails.
            std::string message;
            try
            {
                if ( member == "opacityAtPoint" ) s->opacityAtPoint( cell, 0, Point( 0, 0, 0 ) );
                if ( member == "cellOpacity" ) s->cellOpacity( cell, 0, Point( 0, 0, 0 ) );
                if ( member == "cellOpacityWithRange" ) s->cellOpacityWithRange( cell, 0, Point( 0, 0, 0 ) );
                if ( member == "nodeOpacities" ) s->nodeOpacities( cell, target, 0 );
                if ( member == "cellColorWithRange" ) s->cellColorWithRange( rgb, cell, 0, Point( 0, 0, 0 ) );
                if ( member == "colorAtPoint" ) s->colorAtPoint( rgb, cell, 0, Point( 0, 0, 0 ) );
            }
            catch ( const TransferFunctionSynthesizer::NumericException& e )
            {
                message = e.what();
            }
            EXPECT_EQ( message, "Assertion failed: NaN/Inf detected: TransferFunctionSynthesizer:" +
                                    std::to_string( in_expression ? c.first : c.second ) + "\n" );
            // A failing colour call must leave the caller's bytes as they were, whichever check
            // rejects it.
            EXPECT_EQ( rgb[0], 1 );
            EXPECT_EQ( rgb[1], 2 );
            EXPECT_EQ( rgb[2], 3 );
            // Nothing is recorded before the first check; the node values are kept.
            if ( in_expression )
            {
                EXPECT_TRUE( s->variableRange().empty() );
            }
            // If the opacities were written node by node before a failure, the target would differ
            // from the copy here.
            EXPECT_EQ( std::vector<float>( target.scalars(), target.scalars() + 4 ), before );
        }
    }
}

// The range name's entry is created by a successful recording. Since the check of the expression
// comes first, a NaN leaves neither a variable entry nor a range.
TEST( SynthesizerEvaluation, NaNInTheExpressionLeavesAnUnregisteredRangeNameAbsent )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    Definition d = OpacityDefinition( { { "O1", "q1", Ramp() } }, "O1" );
    d.opacity_variables["O1"] = "v";
    d.expressions = { { "v", "sqrt(q1-2)" } };
    const auto s = d.make();
    cell.bind( 0, 0 );
    EXPECT_THROW( s->cellOpacityWithRange( cell, 0, Point( 0, 0, 0 ) ), TransferFunctionSynthesizer::NumericException );
    EXPECT_EQ( s->variableMap().count( "O1_var_o" ), 0u );
    EXPECT_TRUE( s->variableRange().empty() );
}

TEST( SynthesizerEvaluation, NodeOpacitiesOfAHexahedron )
{
    // Includes -0.5 and 1.5, outside the ramp's [0, 1], and puts 0.125 last so that the variable
    // left by the final node can be told from the others.
    const std::vector<float> q1{ -0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 0.125f };
    struct Case
    {
        std::string text;
        std::vector<float> expected;
    };
    // Limits apply twice, in the table and after the synthesis. For "O1-0.5" the node with 1.5
    // gives 1 from the table and then 0.5, not 1. For "O1*2" the node with 0.75 gives 1.5, cut to
    // 1.
    const Case cases[] = {
        { "O1", { 0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.125f } },
        { "O1*2", { 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f } },
        { "O1-0.5", { 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 0.0f } },
    };
    HexVolume v( q1 );
    Hexa cell( &v.volume );
    Hexa target( &v.volume );
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        Definition d = OpacityDefinition( { { "O1", "q1", Ramp() } }, c.text );
        // The volume is built from a single list of values, so q1 at index 0 is the one component
        // named.
        d.components = { { "q1", 0 } };
        const auto s = d.make();
        cell.bind( 0, 0 );
        target.bind( 0, 0 );
        s->nodeOpacities( cell, target, 0 );
        EXPECT_EQ( std::vector<float>( target.scalars(), target.scalars() + 8 ), c.expected );
        // The range holds the expression's raw values, not those limited by the table, so it
        // reaches from -0.5 to 1.5.
        EXPECT_EQ( s->variableRange().minimum().at( "O1_var_o" ), -0.5f );
        EXPECT_EQ( s->variableRange().maximum().at( "O1_var_o" ), 1.5f );
        // The last node's value stays in the range name; X, Y, Z hold node 7's coordinates.
        EXPECT_EQ( s->variableValue( "O1_var_o" ), 0.125f );
        EXPECT_EQ( s->variableValue( "X" ), 0.0f );
        EXPECT_EQ( s->variableValue( "Y" ), 1.0f );
        EXPECT_EQ( s->variableValue( "Z" ), 0.0f );
    }
}

// Node ranges are recorded without computing opacities or colours: the variable expressions are
// evaluated at the nodes and their values go straight into the ranges.
TEST( SynthesizerEvaluation, NodeRanges )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    Definition d;
    d.add( "T", Ramp(), "q2*2", "q1+X" );
    d.color_text = "T";
    d.opacity_text = "T";
    const auto s = d.make();
    cell.bind( 0, 0 );
    // A marker value: with a node count of zero the call must record nothing and must not
    // overwrite X with a node's coordinate.
    s->setVariableValue( "X", 5.0f );
    s->accumulateNodeRanges( cell, 0, 0 );
    EXPECT_TRUE( s->variableRange().empty() );
    EXPECT_EQ( s->variableValue( "X" ), 5.0f );
    // Nodes (1,0,0) q1 0.25, (0,1,0) 0.75, (0,0,1) 0.5, (0,0,0) 0.5: q1 + X = 1.25, 0.75, 0.5, 0.5.
    s->accumulateNodeRanges( cell, 0, 4 );
    EXPECT_EQ( s->variableRange().minimum(), ( VariableRange::Map{ { "T_var_c", 0.5f }, { "T_var_o", 0.5f } } ) );
    // The colour maximum equals its minimum because q2 is 0.25 at the nodes of cell 0, so q2*2 is
    // 0.5 throughout.
    EXPECT_EQ( s->variableRange().maximum(), ( VariableRange::Map{ { "T_var_c", 0.5f }, { "T_var_o", 1.25f } } ) );
    // The expression variables keep the last node's values, unrounded.
    EXPECT_EQ( s->variableValue( "T_var_o" ), 0.5f );
    // A NaN is recorded, not checked.
    TetraVolume nan_volume( { NAN, NAN, NAN, NAN, NAN } );
    Tetra nan_cell( &nan_volume.volume );
    // A second synthesizer from the same definition starts with empty ranges, so the NaN does not
    // meet the values recorded above.
    const auto t = d.make();
    nan_cell.bind( 0, 0 );
    EXPECT_NO_THROW( t->accumulateNodeRanges( nan_cell, 0, 4 ) );
    EXPECT_TRUE( std::isnan( t->variableRange().minimum().at( "T_var_o" ) ) );
}

TEST( SynthesizerEvaluation, CellBindingAfterEvaluation )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    // Without component variables the cell stays as it was bound.
    Definition none = OpacityDefinition( { { "O1", "X", Ramp() } }, "O1" );
    // Without component names an evaluation has nothing to load from the cell, and X comes from
    // the point argument.
    none.components.clear();
    const auto s = none.make();
    cell.bind( 1, 1 );
    // Passes index 0 while the cell is bound to cell 1, component 1; the scalars checked next are
    // still those of cell 1.
    s->cellOpacity( cell, 0, Point( 0.5f, 0, 0 ) );
    EXPECT_EQ( std::vector<float>( cell.scalars(), cell.scalars() + 4 ),
               ( std::vector<float>{ 0.25f, 0.25f, 0.25f, 0.0f } ) );
    // With components it is left on the last one in key order (q2: component 1).
    const auto t = OpacityDefinition( { { "O1", "q1", Ramp() } }, "O1" ).make();
    cell.bind( 0, 0 );
    // The expression reads q1 alone, yet the cell ends on q2 of cell 1: the named components are
    // loaded whether or not an expression uses them.
    t->cellOpacity( cell, 1, Point( 0, 0, 0 ) );
    EXPECT_EQ( std::vector<float>( cell.scalars(), cell.scalars() + 4 ),
               ( std::vector<float>{ 0.25f, 0.25f, 0.25f, 0.0f } ) );
}

// The evaluation resolves its names once per definition; changes to the definition must be seen.
TEST( SynthesizerEvaluation, DefinitionChangesAfterEvaluationAreSeen )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    Definition d;
    d.add( "C1", Ramp(), "q2", "q1" ).add( "O1", Half(), "q2", "q1" );
    d.color_text = "C1";
    d.opacity_text = "O1";
    const auto s = d.make();
    cell.bind( 0, 0 );
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.5f );
    EXPECT_EQ( s->variableValue( "C1" ), 0.5f ); // C1 is an opacity function too, until pruned
    // Whatever the pruning prints is captured and dropped, so it does not mix with the test's own
    // output.
    testing::internal::CaptureStdout();
    s->removeUnusedTransferFunctions();
    testing::internal::GetCapturedStdout();
    // A marker: if C1 were still evaluated as an opacity function, the next call would overwrite
    // it with 0.5.
    s->setVariableValue( "C1", 0.125f );
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.5f );
    EXPECT_EQ( s->variableValue( "C1" ), 0.125f );

    // A skipped function's variable keeps what was stored into it, and the synthesis reads it.
    s->setOpacityTransferFunctionSynthesis( "O1+C1" );
    s->initialize();
    // Stored again after initialize, so the expected 0.5 + 0.125 = 0.625 does not depend on
    // whether initialize keeps earlier values.
    s->setVariableValue( "C1", 0.125f );
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.625f );

    // New functions after initialize take part.
    s->setTransferFunctionMapOpacity( { { "O2", Ramp() } } );
    // O2 borrows the existing variable O1_var_o, whose expression is q1, so the ramp gives 0.5.
    s->setOpacityVariableNames( { { "O2", "O1_var_o" } } );
    s->setOpacityTransferFunctionSynthesis( "O2" );
    s->initialize();
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.5f );
    s->clear();
    s->initialize();
    // After clear there is no synthesis left and the opacity is 0, so nothing resolved for the
    // earlier definition may still be in use.
    EXPECT_EQ( s->cellOpacity( cell, 0, Point( 0, 0, 0 ) ), 0.0f );
}

// Worker copies are made and destroyed on this thread; the workers evaluate only their own.
TEST( SynthesizerEvaluation, WorkerCopiesShareNothingTheyChange )
{
    TetraVolume v;
    Definition d;
    d.add( "C1", Ramp(), "q2*X", "q1" ).add( "O1", Half(), "q1+Y", "q2" );
    d.color_text = "C1*0.5+O1*0.5";
    d.opacity_text = "O1*C1";
    const auto master = d.make();
    // The count of owners of C1's colour table before any copy exists; it is the baseline for the
    // two checks at the end.
    const uint64_t uses = master->transferFunctionMapColor().at( "C1" ).colorMap().table().useCount();

    struct Result
    {
        std::vector<float> opacities;
        std::vector<unsigned char> colors;
    };
    const int rounds = 200;
    // Each run makes its own cells, because binding and setLocalPoint change them; the volume
    // behind them is shared between the threads.
    const auto work = [&]( TransferFunctionSynthesizer& s, Result& r ) {
        Tetra cell( &v.volume );
        Tetra target( &v.volume );
        for ( int round = 0; round < rounds; ++round )
        {
            for ( uint32_t c = 0; c < 2; ++c )
            {
                cell.bind( c, 0 );
                // X grows with the round and Y differs between the cells, so both expressions
                // change from call to call and a value left from another evaluation would alter
                // the results.
                const Point p( 0.01f * round, 0.02f * c, 0.0f );
                r.opacities.push_back( s.cellOpacityWithRange( cell, c, p ) );
                unsigned char rgb[3];
                s.cellColorWithRange( rgb, cell, c, p );
                r.colors.insert( r.colors.end(), rgb, rgb + 3 );
                target.bind( c, 0 );
                s.nodeOpacities( cell, target, c );
                // Set after the node evaluation and before the two point members, which
                // interpolate the components at the cell's local point.
                cell.setLocalPoint( Point( 0.25f, 0.25f, 0.25f ) );
                r.opacities.push_back( s.opacityAtPoint( cell, c, p ) );
                s.colorAtPoint( rgb, cell, c, p );
                r.colors.insert( r.colors.end(), rgb, rgb + 3 );
            }
        }
    };

    Result serial;
    {
        // The scope destroys this copy before the owner counts are compared, so only the worker
        // copies are left to count.
        TransferFunctionSynthesizer copy( master.get() );
        work( copy, serial );
    }
    const int workers = 4;
    std::vector<std::unique_ptr<TransferFunctionSynthesizer>> copies;
    for ( int i = 0; i < workers; ++i ) copies.emplace_back( new TransferFunctionSynthesizer( master.get() ) );
    // Sized before the threads start, so no element moves while a thread holds a reference to it.
    std::vector<Result> results( workers );
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes i while earlier threads may still be
    // starting.
    for ( int i = 0; i < workers; ++i ) threads.emplace_back( [&, i] { work( *copies[i], results[i] ); } );
    for ( std::thread& t : threads ) t.join();
    for ( int i = 0; i < workers; ++i )
    {
        EXPECT_EQ( results[i].opacities, serial.opacities );
        EXPECT_EQ( results[i].colors, serial.colors );
        // Merging happens after join, when the ranges of the copies no longer change.
        master->mergeVariableRange( copies[i].get() );
    }
    // Evaluation never touched the master's variables or the tables' counts.
    for ( const FuncParser::Function& f : master->variableList() ) EXPECT_EQ( f->value(), 0.0 );
    // A copy shares the table instead of duplicating it and raises the count by two; C1 is
    // registered both as a colour and as an opacity function.
    EXPECT_EQ( master->transferFunctionMapColor().at( "C1" ).colorMap().table().useCount(), uses + 2 * workers );
    copies.clear();
    EXPECT_EQ( master->transferFunctionMapColor().at( "C1" ).colorMap().table().useCount(), uses );
    // Two functions with a colour and an opacity use each: C1_var_c, C1_var_o, O1_var_c and
    // O1_var_o.
    EXPECT_EQ( master->variableRange().minimum().size(), 4u );
}

// What lets the samplers keep node opacities and record a node's ranges once: nothing read may be a
// value that an earlier evaluation left behind.
TEST( SynthesizerEvaluation, WhatDependsOnlyOnThePoint )
{
    struct Case
    {
        const char* what;
        std::vector<Use> opacity;
        std::string opacity_text;
        std::vector<Use> color;
        // Expected answer on whether the opacity follows from the point and its components alone.
        bool opacity_of_point;
        // The same for the recorded ranges, which depend on the colour and opacity variable
        // expressions but not on the synthesis.
        bool ranges_of_point;
    };
    // In "two members" the synthesis reads O1 and O2 just after both were computed, so nothing old
    // is read. In "expression reads a member" O1's expression needs O2, which may still hold an
    // earlier value, so both answers are false. A skipped O2 spoils the opacity but not the
    // ranges, and a colour expression that reads O1 spoils the ranges but not the opacity.
    const Case cases[] = {
        { "components", { { "O1", "q1", Ramp() } }, "O1", { { "C1", "q2", Ramp() } }, true, true },
        { "coordinates and numbers", { { "O1", "q1*X+q2-0.5", Ramp() } }, "O1*Y+0.1", {}, true, true },
        { "two members", { { "O1", "q1", Ramp() }, { "O2", "q2", Ramp() } }, "O1*O2", {}, true, true },
        { "expression reads a member", { { "O1", "q1+O2", Ramp() }, { "O2", "q2", Ramp() } }, "O1", {}, false, false },
        { "synthesis reads a member without variable", { { "O1", "q1", Ramp() }, { "O2", "", Ramp() } }, "O1+O2", {},
          false, true },
        { "colour expression reads a member", { { "O1", "q1", Ramp() } }, "O1", { { "C1", "q2*O1", Ramp() } }, true,
          false },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.what );
        Definition d = OpacityDefinition( c.opacity, c.opacity_text );
        const Definition colors = ColorDefinition( c.color, "1" );
        d.color = colors.color;
        d.color_variables = colors.color_variables;
        // insert keeps existing keys; none are lost because the colour and opacity variables have
        // different suffixes.
        d.expressions.insert( colors.expressions.begin(), colors.expressions.end() );
        d.color_text = colors.color_text;
        const auto s = d.make();
        EXPECT_EQ( s->opacityDependsOnlyOnPoint(), c.opacity_of_point );
        EXPECT_EQ( s->nodeRangesDependOnlyOnPoint(), c.ranges_of_point );
    }
    // The synthesis reads the member's expression variable, which holds the last recorded value.
    Definition d = OpacityDefinition( { { "O1", "q1", Ramp() } }, "O1+V1" );
    d.opacity_variables = { { "O1", "V1" } };
    d.expressions = { { "V1", "q1" } };
    const auto s = d.make();
    EXPECT_FALSE( s->opacityDependsOnlyOnPoint() );
    // The range needs only V1's expression, q1, and not the value stored in V1, so it still
    // depends on the point alone.
    EXPECT_TRUE( s->nodeRangesDependOnlyOnPoint() );
}

// Channel bytes are evaluated once per plan and then looked up: a channel that failed fails again, and
// every call leaves the variable as the channel that ended it.
TEST( SynthesizerEvaluation, LookedUpChannelsBehaveAsEvaluatedOnes )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    cell.bind( 0, 0 );
    // q2 = 0.25 gives the entries 63, 75 and 162; only the blue quotient is above 0.5.
    const auto s = ColorDefinition( { { "C1", "q2", Ramp() } }, "sqrt(C1-0.6)" ).make();
    // The first round evaluates the channels and the second meets bytes already known; both must
    // end the same way.
    for ( int round = 0; round < 2; ++round )
    {
        unsigned char rgb[3] = { 1, 2, 3 };
        EXPECT_THROW( s->colorAtPoint( rgb, cell, 0, Point( 0, 0, 0 ) ), TransferFunctionSynthesizer::NumericException );
        // Red fails first, since 63 / 255 is about 0.247 and 0.247 - 0.6 is negative. The variable
        // therefore stops at red's quotient and blue, about 0.635, is not reached.
        EXPECT_EQ( s->variableValue( "C1" ), static_cast<float>( 63 / 255.0 ) );
        EXPECT_EQ( rgb[0], 1 );
    }
    const auto t = ColorDefinition( { { "C1", "q2", Ramp() } }, "sqrt(C1)" ).make();
    for ( int round = 0; round < 2; ++round )
    {
        Rgb rgb{ { 0, 0, 0 } };
        t->colorAtPoint( rgb.c, cell, 0, Point( 0, 0, 0 ) );
        // The byte is recomputed in double and truncated: red is 0.497 * 255 = 126.7 and so 126,
        // green becomes 138 and blue 203.
        const Rgb expected{ { static_cast<unsigned char>( static_cast<int>( std::sqrt( 63 / 255.0 ) * 255 ) ),
                              static_cast<unsigned char>( static_cast<int>( std::sqrt( 75 / 255.0 ) * 255 ) ),
                              static_cast<unsigned char>( static_cast<int>( std::sqrt( 162 / 255.0 ) * 255 ) ) } };
        EXPECT_EQ( rgb, expected );
        // Blue is the last channel in the second round too, so a looked-up result must still store
        // its quotient.
        EXPECT_EQ( t->variableValue( "C1" ), static_cast<float>( 162 / 255.0 ) );
    }
}

// A cell colour taken only for its ranges and variables, after the cell opacity at the same point:
// every variable, range and failure as the whole colour gives, including the member's variable that
// the last channel leaves and the colours of the particles after it.
TEST( SynthesizerEvaluation, CellColourRangesAloneEndAsTheWholeColour )
{
    TetraVolume v;
    Tetra cell( &v.volume );
    // Colour member C (q2 here, q1 - 0.25 in cell 1) beside opacity member O; the colour's expression
    // reads what the previous colour left in C.
    const char* const texts[] = { "C", "sqrt(C)", "C*C*0.5", "sqrt(C-0.6)", "log(C-0.3)" };
    // In the first round the red quotient is 63 / 255, about 0.247, so "sqrt(C-0.6)" and
    // "log(C-0.3)" are rejected at red while the other texts pass. Both the successful and the
    // failing end are thereby compared.
    for ( const char* text : texts )
    {
        SCOPED_TRACE( text );
        Definition d = OpacityDefinition( { { "O", "q1", Ramp() } }, "O" );
        const Definition colors = ColorDefinition( { { "C", "q2+C*0.125", Ramp() } }, text );
        d.color = colors.color;
        d.color_variables = colors.color_variables;
        d.expressions.insert( colors.expressions.begin(), colors.expressions.end() );
        d.color_text = colors.color_text;
        const auto alone = d.make();
        const auto whole = d.make();
        // Establishes the condition under which the two ways are compared; ASSERT stops the test
        // if it does not hold.
        ASSERT_TRUE( alone->opacityDependsOnlyOnPoint() );
        // Both synthesizers live through the rounds, and C feeds its own expression, so a wrong
        // value left in one round spreads into the later ones.
        for ( int round = 0; round < 3; ++round )
        {
            for ( uint32_t c = 0; c < 2; ++c )
            {
                cell.bind( c, 0 );
                std::string failures[2];
                Rgb particle[2] = { { { 0, 0, 0 } }, { { 0, 0, 0 } } };
                int k = 0;
                for ( TransferFunctionSynthesizer* s : { alone.get(), whole.get() } )
                {
                    try
                    {
                        // Must come first: the members for the stored point take no cell or point
                        // and work from what this call left.
                        s->cellOpacityWithRange( cell, c, Point( 0, 0, 0 ) );
                        if ( s == alone.get() ) s->cellColorRangesAtStoredPoint();
                        else s->cellColorWithRangeAtStoredPoint( particle[1].c );
                        // Moves the stored point to the particle's position, so the colour that
                        // follows is the particle's and not the cell's.
                        s->opacityAtPoint( cell, c, Point( 0.5f, 0, 0 ) );
                        s->colorAtStoredPoint( particle[k].c );
                    }
                    catch ( const TransferFunctionSynthesizer::NumericException& e )
                    {
                        failures[k] = e.what();
                    }
                    // Stands outside the try block so that the index moves on to the second
                    // synthesizer even after a failure in the first.
                    ++k;
                }
                // Both strings stay empty when nothing fails; otherwise the same check must have
                // raised both.
                EXPECT_EQ( failures[0], failures[1] );
                EXPECT_EQ( particle[0], particle[1] );
                for ( const char* name : { "C", "C_var_c", "O", "O_var_o" } )
                {
                    // C is the variable most easily missed: the whole colour leaves its last
                    // channel's quotient there, and the shortened call must leave the same.
                    EXPECT_EQ( alone->variableValue( name ), whole->variableValue( name ) ) << name;
                }
                EXPECT_EQ( alone->variableRange().minimum(), whole->variableRange().minimum() );
                EXPECT_EQ( alone->variableRange().maximum(), whole->variableRange().maximum() );
            }
        }
    }
}
