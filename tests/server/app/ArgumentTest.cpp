/*
 * Checks how command line words become the settings that Argument hands out. Each test builds a
 * Parsed from a list of words and reads the result through its argument member. The first test
 * fixes the values that hold when no words are given, a table then runs one short command line per
 * case, and the last test changes settings through the setters after parsing. The table cases lean
 * on those defaults, since an option that is left out or malformed may leave them in place.
 */
#include "server/app/Argument.h"

#include "tests/server/app/CommandLineWords.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Parsed = app_test::ParsedArgument;

TEST( Argument, NoArgumentsGiveTheDefaults )
{
    Parsed p( {} );
    // A reference into p, so p has to outlive it.
    const Argument& a = p.argument;
    EXPECT_EQ( a.port(), 60000 );
    EXPECT_EQ( a.samplingMethod(), 'u' );
    EXPECT_EQ( a.particleLimit(), 10000000 );
    EXPECT_EQ( a.particleDensity(), 1.0f );
    EXPECT_EQ( a.subpixelLevel(), 2u );
    EXPECT_EQ( a.samplingStep(), 80.0f );
    EXPECT_FALSE( a.isBatch() );
    EXPECT_FALSE( a.hasStepRange() );
    // INT_MIN and INT_MAX stand for a bound that was not given, which is why hasStepRange() is
    // false here.
    EXPECT_EQ( a.firstStep(), INT_MIN );
    EXPECT_EQ( a.lastStep(), INT_MAX );
    EXPECT_TRUE( a.join() );
    EXPECT_EQ( a.cropRegion().type(), 0 );
    EXPECT_FALSE( a.cropRegion().isEnabled() );
    for ( int i = 0; i < CropRegion::NumberOfParameters; ++i ) EXPECT_EQ( a.cropRegion().parameter( i ), 0.0f );
    EXPECT_EQ( a.latencyThreshold(), 0.0 );
    EXPECT_EQ( a.jobsPerCommunication(), 1 );
    EXPECT_EQ( a.outputPrefix(), "./" );
    EXPECT_EQ( a.viewerWidth(), 620 );
    EXPECT_EQ( a.viewerHeight(), 620 );
    EXPECT_EQ( a.inputName(), "" );
    EXPECT_EQ( a.filterFile(), "" );
    EXPECT_EQ( a.parameterFile(), "" );
    EXPECT_EQ( a.currentSubvolumeFile(), "" );
    EXPECT_EQ( a.synthesizer(), nullptr );
    EXPECT_EQ( a.normalIngredient(), 0u );
    // The joined string is empty only if all three expressions are.
    EXPECT_EQ( a.xExpression() + a.yExpression() + a.zExpression(), "" );
    EXPECT_EQ( a.transferFunction().colorMap().resolution(), 256u );
    EXPECT_EQ( a.transferFunction().opacityMap().resolution(), 256u );
    // The base's class name is not replaced.
    EXPECT_STREQ( a.className(), "qiv::CommandLine" );
}

// One row of the table: the words to parse and the check to run on the result. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct LineCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::function<void( const Argument& )> check;
};

class ArgumentLines : public testing::TestWithParam<LineCase>
{
};

TEST_P( ArgumentLines, StoreWhatTheOptionTableSays )
{
    // Parsed afresh for each row, so no setting carries over from one case to the next.
    Parsed p( GetParam().arguments );
    GetParam().check( p.argument );
}

// The -vin rows show that the name is cut at the first ".gvi", wherever it stands: "a.gvi.gvl"
// gives "a", while "run.gvl" has no such part and stays whole.
const LineCase Lines[] = {
    { "VinCutBeforeGvi", { "-vin", "data/run.gvi" }, []( const Argument& a ) { EXPECT_EQ( a.inputName(), "data/run" ); } },
    { "VinCutAtFirstGvi", { "-vin", "a.gvi.gvl" }, []( const Argument& a ) { EXPECT_EQ( a.inputName(), "a" ); } },
    { "VinListUnchanged", { "-vin", "run.gvl" }, []( const Argument& a ) { EXPECT_EQ( a.inputName(), "run.gvl" ); } },
    { "FinWinsOverVin",
      { "-vin", "x.gvi", "-fin", "f.param" },
      []( const Argument& a ) {
          EXPECT_EQ( a.filterFile(), "f.param" );
          // The -vin value is dropped even though it came first on the line, so only one of the
          // two input names is set.
          EXPECT_EQ( a.inputName(), "" );
      } },
    { "ViewerWidthAndHeight",
      { "-viewer", "800x600" },
      []( const Argument& a ) {
          EXPECT_EQ( a.viewerWidth(), 800 );
          EXPECT_EQ( a.viewerHeight(), 600 );
      } },
    { "ViewerWithoutXKeepsDefault",
      { "-viewer", "800" },
      []( const Argument& a ) {
          // Without an x neither number is used: the 800 is not taken as a width, and both sides
          // keep 620.
          EXPECT_EQ( a.viewerWidth(), 620 );
          EXPECT_EQ( a.viewerHeight(), 620 );
      } },
    { "ViewerLoneX",
      { "-viewer", "x" },
      []( const Argument& a ) {
          // Here the x is found, so the defaults are replaced; the empty text on either side of it
          // reads as 0.
          EXPECT_EQ( a.viewerWidth(), 0 );
          EXPECT_EQ( a.viewerHeight(), 0 );
      } },
    { "ViewerSplitAtFirstX",
      { "-viewer", "640x480x2" },
      []( const Argument& a ) {
          EXPECT_EQ( a.viewerWidth(), 640 );
          // The text after the first x is "480x2", and reading the number stops at the second x,
          // which leaves 480.
          EXPECT_EQ( a.viewerHeight(), 480 );
      } },
    { "ViewerOverflowSaturates",
      { "-viewer", "99999999999x7" },
      []( const Argument& a ) {
          // 99999999999 is above INT_MAX (2147483647) and is clamped to it instead of wrapping
          // round; the height is read separately and is not affected.
          EXPECT_EQ( a.viewerWidth(), INT_MAX );
          EXPECT_EQ( a.viewerHeight(), 7 );
      } },
    // A real number: the integer reading would turn 0.5 into 0 and lose every particle.
    { "DensityFraction", { "-pd", "0.5" }, []( const Argument& a ) { EXPECT_EQ( a.particleDensity(), 0.5f ); } },
    { "DensityTwoAndAHalf", { "-pd", "2.5" }, []( const Argument& a ) { EXPECT_EQ( a.particleDensity(), 2.5f ); } },
    { "DensityNotANumber", { "-pd", "many" }, []( const Argument& a ) { EXPECT_EQ( a.particleDensity(), 0.0f ); } },
    { "FirstStepOnly",
      { "-Bs", "3" },
      []( const Argument& a ) {
          // One bound is enough to make a range; the other keeps its marker and so leaves that end
          // open.
          EXPECT_TRUE( a.hasStepRange() );
          EXPECT_EQ( a.firstStep(), 3 );
          EXPECT_EQ( a.lastStep(), INT_MAX );
      } },
    { "LastStepOnly",
      { "-Be", "7" },
      []( const Argument& a ) {
          EXPECT_TRUE( a.hasStepRange() );
          EXPECT_EQ( a.firstStep(), INT_MIN );
          EXPECT_EQ( a.lastStep(), 7 );
      } },
    // The markers themselves count as not given.
    { "StepMarkersAreNotARange",
      { "-Be", "2147483647" },
      []( const Argument& a ) { EXPECT_FALSE( a.hasStepRange() ); } },
    // A value beginning with a blank is not taken for an option.
    { "NegativeLimitBecomesTen", { "-plimit", " -5" }, []( const Argument& a ) { EXPECT_EQ( a.particleLimit(), 10 ); } },
    { "Limit", { "-plimit", "250000" }, []( const Argument& a ) { EXPECT_EQ( a.particleLimit(), 250000 ); } },
    { "PortLowest", { "-p", "1" }, []( const Argument& a ) { EXPECT_EQ( a.port(), 1 ); } },
    { "PortHighest", { "-p", "65535" }, []( const Argument& a ) { EXPECT_EQ( a.port(), 65535 ); } },
    { "FirstOccurrenceWins", { "-p", "1000", "-p", "2000" }, []( const Argument& a ) { EXPECT_EQ( a.port(), 1000 ); } },
    { "MethodFirstCharacter", { "-S", "rejection" }, []( const Argument& a ) { EXPECT_EQ( a.samplingMethod(), 'r' ); } },
    { "MethodMetropolis", { "-S", "m" }, []( const Argument& a ) { EXPECT_EQ( a.samplingMethod(), 'm' ); } },
    // Checked when a generation runs, not here.
    { "MethodUnknownKept", { "-S", "x" }, []( const Argument& a ) { EXPECT_EQ( a.samplingMethod(), 'x' ); } },
    { "BatchWithoutJoin",
      { "-B", "-Bd" },
      []( const Argument& a ) {
          EXPECT_TRUE( a.isBatch() );
          // Join is on by default, and -Bd switches it off.
          EXPECT_FALSE( a.join() );
      } },
    { "DispatcherSettings",
      { "-L", "0.25", "-jn", "4" },
      []( const Argument& a ) {
          // 0.25 has an exact binary form, so comparing with EXPECT_EQ is sound.
          EXPECT_EQ( a.latencyThreshold(), 0.25 );
          EXPECT_EQ( a.jobsPerCommunication(), 4 );
      } },
    { "Files",
      { "-pa", "batch.param", "-pout", "out/run_" },
      []( const Argument& a ) {
          EXPECT_EQ( a.parameterFile(), "batch.param" );
          EXPECT_EQ( a.outputPrefix(), "out/run_" );
      } },
    { "StrayWordIgnored",
      { "-B", "stray", "-p", "6000" },
      []( const Argument& a ) {
          EXPECT_TRUE( a.isBatch() );
          // The stray word does not stop the parsing: -p after it is still read.
          EXPECT_EQ( a.port(), 6000 );
      } },
};

// The last argument names each test after its row, so a failure shows for example ViewerLoneX
// instead of an index.
INSTANTIATE_TEST_SUITE_P( Table, ArgumentLines, testing::ValuesIn( Lines ),
                          []( const testing::TestParamInfo<LineCase>& info ) { return std::string( info.param.name ); } );

TEST( Argument, RunStateSettersReachTheReaders )
{
    // Starts from the defaults: crop region disabled, method 'u', density 1 and no subvolume file.
    // The values set below all differ from these, so a setter without effect would fail its check.
    Parsed p( {} );
    Argument& a = p.argument;
    CropRegion crop;
    crop.setType( CropRegion::Box );
    const float box[6] = { 0, 0, 0, 1, 1, 1 };
    crop.setParameters( box );
    a.setCropRegion( crop );
    a.setSamplingMethod( 'm' );
    a.setParticleDensity( 0.25f );
    a.setCurrentSubvolumeFile( "/data/v_00001_0000001_0000001.qivml" );
    // The default region has type 0 and is disabled; the Box type set above is what makes this
    // true.
    EXPECT_TRUE( a.cropRegion().isEnabled() );
    EXPECT_EQ( a.samplingMethod(), 'm' );
    EXPECT_EQ( a.particleDensity(), 0.25f );
    EXPECT_EQ( a.currentSubvolumeFile(), "/data/v_00001_0000001_0000001.qivml" );
}

} // namespace
