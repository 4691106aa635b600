#ifndef QIV_QIVML_ROOT_DOCUMENT_H
#define QIV_QIVML_ROOT_DOCUMENT_H

#include "core/qivml/MessageSite.h"

#include <string>

namespace qiv
{

class XMLDocument;

namespace qivml
{

class QIVMLTag;

// The first steps every QIVML file format takes, reported from the site of the format's own read or
// write.

// Reads the file into the document and finds its root element.
bool ReadRootDocument( const std::string& filename, XMLDocument* document, QIVMLTag* root_tag,
                       const MessageSite& site );

// Gives an empty document its declaration, a comment naming the writer and the root element.
bool BeginRootDocument( const std::string& comment, XMLDocument* document, QIVMLTag* root_tag,
                        const MessageSite& site );

} // end of namespace qivml

} // end of namespace qiv

#endif
