#ifndef GLIM_FUNCTION_NAMED_TRANSFER_FUNCTION_PARAMETER_H
#define GLIM_FUNCTION_NAMED_TRANSFER_FUNCTION_PARAMETER_H

#include "server/function/ExtendedTransferFunctionParameter.h"
#include "server/function/TransferFunctionNames.h"

#include <cstdint>
#include <string>

// One of the viewer's named transfer functions, as a request carries it.
class NamedTransferFunctionParameter : public ExtendedTransferFunctionParameter, public TransferFunctionNames
{
public:
    NamedTransferFunctionParameter();
    NamedTransferFunctionParameter( const NamedTransferFunctionParameter& other ) = default;
    NamedTransferFunctionParameter& operator=( const NamedTransferFunctionParameter& other ) = default;
    ~NamedTransferFunctionParameter() override;

    using ExtendedTransferFunctionParameter::operator==;
    // Names and the base's comparison; the kind is not compared.
    virtual bool operator==( const NamedTransferFunctionParameter& other ) const;
};

#endif
