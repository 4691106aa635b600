/*
 * Computes products and applies the product rule, as a number in derivativeValue and as a tree in
 * derivative. When both operands are the same node the product is treated as a square, so the
 * operand is evaluated and differentiated just once. simplifyClass works on the operands' texts
 * and sees through factors of 0 and 1.
 */
#include "server/function/FunctionCore_opMul.h"

#include "server/function/FunctionCore_opAdd.h"
#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opLog.h"
#include "server/function/FunctionCore_opSub.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

double FunctionCore_opMul::evaluate() const
{
    if ( m_left == m_right )
    {
        const double u = m_left->evaluate();
        return u * u;
    }
    return m_left->evaluate() * m_right->evaluate();
}

double FunctionCore_opMul::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    // The derivative of u * u is 2u du: with u = 3 and du = 1 it is 1 * (2 * 3) = 6.
    if ( m_left == m_right ) return m_left->derivativeValue( variable ) * ( 2.0 * m_left->evaluate() );
    const double u = m_left->evaluate();
    const double v = m_right->evaluate();
    return u * m_right->derivativeValue( variable ) + m_left->derivativeValue( variable ) * v;
}

FunctionCore* FunctionCore_opMul::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    if ( m_left == m_right )
    {
        FunctionCore* m = new FunctionCore_opMul( m_left, m_left->derivative( variable ) );
        // One product node serves as both summands, giving u du + u du without building it twice.
        return new FunctionCore_opAdd( m, m );
    }
    FunctionCore* a = new FunctionCore_opMul( m_left, m_right->derivative( variable ) );
    FunctionCore* b = new FunctionCore_opMul( m_left->derivative( variable ), m_right );
    return new FunctionCore_opAdd( a, b );
}

char* FunctionCore_opMul::toString() const { return Join( "", m_left, " * ", m_right, "" ); }

int32_t FunctionCore_opMul::simplifyClass() const
{
    char* a = m_left->toString();
    char* b = m_right->toString();
    const bool zero = IsText( a, "0" ) || IsText( b, "0" );
    const bool one_a = IsText( a, "1" );
    const bool one_b = IsText( b, "1" );
    std::free( a );
    std::free( b );
    if ( zero ) return 0;
    // A factor printed as 1 passes the other's class on: 1 * (x * y) gives 10, 1 * x gives 0.
    if ( one_a ) return m_right->simplifyClass();
    if ( one_b ) return m_left->simplifyClass();
    return 10;
}

} // end of namespace FuncParser
