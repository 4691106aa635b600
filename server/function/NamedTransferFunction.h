#ifndef GLIM_FUNCTION_NAMED_TRANSFER_FUNCTION_H
#define GLIM_FUNCTION_NAMED_TRANSFER_FUNCTION_H

#include "server/function/ExtendedTransferFunction.h"
#include "server/function/TransferFunctionNames.h"

#include <cstdint>
#include <string>

// A transfer function that the synthesis expressions refer to by name, with the names of the
// synthesis variables looked up in its colour and opacity maps (empty when it serves neither).
class NamedTransferFunction : public ExtendedTransferFunction, public TransferFunctionNames
{
public:
    NamedTransferFunction();
    NamedTransferFunction( const NamedTransferFunction& other ) = default;
    NamedTransferFunction& operator=( const NamedTransferFunction& other ) = default;
    ~NamedTransferFunction() override;
};

#endif
