#ifndef QIV_QIVML_ELEMENT_TAG_H
#define QIV_QIVML_ELEMENT_TAG_H

#include "core/qivml/MessageSite.h"
#include "core/xml/TagBase.h"

#include <string>

namespace qiv
{

namespace qivml
{

// Base of the QIVML elements whose find, append and required-attribute steps report alike. Each step
// reports from the site the element's own operation hands it, so a message still names that
// operation.
class ElementTag : public TagBase
{
public:
    explicit ElementTag( const std::string& name );
    virtual ~ElementTag();

protected:
    // Finds the element under the parent, or reports "Cannot find <name>.".
    bool findElement( const TiXmlNode* parent, const MessageSite& site );
    // Appends a copy of the element to the parent, or reports "Cannot insert <name>.".
    bool insertElement( TiXmlNode* parent, const TiXmlNode& element, const MessageSite& site );
    // Appends an element of the tag's name with no attributes.
    bool insertElement( TiXmlNode* parent, const MessageSite& site );
    // Reads a real attribute that must be there, or reports "'attribute' is not specified in <name>.".
    bool readRequiredReal( const char* attribute, float* value, const MessageSite& site ) const;
    void reportMissing( const char* attribute, const MessageSite& site ) const;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
