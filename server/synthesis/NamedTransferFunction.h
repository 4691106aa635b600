#ifndef GLIM_SYNTHESIS_NAMED_TRANSFER_FUNCTION_H
#define GLIM_SYNTHESIS_NAMED_TRANSFER_FUNCTION_H

#include "server/synthesis/ExtendedTransferFunction.h"

#include <cstdint>
#include <string>

// A transfer function that the synthesis expressions refer to by name, with the names of the
// synthesis variables looked up in its colour and opacity maps (empty when it serves neither).
class NamedTransferFunction : public ExtendedTransferFunction
{
public:
    // Kind 0 builds the tables from the four expressions, kind 1 uses the maps held.
    enum Kind
    {
        ExpressionKind = 0,
        TableKind = 1
    };

    NamedTransferFunction();
    NamedTransferFunction( const NamedTransferFunction& other ) = default;
    NamedTransferFunction& operator=( const NamedTransferFunction& other ) = default;
    ~NamedTransferFunction() override;

    int32_t kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    const std::string& colorVariable() const { return m_color_variable; }
    const std::string& opacityVariable() const { return m_opacity_variable; }
    void setKind( int32_t kind ) { m_kind = kind; }
    void setName( const std::string& name ) { m_name = name; }
    void setColorVariable( const std::string& name ) { m_color_variable = name; }
    void setOpacityVariable( const std::string& name ) { m_opacity_variable = name; }

protected:
    int32_t m_kind;
    std::string m_name;
    std::string m_color_variable;
    std::string m_opacity_variable;
};

#endif
