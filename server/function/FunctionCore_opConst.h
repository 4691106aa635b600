#ifndef GLIM_FUNCTION_FUNCTION_CORE_OP_CONST_H
#define GLIM_FUNCTION_FUNCTION_CORE_OP_CONST_H

#include "server/function/FunctionCore.h"

namespace FuncParser
{

// Leaf: a number, or a variable when it has a name.
class FunctionCore_opConst : public FunctionCore
{
public:
    explicit FunctionCore_opConst( double value = 0 );

    double evaluate() const override { return m_value; }
    double derivativeValue( const FunctionCore* variable ) const override;
    FunctionCore* derivative( const FunctionCore* variable ) override;
    char* toString() const override;
    FunctionCore* clone() const override;

private:
    FunctionCore_opConst( double value, const char* name, int32_t id );
};

} // end of namespace FuncParser

#endif
