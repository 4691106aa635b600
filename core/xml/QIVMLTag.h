#ifndef QIV_XML_QIVML_TAG_H
#define QIV_XML_QIVML_TAG_H

#include "core/xml/TagBase.h"

#include <string>

namespace qiv
{

class XMLDocument;

namespace qivml
{

// Root element of every QIVML document. It is read from and written to the document itself; the
// parent-node slots do nothing.
class QIVMLTag : public TagBase
{
public:
    QIVMLTag();
    virtual ~QIVMLTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool read( const TiXmlDocument* document );
    bool write( TiXmlDocument* document );

    bool hasVersion() const;
    const std::string& version() const;
    void setVersion( const std::string& version );

private:
    bool m_has_version;
    std::string m_version;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
