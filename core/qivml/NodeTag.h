#ifndef QIV_QIVML_NODE_TAG_H
#define QIV_QIVML_NODE_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element of the nodes, with their count.
class NodeTag : public ElementTag
{
public:
    NodeTag();
    virtual ~NodeTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasNNodes() const { return m_has_nnodes; }
    uint64_t nnodes() const { return m_nnodes; }
    void setNNodes( uint64_t value );

private:
    bool m_has_nnodes;
    uint64_t m_nnodes;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
