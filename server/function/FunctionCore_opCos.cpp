/*
 * Supplies the cosine for FunctionCoreUnary, as a value, a chain-rule number and a derivative
 * tree.
 */
#include "server/function/FunctionCore_opCos.h"

#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opMul.h"
#include "server/function/FunctionCore_opSin.h"

#include <cmath>

namespace FuncParser
{

const char* FunctionCore_opCos::Prefix() { return "cos("; }

double FunctionCore_opCos::Apply( double u ) { return std::cos( u ); }

double FunctionCore_opCos::Chain( double u, double du ) { return -( du * std::sin( u ) ); }

FunctionCore* FunctionCore_opCos::chainTree( FunctionCore* du )
{
    // Gives (-1 * sin(u)) * du; the sine shares the operand instead of cloning it.
    FunctionCore* s = new FunctionCore_opMul( new FunctionCore_opConst( -1.0 ), new FunctionCore_opSin( m_operand ) );
    return new FunctionCore_opMul( s, du );
}

} // end of namespace FuncParser
