#ifndef QIV_QIVML_COLOR_MAP_TAG_H
#define QIV_QIVML_COLOR_MAP_TAG_H

#include "core/qivml/ElementTag.h"

namespace qiv
{

namespace qivml
{

// Element of a transfer function's colour map: its points or its table.
class ColorMapTag : public ElementTag
{
public:
    ColorMapTag();
    virtual ~ColorMapTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
