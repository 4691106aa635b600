#ifndef GLIM_FUNCTION_TRANSFER_FUNCTION_NAMES_H
#define GLIM_FUNCTION_TRANSFER_FUNCTION_NAMES_H

#include <cstdint>
#include <string>

// The name by which the synthesis expressions refer to a transfer function, the names of the
// synthesis variables looked up in its colour and opacity maps (empty when it serves neither) and
// the kind of its tables, whichever map classes it is built on.
class TransferFunctionNames
{
public:
    // Kind 0 builds the tables from the four expressions, kind 1 uses the tables held.
    enum Kind
    {
        ExpressionKind = 0,
        TableKind = 1
    };

    explicit TransferFunctionNames( int32_t kind ): m_kind( kind ) {}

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
