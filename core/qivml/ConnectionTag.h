#ifndef QIV_QIVML_CONNECTION_TAG_H
#define QIV_QIVML_CONNECTION_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element that holds the connection array.
class ConnectionTag : public ElementTag
{
public:
    ConnectionTag();
    virtual ~ConnectionTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
