#ifndef QIV_QIVML_OPACITY_MAP_VALUE_TAG_H
#define QIV_QIVML_OPACITY_MAP_VALUE_TAG_H

#include "core/qivml/ElementTag.h"

namespace qiv
{

namespace qivml
{

// One control point of an opacity map: a value and its opacity. Both attributes are required.
class OpacityMapValueTag : public ElementTag
{
public:
    OpacityMapValueTag();
    virtual ~OpacityMapValueTag();

    // The first point under the parent.
    bool read( const TiXmlNode* parent ) override;
    // This element itself; a node that is not an element has no attributes.
    bool read( const TiXmlElement* element );
    bool write( TiXmlNode* parent ) override;

    float value() const { return m_value; }
    float opacity() const { return m_opacity; }
    void setValue( float value, float opacity );

private:
    float m_value;
    float m_opacity;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
