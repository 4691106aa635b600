/*
 * Supplies the tangent for FunctionCoreUnary, with du divided by the squared cosine as its
 * derivative.
 */
#include "server/function/FunctionCore_opTan.h"

#include "server/function/FunctionCore_opCos.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opMul.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opTan::Prefix() { return "tan("; }

double FunctionCore_opTan::Apply( double u ) { return std::tan( u ); }

double FunctionCore_opTan::Chain( double u, double du )
{
    const double c = std::cos( u );
    return du / ( c * c );
}

FunctionCore* FunctionCore_opTan::chainTree( FunctionCore* du )
{
    FunctionCore* c = new FunctionCore_opCos( m_operand );
    // One cosine node is both factors, so the product's same-node path evaluates it once.
    return new FunctionCore_opDiv( du, new FunctionCore_opMul( c, c ) );
}

} // end of namespace FuncParser
