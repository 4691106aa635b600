#ifndef GLIM_SYNTHESIZER_TRANSFER_FUNCTION_SYNTHESIZER_CREATOR_H
#define GLIM_SYNTHESIZER_TRANSFER_FUNCTION_SYNTHESIZER_CREATOR_H

#include "server/function/NamedTransferFunction.h"
#include "server/function/NamedTransferFunctionParameter.h"
#include "server/function/TransferFunction.h"

#include "core/numeric/ValueArray.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TransferFunctionSynthesizer;
class ParameterFileReader;
class FilterInformationFile;
class ClientMessage;

// Holds the synthesis definition as the server's inputs give it (built-in defaults, the parameter
// file's transfer-function keys, a viewer's request) and builds synthesizers from it.
class TransferFunctionSynthesizerCreator
{
public:
    // (variable name, expression text)
    typedef std::pair<std::string, std::string> VariableExpression;
    typedef std::vector<NamedTransferFunction> TransferFunctionList;
    typedef std::vector<VariableExpression> VariableExpressionList;
    // The synthesizer's own component map type, handed over as it stands.
    typedef std::map<std::string, uint64_t> ComponentVariableMap;
    typedef std::map<std::string, glim::TransferFunction> TransferFunctionMap;
    typedef std::map<std::string, std::string> NameMap;

    // The five maps handed to a new synthesizer, keyed by name.
    struct SynthesisMaps
    {
        TransferFunctionMap color;
        TransferFunctionMap opacity;
        NameMap colorVariables;
        NameMap opacityVariables;
        NameMap expressions;
    };

    // Parameter files give at most this many colour and opacity definitions.
    enum
    {
        MaxDefinitionNumber = 99
    };

    TransferFunctionSynthesizerCreator();
    // The synthesizers made belong to their callers.
    ~TransferFunctionSynthesizerCreator();

    void setNumberOfComponents( int32_t n );
    void setNumberOfComponents( const FilterInformationFile& file );
    void setParameterFile( const ParameterFileReader& reader );
    void setRequest( const ClientMessage& request );
    // The request's transfer-function block taken apart.
    void setRequest( const std::vector<NamedTransferFunctionParameter>& transfer_functions,
                     const VariableExpressionList& variable_expressions, const std::string& color_synthesis,
                     const std::string& opacity_synthesis );
    // Ranges only: the maps are looked up (kind 1) or sampled (kind 0) over them at the next
    // createSynthesizer.
    void setRange( float min, float max );

    // A new, initialised synthesizer; the caller deletes it.
    TransferFunctionSynthesizer* createSynthesizer();

    // What setupSynthesizer hands over: a later entry of a name replaces an earlier one on each side
    // (colour, opacity) it has a variable for.
    SynthesisMaps synthesisMaps() const;

    const TransferFunctionSynthesizer* synthesizer() const { return m_synthesizer; }
    const TransferFunctionList& transferFunctions() const { return m_transfer_functions; }
    const VariableExpressionList& variableExpressions() const { return m_variable_expressions; }
    const std::string& colorSynthesis() const { return m_color_synthesis; }
    const std::string& opacitySynthesis() const { return m_opacity_synthesis; }
    const ComponentVariableMap& componentVariables() const { return m_component_variables; }

    // Tables of a parameter file: comma-separated numbers, read as "%d," (low 8 bits kept) and
    // "%f," would; a field without a number, and every entry after the text runs out, repeats the
    // entry before it (0 for the first).
    static qiv::ValueArray<unsigned char> ReadColorTable( const std::string& text, uint64_t entries );
    static qiv::ValueArray<float> ReadOpacityTable( const std::string& text, uint64_t entries );

    // The sample count of an expression-kind transfer function: within the bounds any input may
    // ask for, reported (with the function's name) and clamped otherwise.
    static uint64_t BoundedResolution( int64_t resolution, const std::string& name );

    // "TF_NAME<n>_<suffix>"
    static std::string DefinitionKey( int n, const char* suffix );

private:
    void readParameterFile( const ParameterFileReader& reader );
    void readRequest( const std::vector<NamedTransferFunctionParameter>& transfer_functions,
                      const VariableExpressionList& variable_expressions, const std::string& color_synthesis,
                      const std::string& opacity_synthesis );
    void setupSynthesizer();

    TransferFunctionSynthesizer* m_synthesizer;
    TransferFunctionList m_transfer_functions;
    VariableExpressionList m_variable_expressions;
    std::string m_color_synthesis;
    std::string m_opacity_synthesis;
    ComponentVariableMap m_component_variables;
};

#endif
