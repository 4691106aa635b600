/*
 * Declares the tangent node, whose evaluation, text, cloning and operand hold come from
 * FunctionCoreUnary.
 */
#ifndef GLIM_FUNCTION_FUNCTION_CORE_OP_TAN_H
#define GLIM_FUNCTION_FUNCTION_CORE_OP_TAN_H

#include "server/function/FunctionCoreUnary.h"

namespace FuncParser
{

class FunctionCore_opTan : public FunctionCoreUnary<FunctionCore_opTan>
{
public:
    using FunctionCoreUnary::FunctionCoreUnary;

private:
    // Lets the base template reach the private functions below, which it calls by name.
    friend class FunctionCoreUnary<FunctionCore_opTan>;

    static const char* Prefix();
    static double Apply( double u );
    static double Chain( double u, double du );
    FunctionCore* chainTree( FunctionCore* du );
};

} // end of namespace FuncParser

#endif
