// Expression texts from requests and parameter files: parse over the variables the server names,
// compile, evaluate both forms (which must agree bit for bit), print, destroy.
#include "server/function/CompiledFunction.h"
#include "server/function/Function.h"
#include "server/function/FunctionParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char* const Names[] = { "T", "t", "X", "x", "Y", "y", "Z", "z", "q1", "q2", "q3", "C1", "O1" };

// Bitwise, so 0.0 and -0.0 differ; NaNs match whatever their payload.
bool Same( double a, double b )
{
    return ( std::isnan( a ) && std::isnan( b ) ) || std::memcmp( &a, &b, sizeof( a ) ) == 0;
}

} // end of namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string text( reinterpret_cast<const char*>( data ), size );
    std::vector<FuncParser::Function> variables;
    for ( const char* name : Names )
    {
        variables.emplace_back( 0.0 );
        variables.back().setName( name );
    }

    FuncParser::Function tree;
    {
        // The length counts the terminating null and is capped to fit int32_t. The parser's scope
        // ends before the tree is used.
        const int32_t length = size < INT32_MAX ? static_cast<int32_t>( size + 1 ) : INT32_MAX;
        FuncParser::FunctionParser parser( text, length );
        const int32_t code = parser.parse( tree, variables );
        // The range test must come first, since the code indexes the message table. A nonzero code
        // does not stop the run: the tree is still compiled and evaluated.
        if ( code < 0 || code > 4 || !FuncParser::FunctionParser::ErrorMessage[code] ) std::abort();
    }

    // Compiled once, before the samples are set, so it must pick up later changes to the
    // variables.
    const FuncParser::CompiledFunction compiled( tree );
    // Includes a negative zero, a subnormal (1e-310) and a value whose square overflows (1e300).
    static const double Samples[][3] = { { 0.0, 1.0, -1.0 }, { 0.5, -2.25, 1e300 }, { -0.0, 3.0, 1e-310 } };
    for ( const auto& sample : Samples )
    {
        // Values repeat every three names: in the second sample T is 0.5, t is -2.25, X is 1e300
        // and x is 0.5 again.
        for ( size_t i = 0; i < variables.size(); ++i ) variables[i].setValue( sample[i % 3] );
        const double direct = tree->evaluate();
        if ( !Same( direct, compiled.evaluate() ) ) std::abort();
    }

    char* printed = tree.toString();
    std::free( printed );
    return 0;
}
