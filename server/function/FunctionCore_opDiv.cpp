/*
 * Computes quotients and their derivatives, both as numbers and as trees. The derivative is (du -
 * (u / v) dv) / v, which reuses the quotient instead of squaring v. Operands that are the same
 * node take a shortcut, and that test compares pointers, not values.
 */
#include "server/function/FunctionCore_opDiv.h"

#include "server/function/FunctionCore_opAdd.h"
#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opLog.h"
#include "server/function/FunctionCore_opMul.h"
#include "server/function/FunctionCore_opSub.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

double FunctionCore_opDiv::evaluate() const
{
    // The same node on both sides is 1, for 0 and infinities too.
    if ( m_left == m_right ) return 1.0;
    return m_left->evaluate() / m_right->evaluate();
}

double FunctionCore_opDiv::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    if ( m_left == m_right ) return 0.0;
    const double u = m_left->evaluate();
    const double v = m_right->evaluate();
    const double du = m_left->derivativeValue( variable );
    const double dv = m_right->derivativeValue( variable );
    // With u = 6, v = 2, du = 1 and dv = 1 this is (1 - 1 * 3) / 2 = -1.
    return ( du - dv * ( u / v ) ) / v;
}

FunctionCore* FunctionCore_opDiv::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    if ( m_left == m_right ) return new FunctionCore_opConst( 0.0 );
    FunctionCore* du = m_left->derivative( variable );
    FunctionCore* dv = m_right->derivative( variable );
    // The new tree takes a hold on this node, which must also be held elsewhere, or releasing the
    // tree would delete it too.
    return new FunctionCore_opDiv( new FunctionCore_opSub( du, new FunctionCore_opMul( this, dv ) ), m_right );
}

char* FunctionCore_opDiv::toString() const { return Join( "", m_left, " / (", m_right, ")" ); }

int32_t FunctionCore_opDiv::simplifyClass() const
{
    char* a = m_left->toString();
    const bool zero = IsText( a, "0" );
    std::free( a );
    return zero ? 0 : 10;
}

} // end of namespace FuncParser
