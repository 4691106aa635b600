/*
 * Builds a request's transfer function in TableKind and compares two of them for equality.
 */
#include "server/function/NamedTransferFunctionParameter.h"

NamedTransferFunctionParameter::NamedTransferFunctionParameter(): TransferFunctionNames( TableKind )
{
}

NamedTransferFunctionParameter::~NamedTransferFunctionParameter()
{
}

bool NamedTransferFunctionParameter::operator==( const NamedTransferFunctionParameter& other ) const
{
    // The three strings are compared first, so the base's comparison runs only when all the names
    // agree.
    return m_name == other.m_name && m_color_variable == other.m_color_variable &&
           m_opacity_variable == other.m_opacity_variable && ExtendedTransferFunctionParameter::operator==( other );
}
