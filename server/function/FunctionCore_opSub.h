/*
 * Declares the difference node, which takes operand holds, cloning and the variable test from
 * FunctionCoreBinary and adds its own values, derivatives, text and class.
 */
#ifndef GLIM_FUNCTION_FUNCTION_CORE_OP_SUB_H
#define GLIM_FUNCTION_FUNCTION_CORE_OP_SUB_H

#include "server/function/FunctionCoreBinary.h"

namespace FuncParser
{

class FunctionCore_opSub : public FunctionCoreBinary<FunctionCore_opSub>
{
public:
    using FunctionCoreBinary::FunctionCoreBinary;

    double evaluate() const override;
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
    int32_t simplifyClass() const override;
};

} // end of namespace FuncParser

#endif
