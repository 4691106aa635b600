#ifndef GLIM_SYNTHESIS_NAMED_TRANSFER_FUNCTION_PARAMETER_H
#define GLIM_SYNTHESIS_NAMED_TRANSFER_FUNCTION_PARAMETER_H

#include "server/synthesis/ExtendedTransferFunctionParameter.h"

#include <cstdint>
#include <string>

// One of the viewer's named transfer functions, as a request carries it.
class NamedTransferFunctionParameter : public ExtendedTransferFunctionParameter
{
public:
    // Kind 0 builds the tables from the four expressions, kind 1 uses the tables carried.
    enum Kind
    {
        ExpressionKind = 0,
        TableKind = 1
    };

    NamedTransferFunctionParameter();
    NamedTransferFunctionParameter( const NamedTransferFunctionParameter& other ) = default;
    NamedTransferFunctionParameter& operator=( const NamedTransferFunctionParameter& other ) = default;
    ~NamedTransferFunctionParameter() override;

    using ExtendedTransferFunctionParameter::operator==;
    // Names and the base's comparison; the kind is not compared.
    virtual bool operator==( const NamedTransferFunctionParameter& other ) const;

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
