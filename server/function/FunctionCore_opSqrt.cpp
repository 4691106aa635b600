/*
 * Supplies the square root for FunctionCoreUnary, with a derivative that reuses the root.
 */
#include "server/function/FunctionCore_opSqrt.h"

#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opMul.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opSqrt::Prefix() { return "sqrt("; }

double FunctionCore_opSqrt::Apply( double u ) { return std::sqrt( u ); }

// With u = 4 and du = 1 this is 1 / 8 * 2 = 0.25.
double FunctionCore_opSqrt::Chain( double u, double du ) { return du / ( 2.0 * u ) * std::sqrt( u ); }

FunctionCore* FunctionCore_opSqrt::chainTree( FunctionCore* du )
{
    FunctionCore* twice = new FunctionCore_opMul( new FunctionCore_opConst( 2.0 ), m_operand );
    // This node joins the tree, so it must already be held by someone else.
    return new FunctionCore_opMul( this, new FunctionCore_opDiv( du, twice ) );
}

} // end of namespace FuncParser
