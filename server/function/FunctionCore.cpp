/*
 * Gives expression nodes their identity, lifetime and text helpers. Every node starts with a
 * reference count of 0 and lives until Release drops the last hold. Node texts are malloc'ed: Join
 * gathers the operands' toString results in a str_stream, frees them and hands on a copy, while
 * SumClass needs such texts just to compare them with "0".
 */
#include "server/function/FunctionCore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

// Nodes are made on several threads at once.
std::atomic<int32_t> NextId( 1 );

char* Duplicate( const char* text, size_t length )
{
    char* copy = static_cast<char*>( std::malloc( length + 1 ) );
    if ( !copy ) return nullptr;
    if ( length ) std::memcpy( copy, text, length );
    copy[length] = '\0';
    return copy;
}

} // end of namespace

namespace FuncParser
{

FunctionCore::str_stream::str_stream(): m_length( 0 ), m_text( nullptr ) {}

FunctionCore::str_stream::~str_stream() { std::free( m_text ); }

void FunctionCore::str_stream::append( const char* text )
{
    // An operand's toString can return null when memory runs out, so a null piece counts as empty
    // text.
    if ( !text ) text = "";
    const size_t add = std::strlen( text );
    const size_t old = static_cast<size_t>( m_length );
    char* joined = static_cast<char*>( std::malloc( old + add + 1 ) );
    // Out of memory, the earlier text stays and this piece is dropped.
    if ( !joined ) return;
    if ( old ) std::memcpy( joined, m_text, old );
    std::memcpy( joined + old, text, add );
    joined[old + add] = '\0';
    // Freed only after copying, so text may point into the old buffer.
    std::free( m_text );
    m_text = joined;
    m_length = static_cast<int32_t>( old + add );
}

char* FunctionCore::str_stream::copy() const
{
    return m_text ? Duplicate( m_text, static_cast<size_t>( m_length ) ) : Duplicate( "", 0 );
}

FunctionCore::FunctionCore(): m_reference_count( 0 ), m_id( NextId.fetch_add( 1 ) ), m_name( nullptr ), m_value( 0 )
{
}

// Takes no fresh number from NextId, so a clone still matches its source in the derivative tests.
FunctionCore::FunctionCore( int32_t id ): m_reference_count( 0 ), m_id( id ), m_name( nullptr ), m_value( 0 ) {}

int32_t FunctionCore::simplifyClass() const { return 0; }

bool FunctionCore::dependsOn( const char* name ) const
{
    return name && m_name && std::strcmp( name, m_name ) == 0;
}

FunctionCore* FunctionCore::Hold( FunctionCore* node )
{
    ++node->m_reference_count;
    return node;
}

void FunctionCore::Release( FunctionCore* node )
{
    // Operator nodes release their operands when destroyed, so this can recurse as deep as the
    // tree.
    if ( --node->m_reference_count <= 0 ) delete node;
}

bool FunctionCore::IsText( const char* text, const char* expected )
{
    return text && std::strcmp( text, expected ) == 0;
}

int32_t FunctionCore::SumClass( const FunctionCore* u, const FunctionCore* v )
{
    char* a = u->toString();
    char* b = v->toString();
    const bool zero_a = IsText( a, "0" );
    const bool zero_b = IsText( b, "0" );
    std::free( a );
    std::free( b );
    if ( zero_a && zero_b ) return 0;
    // A zero operand leaves the other one's class: (2 * 3) - 0 has that of the product, 10.
    if ( zero_a ) return v->simplifyClass();
    if ( zero_b ) return u->simplifyClass();
    return 100;
}

char* FunctionCore::Join( const char* before, const FunctionCore* u, const char* middle, const FunctionCore* v,
                          const char* after )
{
    // Left operand's text first, then the right one's.
    char* a = u->toString();
    char* b = v ? v->toString() : nullptr;
    str_stream s;
    s.append( before );
    s.append( a );
    if ( v )
    {
        s.append( middle );
        s.append( b );
    }
    s.append( after );
    std::free( a );
    std::free( b );
    return s.copy();
}

} // end of namespace FuncParser
