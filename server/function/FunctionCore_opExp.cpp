/*
 * Supplies the exponential for FunctionCoreUnary, with exp(u) * du as its derivative.
 */
#include "server/function/FunctionCore_opExp.h"

#include "server/function/FunctionCore_opMul.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opExp::Prefix() { return "exp("; }

double FunctionCore_opExp::Apply( double u ) { return std::exp( u ); }

double FunctionCore_opExp::Chain( double u, double du ) { return du * std::exp( u ); }

FunctionCore* FunctionCore_opExp::chainTree( FunctionCore* du )
{
    // Makes a fresh exp node over the shared operand, so this node gains no hold.
    return new FunctionCore_opMul( new FunctionCore_opExp( m_operand ), du );
}

} // end of namespace FuncParser
