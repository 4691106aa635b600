#ifndef GLIM_FUNCTION_COMPILED_FUNCTION_H
#define GLIM_FUNCTION_COMPILED_FUNCTION_H

#include "server/function/Function.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FuncParser
{

// A tree flattened into straight-line code for the hot evaluation loops. It performs the
// tree's own operations in the tree's own order (same-node rules included), so every result is
// bit-identical to FunctionCore::evaluate (a NaN stays a NaN; its sign and payload are the
// processor's business in both forms). Variables are read from the tree's variable nodes at
// each evaluation, so setValue on the variable handles works as with the tree. Subtrees without
// variables are evaluated once, at compilation.
//
// Like the tree it holds, a compiled function is used by one thread at a time (it has its own
// register file); give each thread its own tree and compiled function.
class CompiledFunction
{
public:
    CompiledFunction();
    explicit CompiledFunction( const Function& tree );
    // A copy has its own register file and reads the same variable nodes.
    CompiledFunction( const CompiledFunction& other );
    CompiledFunction& operator=( const CompiledFunction& other );

    void compile( const Function& tree );
    // Inline for the trees that need no code (a variable or a number): the value is read where it lives.
    double evaluate() const { return m_steps.empty() ? *m_initial_address : this->run(); }

    const Function& tree() const { return m_tree; }
    // True when every value an evaluation reads from outside (variables, numbers others may set) is one
    // of the given nodes' values, so that the result is a function of those values alone.
    bool readsOnly( const FunctionCore* const* nodes, size_t count ) const;
    // Number of operations run per evaluation.
    size_t operationCount() const { return m_code.size(); }

private:
    // An accumulator machine: chained results stay in a processor register; only values used
    // twice or held across a subtree go to the register file.
    enum Operation : uint8_t
    {
        Load,  // acc = a
        Store, // a = acc
        Opaque,
        // acc = a op b
        AddMM,
        SubtractMM,
        MultiplyMM,
        DivideMM,
        PowerMM,
        // acc = acc op a
        AddAM,
        SubtractAM,
        MultiplyAM,
        DivideAM,
        PowerAM,
        // acc = a op acc
        AddMA,
        SubtractMA,
        MultiplyMA,
        DivideMA,
        PowerMA,
        // acc = acc + a x b, acc = a x b + acc
        AddProductAM,
        AddProductMA,
        // acc = f(acc)
        Twice,
        Square,
        Exponential,
        Logarithm,
        SquareRoot,
        Sine,
        Cosine,
        Tangent
    };

    // A register of this function, or a value read straight from a node.
    struct Operand
    {
        const double* node;
        uint32_t reg;
    };

    struct Instruction
    {
        Operation operation;
        Operand a;
        Operand b;
        const FunctionCore* opaque;
    };

    // The same with every operand resolved to an address.
    struct Step
    {
        Operation operation;
        double* a;
        const double* b;
        const FunctionCore* opaque;
    };

    struct Compiler;

    double run() const;
    double* address( const Operand& operand ) const;
    void link();

    Function m_tree;
    std::vector<Instruction> m_code;
    // The accumulator's value before the first step: the whole result when the tree needs no code.
    Operand m_initial;
    mutable std::vector<double> m_registers;
    std::vector<Step> m_steps;
    const double* m_initial_address;
};

} // end of namespace FuncParser

#endif
