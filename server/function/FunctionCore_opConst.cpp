/*
 * Builds, prints, differentiates and clones the leaves of a tree, where the id alone decides
 * whether a leaf is the variable being differentiated by.
 */
#include "server/function/FunctionCore_opConst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FuncParser
{

// Draws a fresh id, so two constants of equal value remain different nodes.
FunctionCore_opConst::FunctionCore_opConst( double value ) { m_value = value; }

FunctionCore_opConst::FunctionCore_opConst( double value, const char* name, int32_t id ): FunctionCore( id )
{
    m_value = value;
    // Just the pointer is kept, so the name must outlive every clone.
    m_name = name;
}

double FunctionCore_opConst::derivativeValue( const FunctionCore* variable ) const
{
    return m_id == variable->id() ? 1.0 : 0.0;
}

FunctionCore* FunctionCore_opConst::derivative( const FunctionCore* variable )
{
    return new FunctionCore_opConst( m_id == variable->id() ? 1.0 : 0.0 );
}

char* FunctionCore_opConst::toString() const
{
    if ( m_name )
    {
        const size_t n = std::strlen( m_name );
        char* text = static_cast<char*>( std::malloc( n + 1 ) );
        if ( text ) std::memcpy( text, m_name, n + 1 );
        return text;
    }
    char buffer[64];
    // Six significant digits: 0.1234567 becomes 0.123457. Zero prints as 0 and one as 1, the texts
    // that the simplifyClass methods look for.
    std::snprintf( buffer, sizeof( buffer ), "%g", m_value );
    const size_t n = std::strlen( buffer );
    char* text = static_cast<char*>( std::malloc( n + 1 ) );
    if ( text ) std::memcpy( text, buffer, n + 1 );
    return text;
}

FunctionCore* FunctionCore_opConst::clone() const { return new FunctionCore_opConst( m_value, m_name, m_id ); }

} // end of namespace FuncParser
