#ifndef QIV_QIVML_COORD_TAG_H
#define QIV_QIVML_COORD_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element that holds the coordinate array.
class CoordTag : public ElementTag
{
public:
    CoordTag();
    virtual ~CoordTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
