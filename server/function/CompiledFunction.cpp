#include "server/function/CompiledFunction.h"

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
#include "server/function/FunctionCore_opSub.h"
#include "server/function/FunctionCore_opTan.h"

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
    return typeid( *node ) == typeid( Kind ) ? static_cast<const Kind*>( node ) : nullptr;
}

} // end of namespace

struct CompiledFunction::Compiler
{
    // What the tree does at one node.
    struct Shape
    {
        enum Kind
        {
            Leaf,
            Binary,
            Unary,
            SameBinary, // a binary node over one operand node
            Other
        } kind;
        int operation; // binary: 0 add, 1 subtract, 2 multiply, 3 divide, 4 power; unary: a step code
        const FunctionCore* u;
        const FunctionCore* v;
    };

    struct Info
    {
        int uses;
        bool variable; // some leaf below may change between evaluations
    };

    explicit Compiler( CompiledFunction& target ): m_target( target ) {}

    static Shape shapeOf( const FunctionCore* node )
    {
        if ( Exactly<FunctionCore_opConst>( node ) ) return Shape{ Shape::Leaf, 0, nullptr, nullptr };
        if ( auto* n = Exactly<FunctionCore_opAdd>( node ) ) return binary( 0, n->left(), n->right() );
        if ( auto* n = Exactly<FunctionCore_opSub>( node ) ) return binary( 1, n->left(), n->right() );
        if ( auto* n = Exactly<FunctionCore_opMul>( node ) ) return binary( 2, n->left(), n->right() );
        if ( auto* n = Exactly<FunctionCore_opDiv>( node ) ) return binary( 3, n->left(), n->right() );
        if ( auto* n = Exactly<FunctionCore_opPow>( node ) ) return Shape{ Shape::Binary, 4, n->left(), n->right() };
        if ( auto* n = Exactly<FunctionCore_opExp>( node ) ) return Shape{ Shape::Unary, Exponential, n->operand(), nullptr };
        if ( auto* n = Exactly<FunctionCore_opLog>( node ) ) return Shape{ Shape::Unary, Logarithm, n->operand(), nullptr };
        if ( auto* n = Exactly<FunctionCore_opSqrt>( node ) ) return Shape{ Shape::Unary, SquareRoot, n->operand(), nullptr };
        if ( auto* n = Exactly<FunctionCore_opSin>( node ) ) return Shape{ Shape::Unary, Sine, n->operand(), nullptr };
        if ( auto* n = Exactly<FunctionCore_opCos>( node ) ) return Shape{ Shape::Unary, Cosine, n->operand(), nullptr };
        if ( auto* n = Exactly<FunctionCore_opTan>( node ) ) return Shape{ Shape::Unary, Tangent, n->operand(), nullptr };
        return Shape{ Shape::Other, 0, nullptr, nullptr };
    }

    static Shape binary( int operation, const FunctionCore* u, const FunctionCore* v )
    {
        // Powers have no same-node rule; the other four do.
        return Shape{ u == v ? Shape::SameBinary : Shape::Binary, operation, u, v };
    }

    // A number held only by its parent cannot change; a variable, or a number that someone else
    // holds (and may set), is read from its node at every evaluation.
    static bool isLiveLeaf( const FunctionCore* node ) { return node->name() || node->referenceCount() > 1; }

    // Counts the uses of every node and finds the subtrees whose value can change.
    bool survey( const FunctionCore* node )
    {
        auto found = m_info.find( node );
        if ( found != m_info.end() )
        {
            ++found->second.uses;
            return found->second.variable;
        }
        const Shape shape = shapeOf( node );
        bool variable = false;
        switch ( shape.kind )
        {
        case Shape::Leaf: variable = isLiveLeaf( node ); break;
        case Shape::Binary:
            variable = this->survey( shape.u );
            variable = this->survey( shape.v ) || variable;
            break;
        case Shape::Unary:
        case Shape::SameBinary:
            // A same-node operation reads its operand once (or, for a difference or quotient, not at all).
            variable = this->survey( shape.u );
            break;
        case Shape::Other: variable = true; break;
        }
        m_info.emplace( node, Info{ 1, variable } );
        return variable;
    }

    uint32_t newRegister( double initial )
    {
        m_target.m_registers.push_back( initial );
        return static_cast<uint32_t>( m_target.m_registers.size() - 1 );
    }

    void emit( Operation operation, Operand a, Operand b = Operand{ nullptr, 0 }, const FunctionCore* opaque = nullptr )
    {
        m_target.m_code.push_back( Instruction{ operation, a, b, opaque } );
    }

    // The node's value as a memory operand when it needs no code now: a leaf, a variable-free
    // subtree (the tree's own result, taken once) or a value already stored.
    bool operand( const FunctionCore* node, Operand& result )
    {
        auto stored = m_stored.find( node );
        if ( stored != m_stored.end() )
        {
            result = stored->second;
            return true;
        }
        if ( shapeOf( node ).kind == Shape::Leaf && isLiveLeaf( node ) )
        {
            result = Operand{ node->valueAddress(), 0 };
            return true;
        }
        if ( !m_info.at( node ).variable )
        {
            result = Operand{ nullptr, this->newRegister( node->evaluate() ) };
            m_stored.emplace( node, result );
            return true;
        }
        return false;
    }

    // A product of two memory operands that is needed only here.
    bool product( const FunctionCore* node, Operand& a, Operand& b )
    {
        const Shape shape = shapeOf( node );
        if ( ( shape.kind != Shape::Binary && shape.kind != Shape::SameBinary ) || shape.operation != 2 ) return false;
        if ( m_stored.count( node ) || m_info.at( node ).uses > 1 || !m_info.at( node ).variable ) return false;
        return this->operand( shape.u, a ) && this->operand( shape.v, b );
    }

    // Code that leaves the node's value in the accumulator.
    void compute( const FunctionCore* node )
    {
        Operand m;
        if ( this->operand( node, m ) )
        {
            this->emit( Load, m );
            return;
        }
        this->computeTree( node );
        if ( m_info.at( node ).uses > 1 )
        {
            // Met again later: computed once.
            const Operand slot{ nullptr, this->newRegister( 0 ) };
            this->emit( Store, slot );
            m_stored.emplace( node, slot );
        }
    }

    Operand constant( double value ) { return Operand{ nullptr, this->newRegister( value ) }; }

    void computeTree( const FunctionCore* node )
    {
        static const Operation mm[] = { AddMM, SubtractMM, MultiplyMM, DivideMM, PowerMM };
        static const Operation am[] = { AddAM, SubtractAM, MultiplyAM, DivideAM, PowerAM };
        static const Operation ma[] = { AddMA, SubtractMA, MultiplyMA, DivideMA, PowerMA };
        const Shape shape = shapeOf( node );
        switch ( shape.kind )
        {
        case Shape::Leaf: break; // always an operand
        case Shape::Other: this->emit( Opaque, Operand{ nullptr, 0 }, Operand{ nullptr, 0 }, node ); break;
        case Shape::Unary:
            this->compute( shape.u );
            this->emit( static_cast<Operation>( shape.operation ), Operand{ nullptr, 0 } );
            break;
        case Shape::SameBinary:
        {
            Operand a;
            if ( ( shape.operation == 0 || shape.operation == 2 ) && this->operand( shape.u, a ) )
            {
                // 2 x u or u x u straight from memory.
                if ( shape.operation == 0 ) this->emit( MultiplyMM, this->constant( 2.0 ), a );
                else this->emit( MultiplyMM, a, a );
                break;
            }
            switch ( shape.operation )
            {
            case 0: // 2 x u, u evaluated once
                this->compute( shape.u );
                this->emit( Twice, Operand{ nullptr, 0 } );
                break;
            case 2: // u x u, u evaluated once
                this->compute( shape.u );
                this->emit( Square, Operand{ nullptr, 0 } );
                break;
            case 1: this->emit( Load, this->constant( 0.0 ) ); break;
            default: this->emit( Load, this->constant( 1.0 ) ); break;
            }
            break;
        }
        case Shape::Binary:
        {
            Operand a, b;
            const bool ma_ready = this->operand( shape.u, a );
            const bool mb_ready = this->operand( shape.v, b );
            Operand p, q;
            if ( ma_ready && mb_ready ) this->emit( mm[shape.operation], a, b );
            else if ( mb_ready )
            {
                this->compute( shape.u );
                this->emit( am[shape.operation], b );
            }
            else if ( shape.operation == 0 && this->product( shape.v, p, q ) )
            {
                // Sums of products: the product is rounded, then added, as in the tree (the build
                // never contracts the two into one fused operation).
                this->compute( shape.u );
                this->emit( AddProductAM, p, q );
            }
            else if ( ma_ready )
            {
                this->compute( shape.v );
                this->emit( ma[shape.operation], a );
            }
            else if ( shape.operation == 0 && this->product( shape.u, p, q ) )
            {
                this->compute( shape.v );
                this->emit( AddProductMA, p, q );
            }
            else
            {
                // Right operand first into a register, then the left one in the accumulator.
                this->compute( shape.v );
                if ( !this->operand( shape.v, b ) )
                {
                    b = Operand{ nullptr, this->newRegister( 0 ) };
                    this->emit( Store, b );
                }
                this->compute( shape.u );
                this->emit( am[shape.operation], b );
            }
            break;
        }
        }
    }

    CompiledFunction& m_target;
    std::unordered_map<const FunctionCore*, Info> m_info;
    std::unordered_map<const FunctionCore*, Operand> m_stored;
};

CompiledFunction::CompiledFunction(): m_initial{ nullptr, 0 }, m_initial_address( nullptr ) { this->compile( m_tree ); }

CompiledFunction::CompiledFunction( const Function& tree ): m_initial{ nullptr, 0 }, m_initial_address( nullptr )
{
    this->compile( tree );
}

CompiledFunction::CompiledFunction( const CompiledFunction& other ):
    m_tree( other.m_tree ),
    m_code( other.m_code ),
    m_initial( other.m_initial ),
    m_registers( other.m_registers ),
    m_initial_address( nullptr )
{
    this->link();
}

CompiledFunction& CompiledFunction::operator=( const CompiledFunction& other )
{
    if ( &other == this ) return *this;
    m_tree = other.m_tree;
    m_code = other.m_code;
    m_initial = other.m_initial;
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
    Compiler compiler( *this );
    compiler.survey( m_tree.core() );
    if ( !compiler.operand( m_tree.core(), m_initial ) )
    {
        m_initial = compiler.constant( 0.0 );
        compiler.compute( m_tree.core() );
    }
    this->link();
}

double* CompiledFunction::address( const Operand& operand ) const
{
    // Node values are only read through the address.
    return operand.node ? const_cast<double*>( operand.node ) : &m_registers[operand.reg];
}

void CompiledFunction::link()
{
    // Addresses into this object's own register file, made once the file has its final size.
    m_steps.clear();
    m_steps.reserve( m_code.size() );
    for ( const Instruction& i : m_code )
    {
        m_steps.push_back( Step{ i.operation, this->address( i.a ), this->address( i.b ), i.opaque } );
    }
    m_initial_address = this->address( m_initial );
}

bool CompiledFunction::readsOnly( const FunctionCore* const* nodes, const size_t count ) const
{
    const auto allowed = [&]( const Operand& operand ) {
        if ( !operand.node ) return true;
        for ( size_t i = 0; i < count; ++i )
        {
            if ( nodes[i] && nodes[i]->valueAddress() == operand.node ) return true;
        }
        return false;
    };
    if ( !allowed( m_initial ) ) return false;
    for ( const Instruction& i : m_code )
    {
        // A node of another kind may read anything.
        if ( i.operation == Opaque || !allowed( i.a ) || !allowed( i.b ) ) return false;
    }
    return true;
}

double CompiledFunction::run() const
{
    double acc = *m_initial_address;
    for ( const Step& s : m_steps )
    {
        switch ( s.operation )
        {
        case Load: acc = *s.a; break;
        case Store: *s.a = acc; break;
        case Opaque: acc = s.opaque->evaluate(); break;
        case AddMM: acc = *s.a + *s.b; break;
        case SubtractMM: acc = *s.a - *s.b; break;
        case MultiplyMM: acc = *s.a * *s.b; break;
        case DivideMM: acc = *s.a / *s.b; break;
        case PowerMM: acc = std::pow( *s.a, *s.b ); break;
        case AddAM: acc = acc + *s.a; break;
        case SubtractAM: acc = acc - *s.a; break;
        case MultiplyAM: acc = acc * *s.a; break;
        case DivideAM: acc = acc / *s.a; break;
        case PowerAM: acc = std::pow( acc, *s.a ); break;
        case AddMA: acc = *s.a + acc; break;
        case SubtractMA: acc = *s.a - acc; break;
        case MultiplyMA: acc = *s.a * acc; break;
        case DivideMA: acc = *s.a / acc; break;
        case PowerMA: acc = std::pow( *s.a, acc ); break;
        case AddProductAM: acc = acc + *s.a * *s.b; break;
        case AddProductMA: acc = *s.a * *s.b + acc; break;
        case Twice: acc = 2.0 * acc; break;
        case Square: acc = acc * acc; break;
        case Exponential: acc = std::exp( acc ); break;
        case Logarithm: acc = std::log( acc ); break;
        case SquareRoot: acc = std::sqrt( acc ); break;
        case Sine: acc = std::sin( acc ); break;
        case Cosine: acc = std::cos( acc ); break;
        case Tangent: acc = std::tan( acc ); break;
        }
    }
    return acc;
}

} // end of namespace FuncParser
