#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "tests/server/synthesizer/SynthesizerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace synthesizer_test;

namespace
{

typedef glim::TetrahedralCell<float> Tetra;

uint32_t Bits( const float f )
{
    uint32_t b = 0;
    std::memcpy( &b, &f, sizeof( b ) );
    return b;
}

// Same names and the same bits, signed zeros and NaNs included.
void ExpectSameRange( const VariableRange& expected, const VariableRange& actual, const char* where )
{
    const VariableRange::Map* e[2] = { &expected.minimum(), &expected.maximum() };
    const VariableRange::Map* a[2] = { &actual.minimum(), &actual.maximum() };
    for ( int k = 0; k < 2; ++k )
    {
        ASSERT_EQ( e[k]->size(), a[k]->size() ) << where;
        auto i = e[k]->begin();
        auto j = a[k]->begin();
        for ( ; i != e[k]->end(); ++i, ++j )
        {
            EXPECT_EQ( i->first, j->first ) << where;
            const bool both_nan = std::isnan( i->second ) && std::isnan( j->second );
            if ( !both_nan )
            {
                EXPECT_EQ( Bits( i->second ), Bits( j->second ) ) << where << " " << i->first << " " << k;
            }
        }
    }
}

} // namespace

// The recorded ranges come out as if every recorded value had updated the range in turn: the first
// value of a name (a NaN too) creates it, later NaNs change nothing, and of equal values (0 and -0)
// the first stays. Reads, copies and merges in between see everything recorded so far.
TEST( RangeRecording, RecordedRangesEqualUpdatingWithEveryValueInTurn )
{
    const float nan = std::nanf( "" );
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> cells;
    };
    const Case cases[] = {
        { "NaN first", { { nan, 0.5f, 0.25f, 0.75f }, { 1.0f, -1.0f, 0.0f, 0.0f } } },
        { "NaN later", { { 0.5f, nan, 0.25f, 0.75f }, { nan, 2.0f, nan, -3.0f } } },
        { "signed zeros", { { 0.0f, -0.0f, 0.0f, -0.0f }, { -0.0f, 0.0f, -0.0f, 0.0f } } },
        { "negative zero first", { { -0.0f, 0.0f, 1.0f, -0.0f }, { 0.0f, -0.0f, -0.0f, 0.0f } } },
        { "all NaN", { { nan, nan, nan, nan }, { nan, nan, nan, nan } } },
        { "plain", { { 0.25f, 0.75f, 0.5f, 0.5f }, { 0.125f, 0.875f, 0.5f, 0.0625f } } },
    };
    Definition d;
    d.add( "T", Ramp(), "q1", "q1" );
    d.color_text = "T";
    d.opacity_text = "T";
    d.components = { { "q1", 0 } };
    for ( const Case& c : cases )
    {
        const auto s = d.make();
        VariableRange expected;
        for ( size_t k = 0; k < c.cells.size(); ++k )
        {
            // One tetrahedron over four nodes with these node values.
            glim::UnstructuredVolumeObject v;
            Fill( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, { 0, 1, 2, 3 },
                  c.cells[k], 1 );
            Tetra cell( &v );
            cell.bind( 0, 0 );
            s->accumulateNodeRanges( cell, 0, 4 );
            for ( const float x : c.cells[k] )
            {
                expected.update( "T_var_c", x );
                expected.update( "T_var_o", x );
            }
            ExpectSameRange( expected, s->variableRange(), c.name );
            // A copy starts from the range as it stands; the source goes on recording.
            std::unique_ptr<TransferFunctionSynthesizer> copy( new TransferFunctionSynthesizer( s.get() ) );
            ExpectSameRange( expected, copy->variableRange(), c.name );
        }
        // A worker copy records on its own and is merged back.
        std::unique_ptr<TransferFunctionSynthesizer> worker( new TransferFunctionSynthesizer( s.get() ) );
        glim::UnstructuredVolumeObject v;
        Fill( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, { 0, 1, 2, 3 },
              { 4.0f, -4.0f, nan, 0.0f }, 1 );
        Tetra cell( &v );
        cell.bind( 0, 0 );
        worker->accumulateNodeRanges( cell, 0, 4 );
        VariableRange worker_expected = expected;
        for ( const float x : { 4.0f, -4.0f, nan, 0.0f } )
        {
            worker_expected.update( "T_var_c", x );
            worker_expected.update( "T_var_o", x );
        }
        s->mergeVariableRange( worker.get() );
        expected.merge( worker_expected );
        ExpectSameRange( expected, s->variableRange(), c.name );
    }
}

TEST( RangeRecording, VariableCoreIsWhatVariableValueReads )
{
    Definition d;
    d.add( "T", Ramp(), "q1", "q1" );
    d.color_text = "T";
    d.opacity_text = "T";
    const auto s = d.make();
    const FuncParser::FunctionCore* x = s->variableCore( "X" );
    ASSERT_NE( nullptr, x );
    s->setVariableValue( "X", 0.375f );
    EXPECT_EQ( 0.375, x->value() );
    EXPECT_EQ( s->variableValue( "X" ), static_cast<float>( x->value() ) );
    EXPECT_EQ( nullptr, s->variableCore( "no such name" ) );
    EXPECT_TRUE( std::isnan( s->variableValue( "no such name" ) ) );
}
