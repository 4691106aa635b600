/*
 * Computes e to the power of one operand, and its derivative, du times the same exponential. The
 * number form and the tree form follow the same rule, and both give 1 for a variable with this
 * node's own id.
 */
#include "server/synthesis/FunctionCore_opExp.h"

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

FunctionCore_opExp::FunctionCore_opExp( FunctionCore* operand ): m_operand( Hold( operand ) ) {}

FunctionCore_opExp::FunctionCore_opExp( FunctionCore* operand, int32_t id ): FunctionCore( id ), m_operand( Hold( operand ) )
{
}

FunctionCore_opExp::~FunctionCore_opExp() { Release( m_operand ); }

FunctionCore* FunctionCore_opExp::clone() const { return new FunctionCore_opExp( m_operand, m_id ); }

bool FunctionCore_opExp::dependsOn( const char* name ) const { return m_operand->dependsOn( name ); }

double FunctionCore_opExp::evaluate() const
{
    const double u = m_operand->evaluate();
    // A large operand overflows to infinity: exp( 710 ) is beyond the range of a double.
    return std::exp( u );
}

double FunctionCore_opExp::derivativeValue( const FunctionCore* variable ) const
{
    if ( m_id == variable->id() ) return 1.0;
    const double u = m_operand->evaluate();
    const double du = m_operand->derivativeValue( variable );
    // With u = 0 and du = 3 the slope is 3 * 1 = 3.
    return du * std::exp( u );
}

FunctionCore* FunctionCore_opExp::derivative( const FunctionCore* variable )
{
    if ( m_id == variable->id() ) return new FunctionCore_opConst( 1.0 );
    FunctionCore* du = m_operand->derivative( variable );
    // A new exponential node is built over m_operand, which gains one more hold; this node itself
    // is not part of the result.
    return new FunctionCore_opMul( new FunctionCore_opExp( m_operand ), du );
}

char* FunctionCore_opExp::toString() const { return Join( "exp(", m_operand, "", nullptr, ")" ); }
} // end of namespace FuncParser
