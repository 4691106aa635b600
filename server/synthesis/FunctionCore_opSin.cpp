/*
 * Implements the sine node of an expression tree. Its value, its derivative as a number or as a
 * new tree, and its text all come from asking the operand first and then applying the sine rule.
 * The operand is held on construction and released on destruction.
 */
#include "server/synthesis/FunctionCore_opSin.h"

#include "server/synthesis/FunctionCore_opConst.h"
#include "server/synthesis/FunctionCore_opCos.h"
#include "server/synthesis/FunctionCore_opDiv.h"
#include "server/synthesis/FunctionCore_opExp.h"
#include "server/synthesis/FunctionCore_opMul.h"
#include "server/synthesis/FunctionCore_opSin.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

FunctionCore_opSin::FunctionCore_opSin( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opSin::FunctionCore_opSin( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opSin::~FunctionCore_opSin() { Release( m_operand ); }

// The copy is built over the same operand and keeps the id, so the id test in the derivatives
// treats it as this node.
FunctionCore* FunctionCore_opSin::clone() const { return new FunctionCore_opSin( m_operand, m_id ); }

bool FunctionCore_opSin::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opSin::evaluate() const
{
    const double u = m_operand->evaluate();
    return std::sin( u );
}

double FunctionCore_opSin::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    return du * std::cos( u );
}

FunctionCore* FunctionCore_opSin::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    // The chain rule, cos(u) * du, built over this node's own operand rather than a clone.
    return new FunctionCore_opMul( new FunctionCore_opCos( m_operand ), du );
}

char* FunctionCore_opSin::toString() const { return Join( "sin(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
