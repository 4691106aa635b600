#ifndef QIV_QIVML_COLOR_MAP_VALUE_TAG_H
#define QIV_QIVML_COLOR_MAP_VALUE_TAG_H

#include "core/qivml/ElementTag.h"
#include "core/visual/RGBColor.h"

namespace qiv
{

namespace qivml
{

// One control point of a colour map: a value and its colour. Every attribute is required.
class ColorMapValueTag : public ElementTag
{
public:
    ColorMapValueTag();
    virtual ~ColorMapValueTag();

    // The first point under the parent.
    bool read( const TiXmlNode* parent ) override;
    // This element itself; a node that is not an element has no attributes.
    bool read( const TiXmlElement* element );
    bool write( TiXmlNode* parent ) override;

    float value() const { return m_value; }
    const RGBColor& color() const { return m_color; }
    void setValue( float value, const RGBColor& color );

private:
    float m_value;
    RGBColor m_color;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
