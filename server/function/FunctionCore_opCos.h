/*
 * Declares the cosine node, whose evaluation, text, cloning and operand hold come from
 * FunctionCoreUnary.
 */
#ifndef GLIM_FUNCTION_FUNCTION_CORE_OP_COS_H
#define GLIM_FUNCTION_FUNCTION_CORE_OP_COS_H

#include "server/function/FunctionCoreUnary.h"

namespace FuncParser
{

class FunctionCore_opCos : public FunctionCoreUnary<FunctionCore_opCos>
{
public:
    using FunctionCoreUnary::FunctionCoreUnary;

private:
    // The base template calls the private functions below, chainTree through a cast to this class.
    friend class FunctionCoreUnary<FunctionCore_opCos>;

    static const char* Prefix();
    static double Apply( double u );
    static double Chain( double u, double du );
    FunctionCore* chainTree( FunctionCore* du );
};

} // end of namespace FuncParser

#endif
