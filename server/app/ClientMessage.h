#ifndef GLIM_APP_CLIENT_MESSAGE_H
#define GLIM_APP_CLIENT_MESSAGE_H

#include "server/function/NamedTransferFunctionParameter.h"

#include <string>
#include <utility>
#include <vector>

// The viewer's request. For now only the transfer-function block that the synthesizer creator
// reads, filled by its owner; the head, the other blocks and unpacking extend this record. Kept
// header-only so the synthesizer libraries need no link to the program.
class ClientMessage
{
public:
    // (variable name, expression text)
    typedef std::pair<std::string, std::string> VariableExpression;

    ClientMessage() {}
    virtual ~ClientMessage() {}

    const std::vector<NamedTransferFunctionParameter>& transferFunctions() const { return m_transferFunctions; }
    std::vector<NamedTransferFunctionParameter>& transferFunctions() { return m_transferFunctions; }
    const std::vector<VariableExpression>& variableExpressions() const { return m_variableExpressions; }
    std::vector<VariableExpression>& variableExpressions() { return m_variableExpressions; }
    // The three texts that end the transfer-function block; the first is carried, not used.
    const std::string& reservedText() const { return m_reservedText; }
    const std::string& colorSynthesis() const { return m_colorSynthesis; }
    const std::string& opacitySynthesis() const { return m_opacitySynthesis; }
    void setReservedText( const std::string& text ) { m_reservedText = text; }
    void setColorSynthesis( const std::string& text ) { m_colorSynthesis = text; }
    void setOpacitySynthesis( const std::string& text ) { m_opacitySynthesis = text; }

protected:
    std::vector<NamedTransferFunctionParameter> m_transferFunctions;
    std::vector<VariableExpression> m_variableExpressions;
    std::string m_reservedText;
    std::string m_colorSynthesis;
    std::string m_opacitySynthesis;
};

#endif
