#ifndef QIV_QIVML_QIVML_OBJECT_UNSTRUCTURED_VOLUME_H
#define QIV_QIVML_QIVML_OBJECT_UNSTRUCTURED_VOLUME_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/qivml/DataPlacement.h"
#include "core/qivml/MessageSite.h"
#include "core/qivml/ObjectTag.h"
#include "core/xml/FileFormatBase.h"
#include "core/xml/QIVMLTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

// One unstructured volume as a QIVML document: cell type, counts, value range and the node values,
// coordinates and connections, each inline or in an external file beside the document. A plain holder
// of what the file says; the arrays are shared, so handing them on copies nothing.
class QIVMLObjectUnstructuredVolume : public FileFormatBase
{
public:
    QIVMLObjectUnstructuredVolume();

    const char* className() const override;
    virtual ~QIVMLObjectUnstructuredVolume();
    bool read( const std::string& filename ) override;
    bool write( const std::string& filename ) override;

    // Nodes per cell of a cell-type word; 0 for a word outside the table.
    static uint64_t NumberOfCellNodes( const std::string& cell_type );

    const qivml::QIVMLTag& rootTag() const { return m_root_tag; }
    const qivml::ObjectTag& objectTag() const { return m_object_tag; }
    qivml::DataPlacement dataPlacement() const { return m_data_placement; }
    const std::string& cellType() const { return m_cell_type; }
    bool hasLabel() const { return m_has_label; }
    const std::string& label() const { return m_label; }
    uint64_t veclen() const { return m_veclen; }
    uint64_t nnodes() const { return m_nnodes; }
    uint64_t ncells() const { return m_ncells; }
    bool hasMinValue() const { return m_has_min_value; }
    bool hasMaxValue() const { return m_has_max_value; }
    double minValue() const { return m_min_value; }
    double maxValue() const { return m_max_value; }
    const AnyValueArray& values() const { return m_values; }
    const ValueArray<float>& coords() const { return m_coords; }
    const ValueArray<unsigned int>& connections() const { return m_connections; }

    void setDataPlacement( qivml::DataPlacement placement ) { m_data_placement = placement; }
    void setCellType( const std::string& cell_type ) { m_cell_type = cell_type; }
    void setHasLabel( bool has_label ) { m_has_label = has_label; }
    void setLabel( const std::string& label ) { m_label = label; }
    void setVeclen( uint64_t veclen ) { m_veclen = veclen; }
    void setNNodes( uint64_t nnodes ) { m_nnodes = nnodes; }
    void setNCells( uint64_t ncells ) { m_ncells = ncells; }
    void setHasMinValue( bool has_min_value ) { m_has_min_value = has_min_value; }
    void setHasMaxValue( bool has_max_value ) { m_has_max_value = has_max_value; }
    void setMinValue( double min_value ) { m_min_value = min_value; }
    void setMaxValue( double max_value ) { m_max_value = max_value; }
    void setValues( const AnyValueArray& values ) { m_values = values; }
    void setCoords( const ValueArray<float>& coords ) { m_coords = coords; }
    void setConnections( const ValueArray<unsigned int>& connections ) { m_connections = connections; }

protected:
    // The steps of read and write (core/qivml/UnstructuredVolumeDocument.h) with a format's own
    // data-array element and cell table, reported at the site of the format's operation.
    template <typename Steps>
    bool readDocument( const qivml::MessageSite& site, const std::string& filename );
    template <typename Steps>
    bool writeDocument( const qivml::MessageSite& site, const std::string& filename );

    qivml::QIVMLTag m_root_tag;
    qivml::ObjectTag m_object_tag;
    qivml::DataPlacement m_data_placement;
    std::string m_cell_type;
    bool m_has_label;
    std::string m_label;
    uint64_t m_veclen;
    uint64_t m_nnodes;
    uint64_t m_ncells;
    bool m_has_min_value;
    bool m_has_max_value;
    double m_min_value;
    double m_max_value;
    AnyValueArray m_values;
    ValueArray<float> m_coords;
    ValueArray<unsigned int> m_connections;
};

} // end of namespace qiv

#endif
