/*
 * Declares an expression node that adds two operand nodes, which other code can read through left
 * and right; CompiledFunction compares the two to spot a shared operand.
 */
#ifndef GLIM_SYNTHESIS_FUNCTION_CORE_OP_ADD_H
#define GLIM_SYNTHESIS_FUNCTION_CORE_OP_ADD_H

#include "server/synthesis/FunctionCore.h"

namespace FuncParser
{

class FunctionCore_opAdd : public FunctionCore
{
public:
    // Takes one hold on each operand.
    FunctionCore_opAdd( FunctionCore* left, FunctionCore* right );
    ~FunctionCore_opAdd() override;

    double evaluate() const override;
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
    FunctionCore* clone() const override;
    int32_t simplifyClass() const override;
    bool dependsOn( const char* name ) const override;

    FunctionCore* left() const { return m_left; }
    FunctionCore* right() const { return m_right; }

private:
    // Used by clone to pass on the id of the node it copies.
    FunctionCore_opAdd( FunctionCore* left, FunctionCore* right, int32_t id );

    // Both pointers may name one node, which then carries two holds.
    FunctionCore* m_left;
    FunctionCore* m_right;
};

} // end of namespace FuncParser

#endif
