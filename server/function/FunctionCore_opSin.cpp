/*
 * Supplies the sine for FunctionCoreUnary, with cos(u) * du as its derivative.
 */
#include "server/function/FunctionCore_opSin.h"

#include "server/function/FunctionCore_opCos.h"
#include "server/function/FunctionCore_opMul.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opSin::Prefix() { return "sin("; }

double FunctionCore_opSin::Apply( double u ) { return std::sin( u ); }

double FunctionCore_opSin::Chain( double u, double du ) { return du * std::cos( u ); }

FunctionCore* FunctionCore_opSin::chainTree( FunctionCore* du )
{
    // The cosine takes its own hold on the operand, so the derivative outlives this sine.
    return new FunctionCore_opMul( new FunctionCore_opCos( m_operand ), du );
}

} // end of namespace FuncParser
