/*
 * Declares the cosine node of an expression tree, with one operand that it holds from construction
 * to destruction.
 */
#ifndef GLIM_SYNTHESIS_FUNCTION_CORE_OP_COS_H
#define GLIM_SYNTHESIS_FUNCTION_CORE_OP_COS_H

#include "server/synthesis/FunctionCore.h"

namespace FuncParser
{

class FunctionCore_opCos : public FunctionCore
{
public:
    // Takes one hold on the operand.
    explicit FunctionCore_opCos( FunctionCore* operand );
    ~FunctionCore_opCos() override;

    double evaluate() const override;
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
    FunctionCore* clone() const override;
    bool dependsOn( const char* name ) const override;

    // Lets CompiledFunction reach the operand; no hold is added for the caller.
    FunctionCore* operand() const { return m_operand; }

private:
    // Lets clone pass on the id, by which the derivative methods recognise the variable.
    FunctionCore_opCos( FunctionCore* operand, int32_t id );

    FunctionCore* m_operand;
};

} // end of namespace FuncParser

#endif
