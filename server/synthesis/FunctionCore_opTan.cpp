/*
 * Implements the tangent node of an expression tree. It evaluates the operand and applies the
 * tangent, and differentiates by dividing the operand's derivative by the squared cosine, either
 * as a number or as a new tree. The operand is held from construction to destruction.
 */
#include "server/synthesis/FunctionCore_opTan.h"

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

FunctionCore_opTan::FunctionCore_opTan( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opTan::FunctionCore_opTan( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opTan::~FunctionCore_opTan() { Release( m_operand ); }

FunctionCore* FunctionCore_opTan::clone() const { return new FunctionCore_opTan( m_operand, m_id ); }

bool FunctionCore_opTan::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opTan::evaluate() const
{
    const double u = m_operand->evaluate();
    return std::tan( u );
}

double FunctionCore_opTan::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    // The cosine is taken once and squared below; at u = 0 it is 1 and the result is du itself.
    const double c = std::cos( u );
    return du / ( c * c );
}

FunctionCore* FunctionCore_opTan::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    FunctionCore* c = new FunctionCore_opCos( m_operand );
    // One cosine node serves as both factors of the square, so the product refers to it twice.
    return new FunctionCore_opDiv( du, new FunctionCore_opMul( c, c ) );
}

char* FunctionCore_opTan::toString() const { return Join( "tan(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
