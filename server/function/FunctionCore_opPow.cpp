/*
 * Computes powers and differentiates them by the general rule u^v (v du / u + dv log(u)), where
 * base and exponent may both depend on the variable. derivativeValue works the rule out in
 * numbers. derivative builds the same rule as a tree that shares the operands and this node.
 */
#include "server/function/FunctionCore_opPow.h"

#include "server/function/FunctionCore_opAdd.h"
#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opLog.h"
#include "server/function/FunctionCore_opMul.h"
#include "server/function/FunctionCore_opSub.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

double FunctionCore_opPow::evaluate() const { return std::pow( m_left->evaluate(), m_right->evaluate() ); }

double FunctionCore_opPow::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_left->evaluate();
    const double v = m_right->evaluate();
    const double du = m_left->derivativeValue( variable );
    const double dv = m_right->derivativeValue( variable );
    // With u = 2, v = 3, du = 1 and dv = 0 this is 8 * (0 + 3 / 2) = 12.
    return std::pow( u, v ) * ( dv * std::log( u ) + du * v / u );
}

FunctionCore* FunctionCore_opPow::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    // Left before right, because ids follow the order of creation.
    FunctionCore* du = m_left->derivative( variable );
    FunctionCore* dv = m_right->derivative( variable );
    FunctionCore* a = new FunctionCore_opDiv( new FunctionCore_opMul( m_right, du ), m_left );
    FunctionCore* b = new FunctionCore_opMul( dv, new FunctionCore_opLog( m_left ) );
    // This node is the factor u^v, so it must already be held by someone else.
    return new FunctionCore_opMul( this, new FunctionCore_opAdd( a, b ) );
}

char* FunctionCore_opPow::toString() const { return Join( "pow(", m_left, ", ", m_right, ")" ); }

} // end of namespace FuncParser
