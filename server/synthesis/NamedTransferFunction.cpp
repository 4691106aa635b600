/*
 * Defines the constructor and destructor out of line, both with empty bodies.
 */
#include "server/synthesis/NamedTransferFunction.h"

NamedTransferFunction::NamedTransferFunction(): TransferFunctionNames( ExpressionKind )
{
}

NamedTransferFunction::~NamedTransferFunction()
{
}
