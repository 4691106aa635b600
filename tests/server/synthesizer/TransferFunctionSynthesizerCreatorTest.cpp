/*
 * Checks how transfer function definitions travel from their source to a synthesizer. A creator
 * starts with default definitions, replaces them from a parameter file or a client request, turns
 * them into separate maps for colour and opacity use, and builds synthesizers from them. The first
 * tests look at the creator's own state, its maps and its table readers; the later ones build
 * synthesizers and evaluate expressions, colours and opacities through them. No creator is shared
 * between tests, but the order of calls within a test matters: a range set after a file overrides
 * the file's ranges, one set before it does not.
 */
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "server/protocol/ClientMessage.h"
#include "server/data/FilterInformationFile.h"
#include "server/app/ParameterFileReader.h"
#include "server/cell/TetrahedralCell.h"

#include "tests/server/synthesizer/SynthesizerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

typedef TransferFunctionSynthesizerCreator Creator;

// GLIM_TEST_DATA_DIR has to be defined by the build as a string; the parameter files are looked
// for in its app directory.
std::string DataPath( const char* name )
{
    return std::string( GLIM_TEST_DATA_DIR ) + "/app/" + name;
}

// Uses EXPECT rather than ASSERT because a gtest ASSERT can only return from a void function.
// After a failed read the test is marked as failed and still gets the reader, so further
// mismatches may follow from the first.
ParameterFileReader ReadParameters( const char* name )
{
    ParameterFileReader reader;
    EXPECT_TRUE( reader.read( DataPath( name ) ) ) << name;
    return reader;
}

// Widens each byte to int, so that tables compare with plain integer lists and a mismatch is
// printed as numbers instead of characters.
std::vector<int> Bytes( const qiv::ValueArray<unsigned char>& table )
{
    std::vector<int> out;
    for ( uint64_t i = 0; i < table.size(); ++i )
    {
        out.push_back( table[i] );
    }
    return out;
}

// The copies are compared with ==, so expected values must match exactly: infinities compare
// equal, but a NaN in a table would never match.
std::vector<float> Floats( const qiv::ValueArray<float>& table )
{
    return std::vector<float>( table.data(), table.data() + table.size() );
}

// One row per transfer function. An empty variable name means that the definition does not serve
// that use: a colour definition has no opacity variable and the other way round.
struct Expected
{
    const char* name;
    int kind;
    const char* colorVariable;
    const char* opacityVariable;
};

// Compares in list order, so the order of the definitions is checked too. The ASSERT on the size
// keeps the loop within both lists, but it leaves only this helper; the calling test carries on
// afterwards.
void ExpectFunctions( const Creator& creator, const std::vector<Expected>& expected )
{
    const auto& functions = creator.transferFunctions();
    ASSERT_EQ( expected.size(), functions.size() );
    for ( size_t i = 0; i < expected.size(); ++i )
    {
        EXPECT_EQ( expected[i].name, functions[i].name() ) << i;
        EXPECT_EQ( expected[i].kind, functions[i].kind() ) << i;
        EXPECT_EQ( expected[i].colorVariable, functions[i].colorVariable() ) << i;
        EXPECT_EQ( expected[i].opacityVariable, functions[i].opacityVariable() ) << i;
    }
}

// The state of a creator that has taken no definitions: one colour and one opacity function, both
// driven by the first component q1. Tests of refused files use it to show that nothing was
// changed.
void ExpectDefaults( const Creator& creator )
{
    ExpectFunctions( creator, { { "C1", 1, "_C1_var_c", "" }, { "O1", 1, "", "_O1_var_o" } } );
    const Creator::VariableExpressionList pairs = { { "_C1_var_c", "q1" }, { "_O1_var_o", "q1" } };
    EXPECT_EQ( pairs, creator.variableExpressions() );
    EXPECT_EQ( "C1", creator.colorSynthesis() );
    EXPECT_EQ( "O1", creator.opacitySynthesis() );
}

// Sets only the name, kind and variables. Ranges, tables, expressions and resolution stay as the
// parameter class initialises them, so a test that depends on one of these sets it afterwards.
NamedTransferFunctionParameter RequestFunction( const char* name, int kind, const char* color_variable,
                                                const char* opacity_variable )
{
    NamedTransferFunctionParameter p;
    p.setName( name );
    p.setKind( kind );
    p.setColorVariable( color_variable );
    p.setOpacityVariable( opacity_variable );
    return p;
}

} // end of namespace

TEST( TransferFunctionSynthesizerCreatorTest, Defaults )
{
    Creator creator;
    ExpectDefaults( creator );
    EXPECT_TRUE( creator.componentVariables().empty() );
    // There is no synthesizer to return until createSynthesizer has been called.
    EXPECT_EQ( nullptr, creator.synthesizer() );
    for ( const NamedTransferFunction& f : creator.transferFunctions() )
    {
        // The resolution field is 0 although the default tables have 256 entries, so the table
        // size must be taken from the maps and not from this field.
        EXPECT_EQ( 0, f.resolution() );
        EXPECT_EQ( "", f.redExpression() );
        EXPECT_EQ( "", f.opacityExpression() );
        EXPECT_EQ( 0.0f, f.colorMin() );
        EXPECT_EQ( 0.0f, f.colorMax() );
        EXPECT_EQ( 0.0f, f.opacityMin() );
        EXPECT_EQ( 0.0f, f.opacityMax() );
        // The default ramps: blue to red, 0 to 1.
        ASSERT_EQ( 256u, f.colorMap().resolution() );
        const auto& colors = f.colorMap().table();
        // Three bytes per entry: 256 * 3 = 768, and the last entry starts at 255 * 3 = 765.
        ASSERT_EQ( 768u, colors.size() );
        EXPECT_EQ( ( std::vector<int>{ 0, 0, 255 } ), std::vector<int>( { colors[0], colors[1], colors[2] } ) );
        EXPECT_EQ( ( std::vector<int>{ 255, 0, 0 } ), std::vector<int>( { colors[765], colors[766], colors[767] } ) );
        ASSERT_EQ( 256u, f.opacityMap().table().size() );
        EXPECT_EQ( 0.0f, f.opacityMap().table()[0] );
        EXPECT_EQ( 1.0f, f.opacityMap().table()[255] );
    }
}

// Component names count from 1 while the indices they map to count from 0, so q12 stands for
// component 11.
TEST( TransferFunctionSynthesizerCreatorTest, ComponentVariables )
{
    Creator creator;
    creator.setNumberOfComponents( 12 );
    const auto& map = creator.componentVariables();
    ASSERT_EQ( 12u, map.size() );
    // Copying the map into a vector of pairs makes its iteration order part of the check. Names
    // sort as text, which puts q10, q11 and q12 before q2.
    typedef std::vector<std::pair<std::string, uint64_t>> Entries;
    const Entries order = { { "q1", 0 }, { "q10", 9 }, { "q11", 10 }, { "q12", 11 }, { "q2", 1 }, { "q3", 2 },
                            { "q4", 3 }, { "q5", 4 },  { "q6", 5 },   { "q7", 6 },   { "q8", 7 }, { "q9", 8 } };
    static_assert( std::is_same<Creator::ComponentVariableMap, TransferFunctionSynthesizer::ComponentMap>::value,
                   "the creator hands its component map to the synthesizer as it stands" );
    EXPECT_EQ( order, Entries( map.begin(), map.end() ) );

    // The last value is the smallest 32-bit int. It is written as a difference because 2147483648
    // does not fit an int, so negating it would not give an int literal.
    for ( int n : { 0, -1, -2147483647 - 1 } )
    {
        // Filling the map first shows that a count of zero or less empties it, rather than leaving
        // the earlier names in place.
        creator.setNumberOfComponents( 3 );
        creator.setNumberOfComponents( n );
        EXPECT_TRUE( creator.componentVariables().empty() ) << n;
    }

    FilterInformationFile file;
    file.setComponentCount( 2 );
    // The overload for a filter information file takes the component count from the file and gives
    // the same kind of map, replacing what was there.
    creator.setNumberOfComponents( file );
    const Creator::ComponentVariableMap two = { { "q1", 0 }, { "q2", 1 } };
    EXPECT_EQ( two, creator.componentVariables() );
}

TEST( TransferFunctionSynthesizerCreatorTest, ParameterFileDefinesTableFunctions )
{
    Creator creator;
    creator.setNumberOfComponents( 1 );
    creator.setParameterFile( ReadParameters( "tf_basic.txt" ) );
    // The colour and the opacity definition come out as two functions, each with a variable for
    // its own use only.
    ExpectFunctions( creator, { { "C1", 1, "_F1_VAR_C", "" }, { "O1", 1, "", "_F1_VAR_O" } } );
    const Creator::VariableExpressionList pairs = { { "_F1_VAR_C", "q1" }, { "_F1_VAR_O", "q1*2" } };
    EXPECT_EQ( pairs, creator.variableExpressions() );
    EXPECT_EQ( "C1", creator.colorSynthesis() );
    EXPECT_EQ( "O1", creator.opacitySynthesis() );
    EXPECT_EQ( 1u, creator.componentVariables().size() );

    const NamedTransferFunction& c = creator.transferFunctions()[0];
    EXPECT_EQ( 4, c.resolution() );
    EXPECT_EQ( -1.5f, c.colorMin() );
    EXPECT_EQ( 2.5f, c.colorMax() );
    EXPECT_EQ( 0.0f, c.opacityMin() );
    EXPECT_EQ( 0.0f, c.opacityMax() );
    EXPECT_EQ( 4u, c.colorMap().resolution() );
    EXPECT_EQ( -1.5f, c.colorMap().minValue() );
    EXPECT_EQ( 2.5f, c.colorMap().maxValue() );
    EXPECT_EQ( ( std::vector<int>{ 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255 } ), Bytes( c.colorMap().table() ) );
    // The opacity map is the default ramp at the file's resolution.
    EXPECT_EQ( 4u, c.opacityMap().resolution() );
    const std::vector<float> ramp = Floats( c.opacityMap().table() );
    ASSERT_EQ( 4u, ramp.size() );
    // Entry i of the default ramp over n entries is i / (n - 1). With n = 4 the second entry is
    // 1/3, which has no exact float value and is therefore compared with a tolerance.
    EXPECT_EQ( 0.0f, ramp[0] );
    EXPECT_FLOAT_EQ( 1.0f / 3.0f, ramp[1] );
    EXPECT_EQ( 1.0f, ramp[3] );

    const NamedTransferFunction& o = creator.transferFunctions()[1];
    EXPECT_EQ( 0.0f, o.colorMin() );
    EXPECT_EQ( 0.0f, o.colorMax() );
    EXPECT_EQ( 0.0f, o.opacityMin() );
    EXPECT_EQ( 10.0f, o.opacityMax() );
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 0.5f, 0.75f, 1.0f } ), Floats( o.opacityMap().table() ) );
    EXPECT_EQ( 10.0f, o.opacityMap().maxValue() );
    // The opacity definition carries the default colour ramp at its own resolution: 4 entries of 3
    // bytes. Byte 2 is the blue of the first entry, 255 as the ramp starts at blue.
    EXPECT_EQ( 12u, o.colorMap().table().size() );
    EXPECT_EQ( 255, o.colorMap().table()[2] );
}

TEST( TransferFunctionSynthesizerCreatorTest, ParameterFileProbing )
{
    Creator creator;
    creator.setParameterFile( ReadParameters( "tf_probing.txt" ) );
    // Colour definitions in ascending n, then the opacity ones; incomplete ones, n = 100 and keys
    // with leading zeros are never taken.
    ExpectFunctions( creator,
                     { { "A", 1, "_F2_VAR_C", "" }, { "B", 1, "_F7_VAR_C", "" }, { "P", 1, "", "_F5_VAR_O" } } );
    const Creator::VariableExpressionList pairs = {
        { "_F2_VAR_C", "q2" }, { "_F7_VAR_C", "X" }, { "_F5_VAR_O", "q1+q2" } };
    EXPECT_EQ( pairs, creator.variableExpressions() );
    // The synthesis text may combine several functions; it names them by their definition names,
    // not by their variables.
    EXPECT_EQ( "A*B", creator.colorSynthesis() );
    EXPECT_EQ( "P", creator.opacitySynthesis() );
    // 300 -> 44, -1 -> 255, 256 -> 0, 1.5 -> 1, an empty field repeats the entry before it.
    EXPECT_EQ( ( std::vector<int>{ 44, 255, 0, 1, 1, 9 } ),
               Bytes( creator.transferFunctions()[1].colorMap().table() ) );
    EXPECT_EQ( ( std::vector<float>{ 0.25f, 0.25f } ), Floats( creator.transferFunctions()[2].opacityMap().table() ) );
    EXPECT_EQ( -1.0f, creator.transferFunctions()[2].opacityMin() );
}

// A parameter file is taken as a whole or not at all. If its definitions cannot be used, the
// creator keeps what it had, whether that is the defaults or the definitions of an earlier file.
TEST( TransferFunctionSynthesizerCreatorTest, IncompleteParameterFileKeepsEarlierDefinitions )
{
    const char* const files[] = { "tf_no_synthesis.txt", "params_syntax.txt" };
    for ( const char* name : files )
    {
        Creator creator;
        creator.setParameterFile( ReadParameters( name ) );
        ExpectDefaults( creator );
    }
    // The same creator reads a usable file and then an unusable one; the opacity variable of the
    // first file must still be there.
    Creator creator;
    creator.setParameterFile( ReadParameters( "tf_basic.txt" ) );
    creator.setParameterFile( ReadParameters( "tf_no_synthesis.txt" ) );
    EXPECT_EQ( 2u, creator.transferFunctions().size() );
    EXPECT_EQ( "_F1_VAR_O", creator.transferFunctions()[1].opacityVariable() );

    // A resolution no table can have is refused with a message.
    Creator refused;
    // gtest allows one capture of a stream at a time, so each capture has to be ended by
    // GetCapturedStderr before another one starts.
    testing::internal::CaptureStderr();
    refused.setParameterFile( ReadParameters( "tf_bad_resolution.txt" ) );
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, message.find( "TF_RESOLUTION -3 is outside [2, 65536]" ) ) << message;
    ExpectDefaults( refused );
}

// A colour and an opacity definition of one name each keep their own side of it.
TEST( TransferFunctionSynthesizerCreatorTest, SameNamedColourAndOpacityDefinitionsKeepTheirOwnSides )
{
    Creator creator;
    creator.setNumberOfComponents( 1 );
    creator.setParameterFile( ReadParameters( "tf_same_name.txt" ) );
    ExpectFunctions( creator, { { "T", 1, "_F1_VAR_C", "" }, { "T", 1, "", "_F1_VAR_O" } } );
    // The maps are keyed by name, so the two definitions called T share one key. The colour maps
    // take the definition with a colour variable and the opacity maps the one with an opacity
    // variable.
    const Creator::SynthesisMaps maps = creator.synthesisMaps();
    ASSERT_EQ( 1u, maps.color.size() );
    ASSERT_EQ( 1u, maps.opacity.size() );
    EXPECT_EQ( "_F1_VAR_C", maps.colorVariables.at( "T" ) );
    EXPECT_EQ( "_F1_VAR_O", maps.opacityVariables.at( "T" ) );
    const glim::TransferFunction& color = maps.color.at( "T" );
    EXPECT_EQ( ( std::vector<int>{ 10, 20, 30, 40, 50, 60 } ), Bytes( color.colorMap().table() ) );
    EXPECT_EQ( 4.0f, color.colorMap().maxValue() );
    const glim::TransferFunction& opacity = maps.opacity.at( "T" );
    EXPECT_EQ( ( std::vector<float>{ 0.125f, 0.875f } ), Floats( opacity.opacityMap().table() ) );
    EXPECT_EQ( 5.0f, opacity.opacityMap().minValue() );
    // This range belongs to the colour table inside the opacity use: both tables of a use are
    // looked up over the range of that use.
    EXPECT_EQ( 6.0f, opacity.colorMap().maxValue() );
    const Creator::NameMap expressions = { { "_F1_VAR_C", "q1" }, { "_F1_VAR_O", "q1*3" } };
    EXPECT_EQ( expressions, maps.expressions );

    // Particles take the colour definition's table, not a grey of no variable.
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    // Capturing standard output keeps whatever the pruning prints out of the test log; the text
    // itself is not checked.
    testing::internal::CaptureStdout();
    s->removeUnusedTransferFunctions();
    testing::internal::GetCapturedStdout();
    // The two values lie at the ends of the colour range, so they must give the first and the last
    // table entry with no interpolation between entries.
    const struct
    {
        float q1;
        std::vector<int> rgb;
    } points[] = { { 0.0f, { 10, 20, 30 } }, { 4.0f, { 40, 50, 60 } } };
    for ( const auto& p : points )
    {
        // All five nodes get the same q1, so interpolation inside the cell gives that value at any
        // local point.
        synthesizer_test::TetraVolume volume( std::vector<float>( 5, p.q1 ) );
        glim::TetrahedralCell<float> cell( &volume.volume );
        cell.bind( 0, 0 );
        // The centre of the tetrahedron: each of the four nodes has weight 0.25.
        cell.setLocalPoint( qiv::Vector3<float>( 0.25f, 0.25f, 0.25f ) );
        // A start colour that neither expected result contains, so a call that leaves the array
        // untouched shows up as a failure.
        unsigned char rgb[3] = { 7, 7, 7 };
        s->colorAtPoint( rgb, cell, 0, qiv::Vector3<float>( 0.0f, 0.0f, 0.0f ) );
        EXPECT_EQ( p.rgb, std::vector<int>( rgb, rgb + 3 ) ) << p.q1;
    }

    // A later function of the name replaces each side it has a variable for.
    const struct
    {
        const char* color_variable;
        const char* opacity_variable;
        const char* color_kept;
        const char* opacity_kept;
    } later[] = { { "c2", "o2", "c2", "o2" }, { "", "o2", "c1", "o2" }, { "c2", "", "c2", "o1" } };
    // Each round defines T twice, first with c1 and o1. In the second row the later function has
    // no colour variable, so colour stays with c1 while opacity moves on to o2.
    for ( const auto& c : later )
    {
        Creator request;
        request.setRequest( { RequestFunction( "T", 1, "c1", "o1" ),
                              RequestFunction( "T", 1, c.color_variable, c.opacity_variable ) },
                            {}, "T", "T" );
        const Creator::SynthesisMaps replaced = request.synthesisMaps();
        EXPECT_EQ( c.color_kept, replaced.colorVariables.at( "T" ) ) << c.color_variable << c.opacity_variable;
        EXPECT_EQ( c.opacity_kept, replaced.opacityVariables.at( "T" ) ) << c.color_variable << c.opacity_variable;
    }
}

TEST( TransferFunctionSynthesizerCreatorTest, SynthesisMapsOfTableFunctions )
{
    Creator creator;
    creator.setParameterFile( ReadParameters( "tf_basic.txt" ) );
    const Creator::SynthesisMaps maps = creator.synthesisMaps();
    const NamedTransferFunction& c1 = creator.transferFunctions()[0];
    // Colour use looks up both tables over the colour range, opacity use over the opacity range;
    // the tables themselves are shared, not rebuilt.
    const glim::TransferFunction& color = maps.color.at( "C1" );
    // The file gives C1 a colour range of -1.5 to 2.5 and leaves its opacity range at 0 to 0. For
    // colour use the first one is applied to the opacity table as well.
    EXPECT_EQ( -1.5f, color.colorMap().minValue() );
    EXPECT_EQ( 2.5f, color.opacityMap().maxValue() );
    // Compares addresses, not contents: the map has to refer to the very table the creator holds.
    EXPECT_EQ( c1.colorMap().table().data(), color.colorMap().table().data() );
    const glim::TransferFunction& opacity = maps.opacity.at( "C1" );
    EXPECT_EQ( 0.0f, opacity.colorMap().minValue() );
    EXPECT_EQ( 0.0f, opacity.opacityMap().maxValue() );
    EXPECT_EQ( c1.opacityMap().table().data(), opacity.opacityMap().table().data() );
    // The creator's own maps keep their ranges.
    EXPECT_EQ( -1.5f, c1.colorMap().minValue() );
    EXPECT_EQ( 0.0f, c1.opacityMap().maxValue() );
    EXPECT_EQ( "_F1_VAR_C", maps.colorVariables.at( "C1" ) );
    // A function without a variable for a use still has an entry under its name, with empty text,
    // so at() finds it instead of throwing.
    EXPECT_EQ( "", maps.opacityVariables.at( "C1" ) );
    EXPECT_EQ( "", maps.colorVariables.at( "O1" ) );

    // setRange reaches every definition, the file's too; the tables are looked up over it.
    creator.setRange( -4.0f, 8.0f );
    for ( const NamedTransferFunction& f : creator.transferFunctions() )
    {
        EXPECT_EQ( -4.0f, f.colorMin() );
        EXPECT_EQ( 8.0f, f.colorMax() );
        EXPECT_EQ( -4.0f, f.opacityMin() );
        EXPECT_EQ( 8.0f, f.opacityMax() );
    }
    // The maps are asked for again because those taken before setRange describe the earlier
    // ranges.
    const Creator::SynthesisMaps ranged = creator.synthesisMaps();
    EXPECT_EQ( -4.0f, ranged.opacity.at( "O1" ).opacityMap().minValue() );
    EXPECT_EQ( 8.0f, ranged.color.at( "C1" ).colorMap().maxValue() );
}

TEST( TransferFunctionSynthesizerCreatorTest, RequestReplacesTheDefinition )
{
    // Two functions of different kinds in one request: T1 is looked up in tables, while E is
    // sampled from its expressions.
    ClientMessage request;
    NamedTransferFunctionParameter table = RequestFunction( "T1", 1, "c1", "o1" );
    table.setColorRange( 1.0f, 3.0f );
    table.setOpacityRange( 2.0f, 4.0f );
    table.opacityMap().addPoint( 0.5f, 0.25f );
    request.transferFunctions().push_back( table );
    NamedTransferFunctionParameter expression = RequestFunction( "E", 7, "", "oe" );
    expression.setRedExpression( "x" );
    expression.setGreenExpression( "255-x" );
    expression.setBlueExpression( "0" );
    expression.setOpacityExpression( "x/255" );
    expression.setResolution( 2 );
    expression.setColorRange( 0.0f, 255.0f );
    expression.setOpacityRange( 0.0f, 255.0f );
    request.transferFunctions().push_back( expression );
    // The variable c1 is given twice on purpose. The creator's list keeps both pairs in order,
    // while the expression map has one entry per name and takes the later, q3.
    request.variableExpressions() = { { "c1", "q1" }, { "o1", "q2*X" }, { "c1", "q3" } };
    request.setReservedText( "unused" );
    request.setColorSynthesis( "T1" );
    request.setOpacitySynthesis( "E*T1" );

    Creator creator;
    creator.setNumberOfComponents( 3 );
    creator.setRequest( request );
    // Kind 7 is not a kind: it becomes 0.
    ExpectFunctions( creator, { { "T1", 1, "c1", "o1" }, { "E", 0, "", "oe" } } );
    const Creator::VariableExpressionList pairs = { { "c1", "q1" }, { "o1", "q2*X" }, { "c1", "q3" } };
    EXPECT_EQ( pairs, creator.variableExpressions() );
    EXPECT_EQ( "T1", creator.colorSynthesis() );
    EXPECT_EQ( "E*T1", creator.opacitySynthesis() );
    EXPECT_EQ( 3u, creator.componentVariables().size() );

    const NamedTransferFunction& t1 = creator.transferFunctions()[0];
    // The request never set a resolution for T1, so this is the value the parameter starts with.
    EXPECT_EQ( 256, t1.resolution() );
    EXPECT_EQ( 3.0f, t1.colorMax() );
    EXPECT_EQ( 2.0f, t1.opacityMin() );
    // The table block is shared with the request's parameter, so taking over a request does not
    // duplicate the table data.
    EXPECT_EQ( table.colorMap().table().data(), t1.colorMap().table().data() );
    ASSERT_EQ( 1u, t1.opacityMap().points().size() );
    EXPECT_EQ( 0.25f, t1.opacityMap().points()[0].opacity );
    const NamedTransferFunction& e = creator.transferFunctions()[1];
    EXPECT_EQ( "255-x", e.greenExpression() );
    EXPECT_EQ( "x/255", e.opacityExpression() );
    EXPECT_EQ( 2, e.resolution() );

    const Creator::SynthesisMaps maps = creator.synthesisMaps();
    EXPECT_EQ( "q3", maps.expressions.at( "c1" ) );
    EXPECT_EQ( 2u, maps.expressions.size() );
    // The expression kind is sampled at its resolution over each range.
    const glim::TransferFunction& sampled = maps.color.at( "E" );
    // Resolution 2 over 0 to 255 samples x at both ends. At x = 0 the colour is (0, 255, 0), at x
    // = 255 it is (255, 0, 0), and x/255 gives the opacities 0 and 1.
    EXPECT_EQ( ( std::vector<int>{ 0, 255, 0, 255, 0, 0 } ), Bytes( sampled.colorMap().table() ) );
    EXPECT_EQ( ( std::vector<float>{ 0.0f, 1.0f } ), Floats( sampled.opacityMap().table() ) );
    // After setRange it is sampled over the new range: 510 gives red 254 and green -255 -> 1.
    creator.setRange( 0.0f, 510.0f );
    // Held as a copy, so that the function does not depend on how long the maps returned by the
    // call live.
    const glim::TransferFunction resampled = creator.synthesisMaps().color.at( "E" );
    EXPECT_EQ( ( std::vector<int>{ 0, 255, 0, 254, 1, 0 } ), Bytes( resampled.colorMap().table() ) );
    EXPECT_EQ( 510.0f, resampled.colorMap().maxValue() );

    // A later request replaces everything it carries; an empty one leaves nothing.
    creator.setRequest( ClientMessage() );
    EXPECT_TRUE( creator.transferFunctions().empty() );
    EXPECT_TRUE( creator.variableExpressions().empty() );
    EXPECT_EQ( "", creator.colorSynthesis() );
    // The component count is not part of a request, so the three names set earlier survive an
    // empty one.
    EXPECT_EQ( 3u, creator.componentVariables().size() );
}

TEST( TransferFunctionSynthesizerCreatorTest, ExpressionResolutionIsBounded )
{
    // The limits 2 and 65536 are themselves allowed and pass without a message. Anything outside
    // moves to the nearer limit and is reported: 1 becomes 2, 65537 becomes 65536.
    const struct
    {
        int64_t resolution;
        uint64_t samples;
        bool reported;
    } cases[] = { { 2, 2, false },      { 65536, 65536, false }, { 1, 2, true },
                  { 0, 2, true },       { -1, 2, true },         { 65537, 65536, true },
                  { 2147483647, 65536, true }, { -2147483647 - 1, 2, true } };
    for ( const auto& c : cases )
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.samples, Creator::BoundedResolution( c.resolution, "E" ) ) << c.resolution;
        const std::string message = testing::internal::GetCapturedStderr();
        // Checks both directions: a message where the value was changed and none where it was
        // kept. The searched text also shows that the function's name is passed on into the
        // message.
        EXPECT_EQ( c.reported, message.find( "transfer function 'E' is outside [2, 65536]" ) != std::string::npos )
            << c.resolution << ": " << message;
    }

    // A negative resolution would widen to a huge sample count: the maps get the bound instead.
    NamedTransferFunctionParameter p = RequestFunction( "E", 0, "", "" );
    p.setRedExpression( "x" );
    p.setColorRange( 0.0f, 1.0f );
    Creator creator;
    creator.setRequest( { p }, {}, "E", "E" );
    // As a broken decoder might leave it, past the parameter's own check.
    const_cast<NamedTransferFunction&>( creator.transferFunctions()[0] ).setResolution( -1 );
    testing::internal::CaptureStderr();
    const Creator::SynthesisMaps maps = creator.synthesisMaps();
    testing::internal::GetCapturedStderr();
    // The resolution of -1 is raised to 2, which gives 2 opacities and 2 * 3 = 6 colour bytes.
    EXPECT_EQ( 2u, maps.color.at( "E" ).opacityMap().table().size() );
    EXPECT_EQ( 6u, maps.opacity.at( "E" ).colorMap().table().size() );
}

TEST( TransferFunctionSynthesizerCreatorTest, TableTexts )
{
    // The entry count here is the number of bytes, not of colours. Each value is cut to its
    // integer part and keeps its low byte, so 511 gives 255, -256 gives 0 and 1.9 gives 1. Numbers
    // too large for an integer end as 255 or 0, depending on the sign. A field is read up to the
    // first character that does not belong to the number, so "4;5" gives 4.
    const struct
    {
        const char* text;
        uint64_t entries;
        std::vector<int> bytes;
    } colors[] = {
        { "1,2,3", 3, { 1, 2, 3 } },
        { "1,2,3,", 3, { 1, 2, 3 } },
        { "1,2,3,4,5", 3, { 1, 2, 3 } },         // numbers beyond the entries are ignored
        { "1,2", 5, { 1, 2, 2, 2, 2 } },         // a short text never reads past its end
        { "", 3, { 0, 0, 0 } },
        { ",5,", 3, { 0, 5, 5 } },               // a first field without a number gives 0
        { "7,x,8", 3, { 7, 7, 8 } },
        { " 9, +10,-2", 3, { 9, 10, 254 } },
        { "300,-1,256,511,-256,1.9", 6, { 44, 255, 0, 255, 0, 1 } },
        { "99999999999999999999999,-99999999999999999999999", 2, { 255, 0 } },
        { "4;5,6", 2, { 4, 6 } },
        { "1,2", 0, {} },
    };
    for ( const auto& c : colors )
    {
        EXPECT_EQ( c.bytes, Bytes( Creator::ReadColorTable( c.text, c.entries ) ) ) << '"' << c.text << '"';
    }

    // Opacities are neither wrapped nor limited to 0 to 1: -0.5 and 20 stay as they are, and 1e60
    // becomes infinity as it exceeds the float range. In "abc,,0.5" the first field has no number
    // and gives 0, the empty second one repeats that 0, and the third gives 0.5.
    const struct
    {
        const char* text;
        uint64_t entries;
        std::vector<float> values;
    } opacities[] = {
        { "0,0.5,0.75,1", 4, { 0.0f, 0.5f, 0.75f, 1.0f } },
        { "1e-1,-.5,2E1", 3, { 0.1f, -0.5f, 20.0f } },
        { "0.25", 3, { 0.25f, 0.25f, 0.25f } },
        { "abc,,0.5", 3, { 0.0f, 0.0f, 0.5f } },
        { "1e60", 1, { HUGE_VALF } },
    };
    for ( const auto& c : opacities )
    {
        EXPECT_EQ( c.values, Floats( Creator::ReadOpacityTable( c.text, c.entries ) ) ) << '"' << c.text << '"';
    }
}

namespace
{

// The names come in the order of the map, so the expected lists must be written in that order.
std::vector<std::string> Keys( const TransferFunctionSynthesizer::TransferFunctionMap& map )
{
    std::vector<std::string> out;
    for ( const auto& entry : map )
    {
        out.push_back( entry.first );
    }
    return out;
}

// Keeps the order of the variable list. The test for a null name is needed because a std::string
// must not be built from a null pointer.
std::vector<std::string> VariableNames( const TransferFunctionSynthesizer& s )
{
    std::vector<std::string> out;
    for ( const FuncParser::Function& v : s.variableList() )
    {
        out.push_back( v->name() ? v->name() : "" );
    }
    return out;
}

// Evaluates with the values last given to setVariableValue, so those calls have to come first. An
// unknown variable makes at() throw, which fails the test.
double Evaluate( const TransferFunctionSynthesizer& s, const std::string& variable )
{
    return s.variableFunctionMap().at( variable )->evaluate();
}

} // end of namespace

TEST( TransferFunctionSynthesizerCreatorTest, DefaultsBuildTheFirstComponentSynthesizer )
{
    Creator creator;
    FilterInformationFile file;
    file.setComponentCount( 2 );
    creator.setNumberOfComponents( file );
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    ASSERT_TRUE( s );
    // The creator only remembers the synthesizer it made last; the caller owns it and has to
    // delete it, here through the unique_ptr.
    EXPECT_EQ( s.get(), creator.synthesizer() );
    // Both transfer functions serve both uses until pruning.
    EXPECT_EQ( ( std::vector<std::string>{ "C1", "O1" } ), Keys( s->transferFunctionMapColor() ) );
    EXPECT_EQ( ( std::vector<std::string>{ "C1", "O1" } ), Keys( s->transferFunctionMapOpacity() ) );
    // Empty variable names have no expression and are dropped.
    const TransferFunctionSynthesizer::NameMap color = { { "C1", "_C1_var_c" } };
    const TransferFunctionSynthesizer::NameMap opacity = { { "O1", "_O1_var_o" } };
    EXPECT_EQ( color, s->colorVariableMap() );
    EXPECT_EQ( opacity, s->opacityVariableMap() );
    const TransferFunctionSynthesizer::NameMap expressions = { { "_C1_var_c", "q1" }, { "_O1_var_o", "q1" } };
    EXPECT_EQ( expressions, s->variableExpressionMap() );
    const TransferFunctionSynthesizer::ComponentMap components = { { "q1", 0 }, { "q2", 1 } };
    EXPECT_EQ( components, s->componentVariableMap() );
    // The list starts with the coordinates, followed by the components, the transfer function
    // names and the variables in use: 3 + 2 + 2 + 2 = 9 entries.
    EXPECT_EQ( ( std::vector<std::string>{ "X", "Y", "Z", "q1", "q2", "C1", "O1", "_C1_var_c", "_O1_var_o" } ),
               VariableNames( *s ) );
    EXPECT_EQ( "C1", s->colorTransferFunctionSynthesis() );
    EXPECT_EQ( "O1", s->opacityTransferFunctionSynthesis() );
    // The first component drives both variables.
    s->setVariableValue( "q1", 0.75f );
    EXPECT_EQ( 0.75, Evaluate( *s, "_C1_var_c" ) );
    EXPECT_EQ( 0.75, Evaluate( *s, "_O1_var_o" ) );

    // Every call makes a new one; the earlier one stays the caller's.
    std::unique_ptr<TransferFunctionSynthesizer> t( creator.createSynthesizer() );
    EXPECT_NE( s.get(), t.get() );
    EXPECT_EQ( t.get(), creator.synthesizer() );
    // Building the second synthesizer must leave the first one whole, with all nine of its
    // variables.
    EXPECT_EQ( 9u, s->variableList().size() );
}

TEST( TransferFunctionSynthesizerCreatorTest, ParameterFileBuildsItsSynthesizer )
{
    Creator creator;
    creator.setNumberOfComponents( 1 );
    // Set before the file is read, so that the file's ranges replace it. Called after the file,
    // setRange would win instead.
    creator.setRange( 0.0f, 100.0f );
    creator.setParameterFile( ReadParameters( "tf_basic.txt" ) );
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    EXPECT_EQ( ( std::vector<std::string>{ "C1", "O1" } ), Keys( s->transferFunctionMapColor() ) );
    const TransferFunctionSynthesizer::NameMap color = { { "C1", "_F1_VAR_C" } };
    const TransferFunctionSynthesizer::NameMap opacity = { { "O1", "_F1_VAR_O" } };
    EXPECT_EQ( color, s->colorVariableMap() );
    EXPECT_EQ( opacity, s->opacityVariableMap() );
    // The file's ranges, not the earlier setRange, hold for its transfer functions.
    const glim::TransferFunction& c1 = s->transferFunctionMapColor().at( "C1" );
    EXPECT_EQ( -1.5f, c1.colorMap().minValue() );
    EXPECT_EQ( 2.5f, c1.colorMap().maxValue() );
    EXPECT_EQ( ( std::vector<int>{ 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255 } ), Bytes( c1.colorMap().table() ) );
    // Looked up over the colour range: its top is the last entry.
    const qiv::RGBColor top = c1.colorMap().at( 2.5f );
    EXPECT_EQ( 255, top.red() );
    EXPECT_EQ( 255, top.green() );
    EXPECT_EQ( 255, top.blue() );
    const glim::TransferFunction& o1 = s->transferFunctionMapOpacity().at( "O1" );
    // The table 0, 0.5, 0.75, 1 spans 0 to 10, so 5 lies at position 5 / 10 * 3 = 1.5, halfway
    // between 0.5 and 0.75.
    EXPECT_EQ( 0.625f, o1.opacityMap().at( 5.0f ) );
    s->setVariableValue( "q1", 4.0f );
    EXPECT_EQ( 4.0, Evaluate( *s, "_F1_VAR_C" ) );
    EXPECT_EQ( 8.0, Evaluate( *s, "_F1_VAR_O" ) );
}

TEST( TransferFunctionSynthesizerCreatorTest, RequestBuildsItsSynthesizer )
{
    ClientMessage request;
    request.transferFunctions().push_back( RequestFunction( "Ta", 1, "ca", "" ) );
    request.transferFunctions().push_back( RequestFunction( "Tb", 1, "", "ob" ) );
    // The synthesizer keeps only expressions that a transfer function in use refers to, so the
    // third pair disappears. Blanks are dropped as well: "q2 + X" is stored as "q2+X".
    request.variableExpressions() = { { "ca", "q2 + X" }, { "ob", "q1*Y" }, { "unused", "q1" } };
    request.setColorSynthesis( "Ta" );
    request.setOpacitySynthesis( "Tb*0.5" );
    Creator creator;
    creator.setNumberOfComponents( 2 );
    creator.setRequest( request );
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    const TransferFunctionSynthesizer::NameMap expressions = { { "ca", "q2+X" }, { "ob", "q1*Y" } };
    EXPECT_EQ( expressions, s->variableExpressionMap() );
    EXPECT_EQ( "Tb*0.5", s->opacityTransferFunctionSynthesis() );
    s->setVariableValue( "q1", 3.0f );
    s->setVariableValue( "q2", 5.0f );
    s->setVariableValue( "X", 1.0f );
    s->setVariableValue( "Y", 2.0f );
    // With the values above, ca is 5 + 1 and ob is 3 * 2, so both come to 6.
    EXPECT_EQ( 6.0, Evaluate( *s, "ca" ) );
    EXPECT_EQ( 6.0, Evaluate( *s, "ob" ) );
    // In a synthesis expression the name of a transfer function is a variable that stands for its
    // looked-up value. Setting it directly tests the expression without a table: 0.5 * 0.5 = 0.25.
    s->setVariableValue( "Tb", 0.5f );
    EXPECT_EQ( 0.25, s->opacityFunction()->evaluate() );
}

TEST( TransferFunctionSynthesizerCreatorTest, MalformedParameterFileStillBuilds )
{
    Creator creator;
    creator.setNumberOfComponents( 1 );
    creator.setParameterFile( ReadParameters( "tf_malformed.txt" ) );
    // A definition without a name is still taken, under the empty name, and later appears as a key
    // of the synthesizer's map.
    ExpectFunctions( creator, { { "", 1, "_F1_VAR_C", "" }, { "O2", 1, "", "_F2_VAR_O" } } );
    const NamedTransferFunction& c = creator.transferFunctions()[0];
    EXPECT_EQ( 3, c.resolution() );
    EXPECT_EQ( 0.0f, c.colorMin() );
    EXPECT_EQ( HUGE_VALF, c.colorMax() );
    EXPECT_EQ( ( std::vector<int>{ 0, 0, 0, 0, 0, 255, 255, 255, 255 } ), Bytes( c.colorMap().table() ) );
    const NamedTransferFunction& o = creator.transferFunctions()[1];
    // NaN is unequal even to itself, so it needs isnan; the infinities around it can be compared
    // directly.
    EXPECT_TRUE( std::isnan( o.opacityMin() ) );
    EXPECT_EQ( -HUGE_VALF, o.opacityMax() );
    EXPECT_EQ( ( std::vector<float>{ HUGE_VALF, -HUGE_VALF, -HUGE_VALF } ), Floats( o.opacityMap().table() ) );

    // Faulty expressions are the synthesizer's to report; it is built all the same.
    testing::internal::CaptureStderr();
    std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
    testing::internal::GetCapturedStderr();
    // Stops the test here if nothing was built, as the next line uses the pointer.
    ASSERT_TRUE( s );
    EXPECT_EQ( ( std::vector<std::string>{ "", "O2" } ), Keys( s->transferFunctionMapColor() ) );
}

// A viewer's table block of fewer than two entries reaches the synthesizer unchanged; evaluation
// reads only the entries there are (none: black and transparent; one: that entry everywhere).
TEST( TransferFunctionSynthesizerCreatorTest, ShortRequestTablesEvaluateSafely )
{
    const struct
    {
        uint64_t entries;
        std::vector<unsigned char> rgb;
        std::vector<float> opacities;
        std::vector<int> color;
        float opacity;
    } cases[] = {
        { 0, {}, {}, { 0, 0, 0 }, 0.0f },
        { 1, { 255, 0, 255 }, { 0.375f }, { 255, 0, 255 }, 0.375f },
    };
    // The cell reads from this volume, so the volume is declared first and outlives it; both serve
    // every case.
    synthesizer_test::TetraVolume volume;
    glim::TetrahedralCell<float> cell( &volume.volume );
    for ( const auto& c : cases )
    {
        // Adds the entry count to each failure message, which tells the two cases apart.
        SCOPED_TRACE( c.entries );
        NamedTransferFunctionParameter p = RequestFunction( "T", 1, "c", "o" );
        // For zero entries the vectors are empty and data() may be null, so the count alone has to
        // keep the arrays from being read.
        p.setTables( c.entries, 0.0f, 1.0f, c.rgb.data(), c.opacities.data() );
        ClientMessage request;
        request.transferFunctions().push_back( p );
        request.variableExpressions() = { { "c", "q1" }, { "o", "q1" } };
        request.setColorSynthesis( "T" );
        request.setOpacitySynthesis( "T" );
        Creator creator;
        creator.setNumberOfComponents( 1 );
        creator.setRequest( request );
        std::unique_ptr<TransferFunctionSynthesizer> s( creator.createSynthesizer() );
        testing::internal::CaptureStdout();
        s->removeUnusedTransferFunctions();
        testing::internal::GetCapturedStdout();
        // The colour table has three bytes per entry, so dividing by 3 gives the entry count; it
        // must be 0 or 1 as in the request, not filled up to two.
        EXPECT_EQ( c.entries, s->transferFunctionMapColor().at( "T" ).colorMap().table().size() / 3 );

        // The cell has to be bound and given a local point before the synthesizer evaluates at it.
        // q1 is 0.5 there, the mean of 0.25, 0.75, 0.5 and 0.5, which lies inside the table range
        // and away from its ends.
        cell.bind( 0, 0 );
        cell.setLocalPoint( qiv::Vector3<float>( 0.25f, 0.25f, 0.25f ) );
        const qiv::Vector3<float> point( 0.0f, 0.0f, 0.0f );
        EXPECT_EQ( c.opacity, s->opacityAtPoint( cell, 0, point ) );
        EXPECT_EQ( c.opacity, s->cellOpacityWithRange( cell, 0, point ) );
        // Starting from a colour other than black shows that the case without entries really
        // writes black.
        unsigned char rgb[3] = { 7, 7, 7 };
        s->colorAtPoint( rgb, cell, 0, point );
        EXPECT_EQ( c.color, std::vector<int>( rgb, rgb + 3 ) );
        s->cellColorWithRange( rgb, cell, 0, point );
        EXPECT_EQ( c.color, std::vector<int>( rgb, rgb + 3 ) );
    }
}
