/*
 * Checks the value range that VariableRangeEstimate derives for transfer function variables from
 * the coordinate box and component ranges of a data set. Build() makes a synthesizer through the
 * creator, List() supplies the ranges, and Entries() flattens the result into comparable rows. The
 * expected numbers follow from evaluating each expression twice, once with all inputs at their
 * minimum and once with all at their maximum, then ordering the two results. Other combinations of
 * inputs do not enter, so the result is an estimate and not a strict bound.
 */
#include "server/synthesizer/VariableRangeEstimate.h"

#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include "server/protocol/ClientMessage.h"
#include "server/data/FilterInformationList.h"
#include "server/app/ParameterFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// One transfer function of a request. An empty variable name means that the function has no
// variable for that use, and no range is then expected for it.
struct Function
{
    const char* name;
    const char* colorVariable;
    const char* opacityVariable;
};

// A synthesizer as a load request builds it: components from the data set, the request's
// transfer functions, not pruned.
std::unique_ptr<TransferFunctionSynthesizer> Build( int components, const std::vector<Function>& functions,
                                                    const TransferFunctionSynthesizerCreator::VariableExpressionList&
                                                        expressions )
{
    ClientMessage request;
    for ( const Function& f : functions )
    {
        NamedTransferFunctionParameter p;
        p.setName( f.name );
        p.setColorVariable( f.colorVariable );
        p.setOpacityVariable( f.opacityVariable );
        request.transferFunctions().push_back( p );
    }
    request.variableExpressions() = expressions;
    // The first function's name serves as both synthesis texts; without functions both are empty.
    request.setColorSynthesis( functions.empty() ? "" : functions[0].name );
    request.setOpacitySynthesis( functions.empty() ? "" : functions[0].name );
    TransferFunctionSynthesizerCreator creator;
    creator.setNumberOfComponents( components );
    creator.setRequest( request );
    // createSynthesizer() hands back a raw pointer that the caller owns, so it is wrapped at once.
    return std::unique_ptr<TransferFunctionSynthesizer>( creator.createSynthesizer() );
}

// Uses a fixed box, X from -1 to 4, Y from -2 to 5 and Z from -3 to 6, with different limits per
// axis so that a mix-up of axes shows. The ranges belong to q1, q2 and so on, in order.
FilterInformationList List( const std::vector<FilterInformationList::Range>& ranges )
{
    FilterInformationList list;
    list.setMinCoord( -1.0f, -2.0f, -3.0f );
    list.setMaxCoord( 4.0f, 5.0f, 6.0f );
    list.setComponentRanges( ranges );
    return list;
}

// (name, minimum, maximum) in key order.
struct Entry
{
    std::string name;
    float min;
    float max;
    // Treats two NaNs as equal, which plain == does not, so that a row holding NaN can still match
    // its expectation.
    bool operator==( const Entry& o ) const
    {
        const bool min_equal = min == o.min || ( std::isnan( min ) && std::isnan( o.min ) );
        const bool max_equal = max == o.max || ( std::isnan( max ) && std::isnan( o.max ) );
        return name == o.name && min_equal && max_equal;
    }
};

// Lets a failed comparison print readable rows instead of raw bytes.
std::ostream& operator<<( std::ostream& out, const Entry& e )
{
    return out << "(" << e.name << ", " << e.min << ", " << e.max << ")";
}

std::vector<Entry> Entries( const VariableRange& range )
{
    std::vector<Entry> out;
    EXPECT_EQ( range.minimum().size(), range.maximum().size() );
    for ( const auto& m : range.minimum() )
    {
        // at() throws when a name has a minimum but no maximum. Together with the size check this
        // shows that both maps hold the same keys.
        out.push_back( { m.first, m.second, range.maximum().at( m.first ) } );
    }
    return out;
}

} // end of namespace

TEST( VariableRangeEstimateTest, CornerCases )
{
    const float inf = HUGE_VALF;
    const struct
    {
        const char* what;
        const char* expression;
        // For X+Y*Z the low corner gives -1 + (-2)(-3) = 5 and the high corner 4 + 5*6 = 34. For
        // -q1 the corners give -10 and -20, which must be swapped. 10*1e300 fits a double but not
        // a float, so it is recorded as infinity.
        std::vector<Entry> expected;
    } cases[] = {
        { "constant", "5", { { "T_var_c", 5.0f, 5.0f } } },
        { "first component", "q1", { { "T_var_c", 10.0f, 20.0f } } },
        { "second component", "q2", { { "T_var_c", -0.5f, 0.5f } } },
        { "coordinates", "X+Y*Z", { { "T_var_c", 5.0f, 34.0f } } },
        { "decreasing", "-q1", { { "T_var_c", -20.0f, -10.0f } } },
        // A component the data set does not have keeps the value 0 in both corners.
        { "missing component", "q3+1", { { "T_var_c", 1.0f, 1.0f } } },
        { "beyond float", "q1*1e300", { { "T_var_c", inf, inf } } },
        { "below float", "-q1*1e300", { { "T_var_c", -inf, -inf } } },
    };
    const FilterInformationList list = List( { { 10.0f, 20.0f }, { -0.5f, 0.5f } } );
    for ( const auto& c : cases )
    {
        // Three components are registered while the list has ranges for two, so that q3 is a known
        // variable without a range.
        std::unique_ptr<TransferFunctionSynthesizer> s = Build( 3, { { "T", "v", "" } }, { { "v", c.expression } } );
        const VariableRangeEstimate estimate( list, *s );
        EXPECT_EQ( c.expected, Entries( estimate ) ) << c.what;
    }
}

TEST( VariableRangeEstimateTest, RecordsEveryUseThatNamesAVariable )
{
    std::unique_ptr<TransferFunctionSynthesizer> s =
        Build( 1, { { "A", "va", "vo" }, { "B", "", "vb" }, { "C", "nothing", "" } },
               { { "va", "q1*2" }, { "vo", "X" }, { "vb", "q1+Z" } } );
    const VariableRangeEstimate estimate( List( { { 1.0f, 3.0f } } ), *s );
    // Every transfer function is in both maps; B has no colour variable and C's has no
    // expression, so neither records a colour range.
    const std::vector<Entry> expected = {
        { "A_var_c", 2.0f, 6.0f }, { "A_var_o", -1.0f, 4.0f }, { "B_var_o", -2.0f, 9.0f } };
    EXPECT_EQ( expected, Entries( estimate ) );

    // The synthesizer is left as it was.
    EXPECT_TRUE( s->variableRange().empty() );
    // The corner values were 1 and 3 for q1, so reading 0 shows that the estimate did not leave
    // its inputs behind in the caller's variables.
    EXPECT_EQ( 0.0f, s->variableValue( "q1" ) );
    EXPECT_EQ( 0.0f, s->variableValue( "X" ) );

    // Used as a VariableRange: copied and packed into a reply.
    VariableRange reply;
    reply = estimate;
    EXPECT_EQ( expected, Entries( reply ) );
    // 16 + 3 * 2 * 20 = 136 bytes: three entries in each of the two maps, with names of 7
    // characters.
    EXPECT_EQ( 16u + 3u * 2u * ( 7u + 13u ), reply.byteSize() );
}

TEST( VariableRangeEstimateTest, DefaultsAndParameterFile )
{
    const FilterInformationList list = List( { { -4.0f, 8.0f }, { 100.0f, 200.0f } } );
    TransferFunctionSynthesizerCreator creator;
    creator.setNumberOfComponents( 2 );
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    // Without a request or parameter file the creator still supplies a C1 and an O1, and both
    // ranges equal that of q1. The second component's 100 to 200 must not show up.
    const std::vector<Entry> defaults = { { "C1_var_c", -4.0f, 8.0f }, { "O1_var_o", -4.0f, 8.0f } };
    EXPECT_EQ( defaults, Entries( VariableRangeEstimate( list, *s ) ) );

    ParameterFileReader reader;
    // Stops the test when the file cannot be read, since the expectations below depend on its
    // contents.
    ASSERT_TRUE( reader.read( std::string( GLIM_TEST_DATA_DIR ) + "/app/tf_basic.txt" ) );
    creator.setParameterFile( reader );
    s.reset( creator.createSynthesizer() );
    // The file changes the opacity variable's range to twice that of q1: -8 to 16 instead of -4 to
    // 8.
    const std::vector<Entry> file = { { "C1_var_c", -4.0f, 8.0f }, { "O1_var_o", -8.0f, 16.0f } };
    EXPECT_EQ( file, Entries( VariableRangeEstimate( list, *s ) ) );

    // A data set without components: the component variables stay 0.
    const std::vector<Entry> none = { { "C1_var_c", 0.0f, 0.0f }, { "O1_var_o", 0.0f, 0.0f } };
    EXPECT_EQ( none, Entries( VariableRangeEstimate( FilterInformationList(), *s ) ) );
}

TEST( VariableRangeEstimateTest, NoTransferFunctionsRecordNothing )
{
    // An expression alone records nothing: v is defined, but no transfer function names it.
    std::unique_ptr<TransferFunctionSynthesizer> s = Build( 1, {}, { { "v", "q1" } } );
    EXPECT_TRUE( VariableRangeEstimate( List( { { 0.0f, 1.0f } } ), *s ).empty() );
    TransferFunctionSynthesizer empty;
    EXPECT_TRUE( VariableRangeEstimate( List( {} ), empty ).empty() );
}
