/*
 * Supplies the natural logarithm for FunctionCoreUnary, with du / u as its derivative.
 */
#include "server/function/FunctionCore_opLog.h"

#include "server/function/FunctionCore_opDiv.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opLog::Prefix() { return "log("; }

// Gives minus infinity for 0 and NaN for negative operands.
double FunctionCore_opLog::Apply( double u ) { return std::log( u ); }

double FunctionCore_opLog::Chain( double u, double du ) { return du / u; }

FunctionCore* FunctionCore_opLog::chainTree( FunctionCore* du )
{
    return new FunctionCore_opDiv( du, m_operand );
}

} // end of namespace FuncParser
