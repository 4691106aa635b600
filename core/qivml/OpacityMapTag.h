#ifndef QIV_QIVML_OPACITY_MAP_TAG_H
#define QIV_QIVML_OPACITY_MAP_TAG_H

#include "core/qivml/ElementTag.h"

namespace qiv
{

namespace qivml
{

// Element of a transfer function's opacity map: its points or its table.
class OpacityMapTag : public ElementTag
{
public:
    OpacityMapTag();
    virtual ~OpacityMapTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
