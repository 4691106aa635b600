#ifndef QIV_QIVML_MESSAGE_SITE_H
#define QIV_QIVML_MESSAGE_SITE_H

#include "core/utility/Message.h"

namespace qiv
{

namespace qivml
{

// The source file, line and function in whose name shared code reports: the operation that calls the
// shared code takes its own site (QIV_MESSAGE_SITE) and hands it on.
struct MessageSite
{
    const char* file;
    int line;
    const char* function;

    Message error() const { return Message( Message::Error, file, line, function ); }
};

} // end of namespace qivml

} // end of namespace qiv

#define QIV_MESSAGE_SITE ::qiv::qivml::MessageSite{ __FILE__, __LINE__, __PRETTY_FUNCTION__ }

#endif
