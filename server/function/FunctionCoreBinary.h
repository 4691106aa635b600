#ifndef GLIM_FUNCTION_FUNCTION_CORE_BINARY_H
#define GLIM_FUNCTION_FUNCTION_CORE_BINARY_H

#include "server/function/FunctionCore.h"

namespace FuncParser
{

// What every two-operand node shares: the holds on its operands, cloning and the variable test.
// Node is the derived node class; it inherits these constructors (using FunctionCoreBinary::FunctionCoreBinary).
template <typename Node>
class FunctionCoreBinary : public FunctionCore
{
public:
    // Takes one hold on each operand.
    FunctionCoreBinary( FunctionCore* left, FunctionCore* right ): m_left( Hold( left ) ), m_right( Hold( right ) ) {}

    ~FunctionCoreBinary() override
    {
        Release( m_left );
        Release( m_right );
    }

    FunctionCore* clone() const override { return new Node( m_left, m_right, m_id ); }

    bool dependsOn( const char* name ) const override
    {
        return m_left->dependsOn( name ) || m_right->dependsOn( name );
    }

    FunctionCore* left() const { return m_left; }
    FunctionCore* right() const { return m_right; }

protected:
    // A clone carries the id of its source.
    FunctionCoreBinary( FunctionCore* left, FunctionCore* right, int32_t id ):
        FunctionCore( id ), m_left( Hold( left ) ), m_right( Hold( right ) )
    {
    }

    FunctionCore* m_left;
    FunctionCore* m_right;
};

} // end of namespace FuncParser

#endif
