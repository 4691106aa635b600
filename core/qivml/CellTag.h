#ifndef QIV_QIVML_CELL_TAG_H
#define QIV_QIVML_CELL_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element of the cells, with their count.
class CellTag : public ElementTag
{
public:
    CellTag();
    virtual ~CellTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasNCells() const { return m_has_ncells; }
    uint64_t ncells() const { return m_ncells; }
    void setNCells( uint64_t value );

private:
    bool m_has_ncells;
    uint64_t m_ncells;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
