#ifndef QIV_QIVML_TRANSFER_FUNCTION_TAG_H
#define QIV_QIVML_TRANSFER_FUNCTION_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element of a transfer function: table resolution, value range and the name of a file of value rows.
class TransferFunctionTag : public ElementTag
{
public:
    TransferFunctionTag();
    virtual ~TransferFunctionTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasFile() const { return m_has_file; }
    const std::string& file() const { return m_file; }

    bool hasResolution() const { return m_has_resolution; }
    uint64_t resolution() const { return m_resolution; }
    void setResolution( uint64_t resolution );

    bool hasMinValue() const { return m_has_min_value; }
    float minValue() const { return m_min_value; }
    bool hasMaxValue() const { return m_has_max_value; }
    float maxValue() const { return m_max_value; }
    void setRange( float min_value, float max_value );

private:
    bool m_has_file;
    std::string m_file;
    bool m_has_resolution;
    uint64_t m_resolution;
    bool m_has_min_value;
    float m_min_value;
    bool m_has_max_value;
    float m_max_value;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
