#ifndef GLIM_FUNCTION_FUNCTION_COUNTER_H
#define GLIM_FUNCTION_FUNCTION_COUNTER_H

namespace FuncParser
{

// Root of the expression-node family: nodes are destroyed through it.
class FunctionCounter
{
public:
    FunctionCounter() = default;
    virtual ~FunctionCounter() = default;

    FunctionCounter( const FunctionCounter& ) = delete;
    FunctionCounter& operator=( const FunctionCounter& ) = delete;
};

} // end of namespace FuncParser

#endif
