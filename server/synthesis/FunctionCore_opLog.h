/*
 * Declares the natural logarithm node of an expression tree over one operand node, held as long as
 * this node lives.
 */
#ifndef GLIM_SYNTHESIS_FUNCTION_CORE_OP_LOG_H
#define GLIM_SYNTHESIS_FUNCTION_CORE_OP_LOG_H

#include "server/synthesis/FunctionCore.h"

namespace FuncParser
{

class FunctionCore_opLog : public FunctionCore
{
public:
    // Takes one hold on the operand.
    explicit FunctionCore_opLog( FunctionCore* operand );
    ~FunctionCore_opLog() override;

    double evaluate() const override;
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
    FunctionCore* clone() const override;
    bool dependsOn( const char* name ) const override;

    // The pointer is lent: the caller gets no hold with it.
    FunctionCore* operand() const { return m_operand; }

private:
    // Private, since two nodes with one id count as the same variable; clone alone uses it.
    FunctionCore_opLog( FunctionCore* operand, int32_t id );

    FunctionCore* m_operand;
};

} // end of namespace FuncParser

#endif
