/*
 * Declares the power node, which inherits cloning, operand holds and the variable test from
 * FunctionCoreBinary and adds its own values, derivatives and text.
 */
#ifndef GLIM_FUNCTION_FUNCTION_CORE_OP_POW_H
#define GLIM_FUNCTION_FUNCTION_CORE_OP_POW_H

#include "server/function/FunctionCoreBinary.h"

namespace FuncParser
{

class FunctionCore_opPow : public FunctionCoreBinary<FunctionCore_opPow>
{
public:
    using FunctionCoreBinary::FunctionCoreBinary;

    double evaluate() const override;
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
};

} // end of namespace FuncParser

#endif
