/*
 * Computes the cosine of one operand and its derivative by the chain rule, as a number in
 * derivativeValue or as a new tree in derivative. The operand node is shared through a hold, also
 * by clones.
 */
#include "server/synthesis/FunctionCore_opCos.h"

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

FunctionCore_opCos::FunctionCore_opCos( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opCos::FunctionCore_opCos( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opCos::~FunctionCore_opCos() { Release( m_operand ); }

FunctionCore* FunctionCore_opCos::clone() const { return new FunctionCore_opCos( m_operand, m_id ); }

bool FunctionCore_opCos::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opCos::evaluate() const
{
    const double u = m_operand->evaluate();
    return std::cos( u );
}

double FunctionCore_opCos::derivativeValue( const FunctionCore* variable ) const
{
    // The variable is matched by id, so a clone of this node, which keeps the id, also counts as
    // it.
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    // u is in radians: with u = pi / 2 and du = 2 this gives -( 2 * 1 ) = -2.
    return -( du * std::sin( u ) );
}

FunctionCore* FunctionCore_opCos::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    // Forms -1 * sin( u ) on the same operand node, not a copy, so a variable set later changes
    // the derivative tree too.
    FunctionCore* s = new FunctionCore_opMul( new FunctionCore_opConst( -1.0 ), new FunctionCore_opSin( m_operand ) );
    return new FunctionCore_opMul( s, du );
}

char* FunctionCore_opCos::toString() const { return Join( "cos(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
