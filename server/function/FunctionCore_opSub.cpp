/*
 * Computes differences, whose derivative is the difference of the operands' derivatives. Two
 * operands that are the same node cancel, so evaluate and derivativeValue return 0 without
 * visiting them. The class comes from the rule shared with sums.
 */
#include "server/function/FunctionCore_opSub.h"

#include "server/function/FunctionCore_opAdd.h"
#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opLog.h"
#include "server/function/FunctionCore_opMul.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

double FunctionCore_opSub::evaluate() const
{
    // Covers infinity and NaN too, where subtracting would give NaN.
    if ( m_left == m_right ) return 0.0;
    return m_left->evaluate() - m_right->evaluate();
}

double FunctionCore_opSub::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    if ( m_left == m_right ) return 0.0;
    return m_left->derivativeValue( variable ) - m_right->derivativeValue( variable );
}

FunctionCore* FunctionCore_opSub::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    if ( m_left == m_right )
    {
        // Differentiates the operand once and puts the node on both sides, so the result evaluates
        // to 0 by the same pointer test.
        FunctionCore* d = m_left->derivative( variable );
        return new FunctionCore_opSub( d, d );
    }
    FunctionCore* du = m_left->derivative( variable );
    FunctionCore* dv = m_right->derivative( variable );
    return new FunctionCore_opSub( du, dv );
}

char* FunctionCore_opSub::toString() const { return Join( "(", m_left, " - ", m_right, ")" ); }

int32_t FunctionCore_opSub::simplifyClass() const { return SumClass( m_left, m_right ); }

} // end of namespace FuncParser
