#ifndef QIV_QIVML_QIVML_TRANSFER_FUNCTION_H
#define QIV_QIVML_QIVML_TRANSFER_FUNCTION_H

#include "core/numeric/ValueArray.h"
#include "core/qivml/DataPlacement.h"
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"
#include "core/xml/FileFormatBase.h"
#include "core/xml/QIVMLTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

// A transfer function as a QIVML document: a resolution, a value range and a colour and an opacity
// map, each given by control points or by a full table; a document without map elements gives both
// tables as rows of opacity, red, green and blue. Only holds what the file says: a map given by
// points leaves its table empty, a map given by a table has no points.
class QIVMLTransferFunction : public FileFormatBase
{
public:
    // The largest resolution a file may give.
    static const uint64_t MaxResolution = 65536;

    explicit QIVMLTransferFunction( const std::string& filename );

    const char* className() const override;
    virtual ~QIVMLTransferFunction();
    bool read( const std::string& filename ) override;
    bool write( const std::string& filename ) override;

    void setDataPlacement( qivml::DataPlacement placement ) { m_data_placement = placement; }

    const qivml::QIVMLTag& rootTag() const { return m_root_tag; }
    qivml::DataPlacement dataPlacement() const { return m_data_placement; }
    uint64_t resolution() const { return m_resolution; }
    // A range of 0 to 0: the file gave none.
    float minValue() const { return m_min_value; }
    float maxValue() const { return m_max_value; }
    const OpacityMap::Points& opacityPoints() const { return m_opacity_points; }
    const ColorMap::Points& colorPoints() const { return m_color_points; }
    // resolution entries.
    const ValueArray<float>& opacities() const { return m_opacities; }
    // resolution x 3 bytes: red, green, blue per entry.
    const ValueArray<unsigned char>& colors() const { return m_colors; }

private:
    bool readColorMap( const TiXmlNode* transfer_function );
    bool readOpacityMap( const TiXmlNode* transfer_function );
    bool readRows( const std::string& text, const char* delimiters );

    qivml::QIVMLTag m_root_tag;
    qivml::DataPlacement m_data_placement;
    uint64_t m_resolution;
    float m_min_value;
    float m_max_value;
    OpacityMap::Points m_opacity_points;
    ColorMap::Points m_color_points;
    ValueArray<float> m_opacities;
    ValueArray<unsigned char> m_colors;
};

} // end of namespace qiv

#endif
