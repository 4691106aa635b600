/*
 * Builds the variable list and compiled expressions that later move particles. Setup lays out the
 * variables in a fixed order, then parses each coordinate's text against that list and compiles
 * the resulting tree. It must run before apply, which writes values into the same variables by
 * position and evaluates what was compiled here.
 */
#include "server/particle/CoordinateExpressions.h"

#include "server/function/FunctionParser.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdlib>

namespace glim
{

CoordinateExpressions::CoordinateExpressions(): m_active( false ), m_has_expression{ false, false, false } {}

FuncParser::Function& CoordinateExpressions::addVariable( const std::string& name )
{
    m_names.emplace_back( new std::string( name ) );
    m_variables.emplace_back( 0.0 );
    m_variables.back().setName( m_names.back()->c_str() );
    return m_variables.back();
}

void CoordinateExpressions::setup( const CoordinateSynthesis* synthesis, const uint64_t veclen )
{
    m_active = false;
    m_names.clear();
    m_variables.clear();
    for ( int i = 0; i < 3; ++i ) m_has_expression[i] = false;

    const double time_step = synthesis ? static_cast<double>( static_cast<float>( synthesis->m_time_step ) ) : 0.0;
    // Reserving the full count, 11 entries for veclen 3, keeps elements from being relocated while
    // the names are added.
    m_variables.reserve( FirstComponent + veclen );
    static const char* const fixed[FirstComponent] = { "T", "t", "X", "x", "Y", "y", "Z", "z" };
    for ( int i = 0; i < FirstComponent; ++i ) this->addVariable( fixed[i] );
    m_variables[VariableT].setValue( time_step );
    m_variables[VariableT + 1].setValue( time_step );
    // Names count from one but components from zero: component 0 is "q1" at position 8, where
    // apply stores it.
    for ( uint64_t k = 0; k < veclen; ++k ) this->addVariable( "q" + std::to_string( k + 1 ) );

    if ( !synthesis ) return;
    const std::string* texts[3] = { &synthesis->m_x_expression, &synthesis->m_y_expression, &synthesis->m_z_expression };
    for ( int i = 0; i < 3; ++i )
    {
        const std::string& text = *texts[i];
        // An empty text leaves its flag false, so apply keeps that coordinate as sampled.
        if ( text.empty() ) continue;
        // The length includes the terminating null: "x+1" passes 4.
        FuncParser::FunctionParser parser( text, static_cast<int32_t>( text.size() + 1 ) );
        FuncParser::Function tree;
        const int32_t code = parser.parse( tree, m_variables );
        if ( code != 0 )
        {
            char* printed = tree.toString();
            std::string message = "Function : ";
            message += printed ? printed : "";
            std::free( printed );
            message += " error: ";
            message += FuncParser::FunctionParser::ErrorMessage[code];
            message += "\n";
            throw TransferFunctionSynthesizer::NumericException( message );
        }
        m_expressions[i].compile( tree );
        m_has_expression[i] = true;
        m_active = true;
    }
}

} // end of namespace glim
