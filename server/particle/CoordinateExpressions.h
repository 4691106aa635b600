#ifndef GLIM_PARTICLE_COORDINATE_EXPRESSIONS_H
#define GLIM_PARTICLE_COORDINATE_EXPRESSIONS_H

#include "server/cell/CellBase.h"
#include "server/function/CompiledFunction.h"
#include "server/function/CoordinateSynthesis.h"
#include "server/function/Function.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glim
{

// One thread's x, y and z expressions that move its particles, over variables of its own: "T", "t",
// "X", "x", "Y", "y", "Z", "z", then "q1" to "q" + veclen, in the order the parser matches them.
class CoordinateExpressions
{
public:
    CoordinateExpressions();
    CoordinateExpressions( const CoordinateExpressions& ) = delete;
    CoordinateExpressions& operator=( const CoordinateExpressions& ) = delete;

    // Parses the record's non-empty texts; no record means no expressions. Throws
    // TransferFunctionSynthesizer::NumericException ("Function : ...") for a text that does not parse.
    void setup( const CoordinateSynthesis* synthesis, uint64_t veclen );

    // True when at least one coordinate has an expression.
    bool isActive() const { return m_active; }

    // The point's coordinates and the component values interpolated at the cell's current local point
    // go into the variables; each expression then replaces its coordinate of position. The cell is
    // left bound to the last component. Non-finite results throw, naming source and lines[i].
    // Any value type: the typed samplers move their particles the same way.
    template <typename T>
    void apply( CellBase<T>& cell, uint32_t index, float position[3], const char* source, const int lines[3] );

private:
    // Variable positions in the list.
    enum
    {
        VariableT = 0,
        VariableX = 2,
        FirstComponent = 8
    };

    FuncParser::Function& addVariable( const std::string& name );

    // The nodes keep pointers to these texts: each has its own stable storage.
    std::vector<std::unique_ptr<std::string>> m_names;
    std::vector<FuncParser::Function> m_variables;
    bool m_active;
    bool m_has_expression[3];
    FuncParser::CompiledFunction m_expressions[3];
};

template <typename T>
void CoordinateExpressions::apply( CellBase<T>& cell, const uint32_t index, float position[3], const char* source,
                                   const int lines[3] )
{
    for ( int i = 0; i < 3; ++i )
    {
        const double v = static_cast<double>( position[i] );
        m_variables[VariableX + 2 * i].setValue( v );
        m_variables[VariableX + 2 * i + 1].setValue( v );
    }
    const uint64_t veclen = m_variables.size() - FirstComponent;
    for ( uint64_t k = 0; k < veclen; ++k )
    {
        cell.bind( index, k );
        m_variables[FirstComponent + k].setValue( static_cast<double>( cell.scalar() ) );
    }
    for ( int i = 0; i < 3; ++i )
    {
        if ( !m_has_expression[i] ) continue;
        const float value = static_cast<float>( m_expressions[i].evaluate() );
        TransferFunctionSynthesizer::checkNaNInf( value, source, lines[i] );
        position[i] = value;
    }
}

} // end of namespace glim

#endif
