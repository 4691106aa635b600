#ifndef GLIM_FUNCTION_FUNCTION_H
#define GLIM_FUNCTION_FUNCTION_H

#include "server/function/FunctionCore.h"

namespace FuncParser
{

// Handle to an expression node; never empty. Copies share the node, so a variable handle kept by
// its user and every tree that names the variable see the same value.
class Function
{
public:
    // A new constant node (a variable once it is named).
    explicit Function( double value = 0 );
    // Takes one hold on the given node (a new node from derivative or clone, or a shared one).
    explicit Function( FunctionCore* node );
    Function( const Function& other );
    ~Function();

    Function& operator=( const Function& other );

    double setValue( double x );
    // The text is not copied: it must outlive the node.
    void setName( const char* name );
    // malloc'ed text; the caller frees it with free.
    char* toString() const;

    FunctionCore* core() const { return m_core; }
    FunctionCore* operator->() const { return m_core; }
    FunctionCore& operator*() const { return *m_core; }

private:
    FunctionCore* m_core;
};

// Builders: exactly one new node over the given operands, never folded or simplified.
Function operator+( const Function& a, const Function& b );
Function operator*( const Function& a, const Function& b );
Function operator/( const Function& a, const Function& b );
Function pow( const Function& a, const Function& b );
Function exp( const Function& a );
Function log( const Function& a );
Function sqrt( const Function& a );
Function sin( const Function& a );
Function cos( const Function& a );
Function tan( const Function& a );

} // end of namespace FuncParser

#endif
