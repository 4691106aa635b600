/*
 * Builds a named transfer function that starts in ExpressionKind, with empty names.
 */
#include "server/function/NamedTransferFunction.h"

NamedTransferFunction::NamedTransferFunction(): TransferFunctionNames( ExpressionKind )
{
}

NamedTransferFunction::~NamedTransferFunction()
{
}
