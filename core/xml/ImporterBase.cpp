/*
 * Keeps a success flag that starts true, so a failure has to clear it.
 */
#include "core/xml/ImporterBase.h"

namespace qiv
{

ImporterBase::ImporterBase(): m_is_success( true ) {}

ImporterBase::~ImporterBase() {}

const char* ImporterBase::className() const
{
    return "qiv::ImporterBase";
}

bool ImporterBase::succeeded() const
{
    return m_is_success;
}

} // end of namespace qiv
