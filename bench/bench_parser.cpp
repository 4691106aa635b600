// Cost of one evaluation of typical synthesis expressions: the tree and its compiled form.
#include "server/function/CompiledFunction.h"
#include "server/function/FunctionParser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using FuncParser::CompiledFunction;
using FuncParser::Function;

// Colour blend of two transfer functions under an opacity, and a vector magnitude over components.
const char* const Colour = "C1*O1 + C2*(1-O1)";
const char* const Magnitude = "sqrt(q1*q1 + q2*q2 + q3*q3) / 2";

struct Setup
{
    explicit Setup( const char* text )
    {
        for ( const char* name : { "C1", "C2", "O1", "q1", "q2", "q3" } )
        {
            Function v;
            v.setName( name );
            // The size before the push sets the value, so C1 is 0.25, C2 0.5, O1 0.75 and q1 to q3
            // are 1, 1.25 and 1.5. Colour then starts at 0.1875 + 0.125 = 0.3125.
            v.setValue( 0.25 * static_cast<double>( m_variables.size() + 1 ) );
            m_variables.push_back( v );
        }
        const std::string s( text );
        // The length passed counts the terminating null: 18 for the 17 characters of Colour.
        FuncParser::FunctionParser parser( s, static_cast<int32_t>( s.size() + 1 ) );
        parser.parse( m_tree, m_variables );
    }

    // A new value for one variable each time, as from node to node.
    void step( double& t )
    {
        t += 1e-9;
        m_variables[m_next].setValue( t );
        // Takes the six variables in turn, wrapping to the first. Colour names just three of them,
        // so half of its steps change no input of the expression.
        m_next = m_next + 1 == m_variables.size() ? 0 : m_next + 1;
    }

    std::vector<Function> m_variables;
    Function m_tree;
    size_t m_next = 0;
};

void Tree( benchmark::State& state, const char* text )
{
    Setup s( text );
    double t = 0;
    for ( auto _ : state )
    {
        // The step is timed here and in Compiled alike, so the two figures differ by the
        // evaluation alone.
        s.step( t );
        benchmark::DoNotOptimize( s.m_tree->evaluate() );
    }
    state.SetLabel( text );
}

void Compiled( benchmark::State& state, const char* text )
{
    Setup s( text );
    // Built once before the loop, which keeps the compilation out of the figure.
    const CompiledFunction compiled( s.m_tree );
    double t = 0;
    for ( auto _ : state )
    {
        s.step( t );
        benchmark::DoNotOptimize( compiled.evaluate() );
    }
    state.SetLabel( text );
}

// Setup supplies just the variables here. Each iteration makes a new parser and result, so their
// construction and destruction are timed too.
void Parse( benchmark::State& state, const char* text )
{
    Setup s( text );
    const std::string source( text );
    for ( auto _ : state )
    {
        FuncParser::FunctionParser parser( source, static_cast<int32_t>( source.size() + 1 ) );
        Function f;
        benchmark::DoNotOptimize( parser.parse( f, s.m_variables ) );
    }
    state.SetLabel( text );
}

} // end of namespace

BENCHMARK_CAPTURE( Tree, colour, Colour );
BENCHMARK_CAPTURE( Compiled, colour, Colour );
BENCHMARK_CAPTURE( Tree, magnitude, Magnitude );
BENCHMARK_CAPTURE( Compiled, magnitude, Magnitude );
BENCHMARK_CAPTURE( Parse, colour, Colour );

BENCHMARK_MAIN();
