/*
 * Computes the natural logarithm of one operand and its derivative, du / u. derivativeValue gives
 * the slope for the present operand values, while derivative builds a tree that can be evaluated
 * again after the variables change.
 */
#include "server/synthesis/FunctionCore_opLog.h"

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

FunctionCore_opLog::FunctionCore_opLog( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opLog::FunctionCore_opLog( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opLog::~FunctionCore_opLog() { Release( m_operand ); }

FunctionCore* FunctionCore_opLog::clone() const { return new FunctionCore_opLog( m_operand, m_id ); }

bool FunctionCore_opLog::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opLog::evaluate() const
{
    const double u = m_operand->evaluate();
    // Zero gives minus infinity and a negative operand NaN; the result is passed on to the caller
    // as it is.
    return std::log( u );
}

double FunctionCore_opLog::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    // With u = 4 and du = 2 the slope is 2 / 4 = 0.5.
    return du / u;
}

FunctionCore* FunctionCore_opLog::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    // The operand node itself becomes the divisor, shared with this node, so nothing below it is
    // copied.
    return new FunctionCore_opDiv( du, m_operand );
}

char* FunctionCore_opLog::toString() const { return Join( "log(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
