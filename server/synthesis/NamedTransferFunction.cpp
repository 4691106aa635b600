#include "server/synthesis/NamedTransferFunction.h"

NamedTransferFunction::NamedTransferFunction(): m_kind( ExpressionKind )
{
}

NamedTransferFunction::~NamedTransferFunction()
{
}
