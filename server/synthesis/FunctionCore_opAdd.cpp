/*
 * Computes the value, slope and derivative tree of a sum of two operands. The operands are shared
 * by holds, not copied, and one node may stand on both sides; that case has its own branch, which
 * works on the node once.
 */
#include "server/synthesis/FunctionCore_opAdd.h"

#include "server/synthesis/FunctionCore_opAdd.h"
#include "server/synthesis/FunctionCore_opConst.h"
#include "server/synthesis/FunctionCore_opDiv.h"
#include "server/synthesis/FunctionCore_opLog.h"
#include "server/synthesis/FunctionCore_opMul.h"
#include "server/synthesis/FunctionCore_opSub.h"

#include <cmath>
#include <cstdlib>

namespace FuncParser
{

FunctionCore_opAdd::FunctionCore_opAdd( FunctionCore* left, FunctionCore* right ):
    m_left( Hold( left ) ), m_right( Hold( right ) )
{
}

FunctionCore_opAdd::FunctionCore_opAdd( FunctionCore* left, FunctionCore* right, int32_t id ):
    FunctionCore( id ), m_left( Hold( left ) ), m_right( Hold( right ) )
{
}

FunctionCore_opAdd::~FunctionCore_opAdd()
{
    // The two holds are given back separately: if both sides are one node, it was held twice.
    Release( m_left );
    Release( m_right );
}

// The copy shares the operands and keeps m_id, so the id tests in the derivative methods give the
// same answer for it.
FunctionCore* FunctionCore_opAdd::clone() const { return new FunctionCore_opAdd( m_left, m_right, m_id ); }

bool FunctionCore_opAdd::dependsOn( const char* name ) const
{
    return m_left->dependsOn( name ) || m_right->dependsOn( name );
}

double FunctionCore_opAdd::evaluate() const
{
    if ( m_left == m_right ) return 2.0 * m_left->evaluate();
    return m_left->evaluate() + m_right->evaluate();
}

double FunctionCore_opAdd::derivativeValue( const FunctionCore* variable ) const
{
    // Asked about itself, the sum counts as the variable, so the slope is 1 whatever its operands
    // are.
    if ( m_id == variable->id() ) return 1.0;
    if ( m_left == m_right ) return 2.0 * m_left->derivativeValue( variable );
    return m_left->derivativeValue( variable ) + m_right->derivativeValue( variable );
}

FunctionCore* FunctionCore_opAdd::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    if ( m_left == m_right )
    {
        FunctionCore* d = m_left->derivative( variable );
        // d goes in on both sides, so the new sum again takes the one-node branch: a d worth 1
        // evaluates to 2.0 * 1 = 2.
        return new FunctionCore_opAdd( d, d );
    }
    FunctionCore* du = m_left->derivative( variable );
    FunctionCore* dv = m_right->derivative( variable );
    return new FunctionCore_opAdd( du, dv );
}

char* FunctionCore_opAdd::toString() const { return Join( "(", m_left, " + ", m_right, ")" ); }

int32_t FunctionCore_opAdd::simplifyClass() const { return SumClass( m_left, m_right ); }
} // end of namespace FuncParser
