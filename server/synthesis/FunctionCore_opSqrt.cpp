/*
 * Implements the square root node of an expression tree. Value and numeric derivative are worked
 * out from the operand's current value, while derivative() builds a new tree that refers back to
 * existing nodes. The operand is held from construction to destruction.
 */
#include "server/synthesis/FunctionCore_opSqrt.h"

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

FunctionCore_opSqrt::FunctionCore_opSqrt( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opSqrt::FunctionCore_opSqrt( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opSqrt::~FunctionCore_opSqrt() { Release( m_operand ); }

FunctionCore* FunctionCore_opSqrt::clone() const { return new FunctionCore_opSqrt( m_operand, m_id ); }

bool FunctionCore_opSqrt::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opSqrt::evaluate() const
{
    const double u = m_operand->evaluate();
    return std::sqrt( u );
}

double FunctionCore_opSqrt::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    // sqrt(u) / (2u) equals 1 / (2 sqrt(u)): with u = 4 and du = 1 this is 1 / 8 * 2 = 0.25.
    return du / ( 2.0 * u ) * std::sqrt( u );
}

FunctionCore* FunctionCore_opSqrt::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    // The same form as in derivativeValue(), with this node itself as the sqrt(u) factor, so the
    // result refers to it and not to a copy.
    return new FunctionCore_opMul( this, new FunctionCore_opDiv( du, new FunctionCore_opMul( new FunctionCore_opConst( 2.0 ), m_operand ) ) );
}

char* FunctionCore_opSqrt::toString() const { return Join( "sqrt(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
