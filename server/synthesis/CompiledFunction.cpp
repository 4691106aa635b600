/*
 * Turns an expression tree into a flat list of steps, so that evaluation runs one loop instead of
 * walking the tree. compile lets Compiler visit the nodes, operands first, and gives each computed
 * result a register. link then turns register indexes into addresses, and evaluate runs the steps
 * in order. Variables are read straight from their tree nodes, so a new value takes effect without
 * compiling again; m_tree is kept because the steps point into its nodes.
 */
#include "server/synthesis/CompiledFunction.h"

#include "server/synthesis/FunctionCore_opAdd.h"
#include "server/synthesis/FunctionCore_opConst.h"
#include "server/synthesis/FunctionCore_opCos.h"
#include "server/synthesis/FunctionCore_opDiv.h"
#include "server/synthesis/FunctionCore_opExp.h"
#include "server/synthesis/FunctionCore_opLog.h"
#include "server/synthesis/FunctionCore_opMul.h"
#include "server/synthesis/FunctionCore_opPow.h"
#include "server/synthesis/FunctionCore_opSin.h"
#include "server/synthesis/FunctionCore_opSqrt.h"
#include "server/synthesis/FunctionCore_opSub.h"
#include "server/synthesis/FunctionCore_opTan.h"

#include <cmath>
#include <typeinfo>
#include <unordered_map>

namespace FuncParser
{

namespace
{

// Only the exact kinds: a derived node may evaluate differently.
template <typename Kind>
const Kind* Exactly( const FunctionCore* node )
{
    // typeid of a dereferenced node gives its run-time type, so equality makes the static_cast
    // valid; a null node throws std::bad_typeid.
    return typeid( *node ) == typeid( Kind ) ? static_cast<const Kind*>( node ) : nullptr;
}

} // end of namespace

struct CompiledFunction::Compiler
{
    // Where a node's value lies, and whether it is fixed. A variable has constant false, which
    // keeps emit from folding the node that uses it.
    struct Slot
    {
        Operand operand;
        bool constant;
    };

    explicit Compiler( CompiledFunction& target ): m_target( target ) {}

    // Gives out an index, not an address, because a later push_back may move the registers.
    uint32_t newRegister( double initial )
    {
        m_target.m_registers.push_back( initial );
        return static_cast<uint32_t>( m_target.m_registers.size() - 1 );
    }

    Slot constant( double value ) { return Slot{ Operand{ nullptr, this->newRegister( value ) }, true }; }

    // For 2 * 3 + x, with unnamed numbers held only by their parent, the product has two fixed
    // sides: registers 0 and 1 hold 2 and 3, and 6 goes into register 2 with no instruction. The
    // sum then gets register 3 and the only instruction, an Add that reads register 2 and x.
    Slot emit( Operation operation, const FunctionCore* node, Slot left, Slot right, bool unary )
    {
        // Without a variable below it, the node's value never changes: take the tree's own result.
        if ( left.constant && ( unary || right.constant ) ) return this->constant( node->evaluate() );
        const uint32_t reg = this->newRegister( 0 );
        // A unary operation repeats its left operand on the right, so link has a valid address for
        // both.
        m_target.m_code.push_back(
            Instruction{ operation, reg, left.operand, unary ? left.operand : right.operand, nullptr } );
        return Slot{ Operand{ nullptr, reg }, false };
    }

    Slot binary( Operation operation, const FunctionCore* node, const FunctionCore* u, const FunctionCore* v )
    {
        // Both operands are visited before emit, so their instructions come first and their
        // registers are filled when this one runs.
        const Slot a = this->visit( u );
        const Slot b = this->visit( v );
        return this->emit( operation, node, a, b, false );
    }

    Slot unary( Operation operation, const FunctionCore* node, const FunctionCore* u )
    {
        const Slot a = this->visit( u );
        return this->emit( operation, node, a, a, true );
    }

    // A node met again is the same value: it is computed once.
    Slot visit( const FunctionCore* node )
    {
        auto found = m_done.find( node );
        if ( found != m_done.end() ) return found->second;
        const Slot slot = this->translate( node );
        m_done.emplace( node, slot );
        return slot;
    }

    Slot translate( const FunctionCore* node )
    {
        if ( Exactly<FunctionCore_opConst>( node ) )
        {
            // A number held only by its parent cannot change; a variable, or a number that someone
            // else holds (and may set), is read from its node at every evaluation.
            if ( !node->name() && node->referenceCount() <= 1 ) return this->constant( node->value() );
            return Slot{ Operand{ node->valueAddress(), 0 }, false };
        }
        if ( auto* n = Exactly<FunctionCore_opAdd>( node ) )
        {
            if ( n->left() == n->right() ) return this->unary( Twice, node, n->left() );
            return this->binary( Add, node, n->left(), n->right() );
        }
        if ( auto* n = Exactly<FunctionCore_opSub>( node ) )
        {
            if ( n->left() == n->right() ) return this->constant( 0.0 );
            return this->binary( Subtract, node, n->left(), n->right() );
        }
        if ( auto* n = Exactly<FunctionCore_opMul>( node ) )
        {
            // The same node on both sides: u evaluated once, then u * u.
            return this->binary( Multiply, node, n->left(), n->right() );
        }
        if ( auto* n = Exactly<FunctionCore_opDiv>( node ) )
        {
            if ( n->left() == n->right() ) return this->constant( 1.0 );
            return this->binary( Divide, node, n->left(), n->right() );
        }
        if ( auto* n = Exactly<FunctionCore_opPow>( node ) ) return this->binary( Power, node, n->left(), n->right() );
        if ( auto* n = Exactly<FunctionCore_opExp>( node ) ) return this->unary( Exponential, node, n->operand() );
        if ( auto* n = Exactly<FunctionCore_opLog>( node ) ) return this->unary( Logarithm, node, n->operand() );
        if ( auto* n = Exactly<FunctionCore_opSqrt>( node ) ) return this->unary( SquareRoot, node, n->operand() );
        if ( auto* n = Exactly<FunctionCore_opSin>( node ) ) return this->unary( Sine, node, n->operand() );
        if ( auto* n = Exactly<FunctionCore_opCos>( node ) ) return this->unary( Cosine, node, n->operand() );
        if ( auto* n = Exactly<FunctionCore_opTan>( node ) ) return this->unary( Tangent, node, n->operand() );
        // A node kind this form does not know: evaluated through the tree every time.
        const uint32_t reg = this->newRegister( 0 );
        // Opaque uses neither operand, but link takes an address for both, so they name the result
        // register. The slot is not constant, because the node's value may change between
        // evaluations.
        const Operand none{ nullptr, reg };
        m_target.m_code.push_back( Instruction{ Opaque, reg, none, none, node } );
        return Slot{ none, false };
    }

    CompiledFunction& m_target;
    std::unordered_map<const FunctionCore*, Slot> m_done;
};

CompiledFunction::CompiledFunction(): m_result{ nullptr, 0 }, m_result_address( nullptr ) { this->compile( m_tree ); }

CompiledFunction::CompiledFunction( const Function& tree ): m_result{ nullptr, 0 }, m_result_address( nullptr )
{
    this->compile( tree );
}

CompiledFunction::CompiledFunction( const CompiledFunction& other ):
    m_tree( other.m_tree ),
    m_code( other.m_code ),
    m_result( other.m_result ),
    m_registers( other.m_registers ),
    m_result_address( nullptr )
{
    // The steps are not copied, since their addresses lead into other's registers. link builds
    // them anew for this object, while the copied operands keep reading the same node values as
    // other does.
    this->link();
}

CompiledFunction& CompiledFunction::operator=( const CompiledFunction& other )
{
    if ( &other == this ) return *this;
    m_tree = other.m_tree;
    m_code = other.m_code;
    m_result = other.m_result;
    m_registers = other.m_registers;
    this->link();
    return *this;
}

void CompiledFunction::compile( const Function& tree )
{
    const Function keep = tree; // tree may be m_tree itself
    m_tree = keep;
    m_code.clear();
    m_registers.clear();
    // A new Compiler starts with an empty m_done, so no slot can name a register that was just
    // cleared. Names and hold counts are looked at only during this visit: after naming or sharing
    // a number, compile again.
    Compiler compiler( *this );
    m_result = compiler.visit( m_tree.core() ).operand;
    this->link();
}

const double* CompiledFunction::address( const Operand& operand ) const
{
    // A null node marks a register operand; otherwise the address is that of the live value in the
    // tree.
    return operand.node ? operand.node : &m_registers[operand.reg];
}

// Must run after any change to m_code, m_registers or m_result; a push_back to m_registers
// afterwards could leave the steps with dangling addresses.
void CompiledFunction::link()
{
    // Addresses into this object's own register file, made once the file has its final size.
    m_steps.clear();
    m_steps.reserve( m_code.size() );
    for ( const Instruction& i : m_code )
    {
        m_steps.push_back( Step{ i.operation, &m_registers[i.result], this->address( i.left ),
                                 this->address( i.right ), i.opaque } );
    }
    m_result_address = this->address( m_result );
}

// Const, yet it writes to the registers through the steps, so two threads must not evaluate one
// object at the same time; a copy has registers of its own.
double CompiledFunction::evaluate() const
{
    for ( const Step& s : m_steps )
    {
        switch ( s.operation )
        {
        case Add: *s.result = *s.left + *s.right; break;
        case Twice: *s.result = 2.0 * *s.left; break;
        case Subtract: *s.result = *s.left - *s.right; break;
        case Multiply: *s.result = *s.left * *s.right; break;
        case Divide: *s.result = *s.left / *s.right; break;
        case Power: *s.result = std::pow( *s.left, *s.right ); break;
        case Exponential: *s.result = std::exp( *s.left ); break;
        case Logarithm: *s.result = std::log( *s.left ); break;
        case SquareRoot: *s.result = std::sqrt( *s.left ); break;
        case Sine: *s.result = std::sin( *s.left ); break;
        case Cosine: *s.result = std::cos( *s.left ); break;
        case Tangent: *s.result = std::tan( *s.left ); break;
        case Opaque: *s.result = s.opaque->evaluate(); break;
        }
    }
    // With no steps, as for a lone variable or number, this reads the value directly.
    return *m_result_address;
}

} // end of namespace FuncParser
