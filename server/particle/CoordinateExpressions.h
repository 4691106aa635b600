#ifndef GLIM_PARTICLE_COORDINATE_EXPRESSIONS_H
#define GLIM_PARTICLE_COORDINATE_EXPRESSIONS_H

#include "server/cell/CellBase.h"
#include "server/synthesis/CompiledFunction.h"
#include "server/synthesis/CoordinateSynthesis.h"
#include "server/synthesis/Function.h"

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
    void apply( CellBase<float>& cell, uint32_t index, float position[3], const char* source, const int lines[3] );

private:
    FuncParser::Function& addVariable( const std::string& name );

    // The nodes keep pointers to these texts: each has its own stable storage.
    std::vector<std::unique_ptr<std::string>> m_names;
    std::vector<FuncParser::Function> m_variables;
    bool m_active;
    bool m_has_expression[3];
    FuncParser::CompiledFunction m_expressions[3];
};

} // end of namespace glim

#endif
