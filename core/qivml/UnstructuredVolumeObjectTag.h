#ifndef QIV_QIVML_UNSTRUCTURED_VOLUME_OBJECT_TAG_H
#define QIV_QIVML_UNSTRUCTURED_VOLUME_OBJECT_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element of the volume, with the cell-type word.
class UnstructuredVolumeObjectTag : public ElementTag
{
public:
    UnstructuredVolumeObjectTag();
    virtual ~UnstructuredVolumeObjectTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasCellType() const { return m_has_cell_type; }
    const std::string& cellType() const { return m_cell_type; }
    void setCellType( const std::string& value );

private:
    bool m_has_cell_type;
    std::string m_cell_type;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
