/*
 * Implements a counted handle to expression nodes and the functions that join handles into trees.
 * Every constructor takes a hold on its node, assignment swaps one hold for another, and the
 * destructor gives it back. The builders pass the operands' raw nodes to a new node and return it
 * in a fresh handle.
 */
#include "server/function/Function.h"

#include "server/function/FunctionCore_opAdd.h"
#include "server/function/FunctionCore_opConst.h"
#include "server/function/FunctionCore_opCos.h"
#include "server/function/FunctionCore_opDiv.h"
#include "server/function/FunctionCore_opExp.h"
#include "server/function/FunctionCore_opLog.h"
#include "server/function/FunctionCore_opMul.h"
#include "server/function/FunctionCore_opPow.h"
#include "server/function/FunctionCore_opSin.h"
#include "server/function/FunctionCore_opSqrt.h"
#include "server/function/FunctionCore_opTan.h"

namespace FuncParser
{

// A literal 0 is ambiguous between this constructor and the pointer one; write 0.0.
Function::Function( double value ): m_core( FunctionCore::Hold( new FunctionCore_opConst( value ) ) ) {}

// A null node becomes the constant 0, so the other methods can use m_core without a test.
Function::Function( FunctionCore* node ):
    m_core( FunctionCore::Hold( node ? node : new FunctionCore_opConst( 0.0 ) ) )
{
}

Function::Function( const Function& other ): m_core( FunctionCore::Hold( other.m_core ) ) {}

Function::~Function() { FunctionCore::Release( m_core ); }

Function& Function::operator=( const Function& other )
{
    // Two different handles on one node get past this test; the count then rises before it falls,
    // so the node survives.
    if ( &other == this ) return *this;
    // Hold before release: the other node may be held only through this handle's tree.
    FunctionCore* node = FunctionCore::Hold( other.m_core );
    FunctionCore::Release( m_core );
    m_core = node;
    return *this;
}

double Function::setValue( double x )
{
    m_core->setValue( x );
    return x;
}

void Function::setName( const char* name ) { m_core->setName( name ); }

char* Function::toString() const { return m_core->toString(); }

Function operator+( const Function& a, const Function& b )
{
    return Function( new FunctionCore_opAdd( a.core(), b.core() ) );
}

Function operator*( const Function& a, const Function& b )
{
    return Function( new FunctionCore_opMul( a.core(), b.core() ) );
}

// Nothing is evaluated while building, so a zero divisor goes unnoticed here.
Function operator/( const Function& a, const Function& b )
{
    return Function( new FunctionCore_opDiv( a.core(), b.core() ) );
}

// Constructors are explicit: a plain number as exponent must be wrapped, as in pow( x, Function(
// 2.0 ) ).
Function pow( const Function& a, const Function& b ) { return Function( new FunctionCore_opPow( a.core(), b.core() ) ); }

Function exp( const Function& a ) { return Function( new FunctionCore_opExp( a.core() ) ); }

Function log( const Function& a ) { return Function( new FunctionCore_opLog( a.core() ) ); }

Function sqrt( const Function& a ) { return Function( new FunctionCore_opSqrt( a.core() ) ); }

Function sin( const Function& a ) { return Function( new FunctionCore_opSin( a.core() ) ); }

Function cos( const Function& a ) { return Function( new FunctionCore_opCos( a.core() ) ); }

// In tan( a + b ) the sum's handle is a temporary, so the tree relies on the new node holding its
// operand.
Function tan( const Function& a ) { return Function( new FunctionCore_opTan( a.core() ) ); }

} // end of namespace FuncParser
