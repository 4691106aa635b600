#ifndef GLIM_FUNCTION_FUNCTION_CORE_UNARY_H
#define GLIM_FUNCTION_FUNCTION_CORE_UNARY_H

#include "server/function/FunctionCore.h"
#include "server/function/FunctionCore_opConst.h"

namespace FuncParser
{

// A function f of one operand u. Node is the derived node class; it inherits these constructors
// (using FunctionCoreUnary::FunctionCoreUnary) and supplies what differs between the functions:
//   static const char* Prefix();                text before the operand, "sin(" for "sin(u)"
//   static double Apply( double u );            f(u)
//   static double Chain( double u, double du ); f'(u) du
//   FunctionCore* chainTree( FunctionCore* du ); new tree of f'(u) du over the operand
template <typename Node>
class FunctionCoreUnary : public FunctionCore
{
public:
    // Takes one hold on the operand.
    explicit FunctionCoreUnary( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

    ~FunctionCoreUnary() override { Release( m_operand ); }

    double evaluate() const override { return Node::Apply( m_operand->evaluate() ); }

    double derivativeValue( const FunctionCore* variable ) const override
    {
        if ( m_id == variable->id() ) return 1.0;
        const double u = m_operand->evaluate();
        const double du = m_operand->derivativeValue( variable );
        return Node::Chain( u, du );
    }

    FunctionCore* derivative( const FunctionCore* variable ) override
    {
        if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
        // The operand's derivative is built before the nodes around it (ids follow creation).
        FunctionCore* du = m_operand->derivative( variable );
        return static_cast<Node*>( this )->chainTree( du );
    }

    char* toString() const override { return Join( Node::Prefix(), m_operand, "", nullptr, ")" ); }

    FunctionCore* clone() const override { return new Node( m_operand, m_id ); }

    bool dependsOn( const char* name ) const override { return m_operand->dependsOn( name ); }

    FunctionCore* operand() const { return m_operand; }

protected:
    // A clone carries the id of its source.
    FunctionCoreUnary( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) ) {}

    FunctionCore* m_operand;
};

} // end of namespace FuncParser

#endif
