/*
 * Holds the attributes of one Value element, each paired with a presence flag that read() fills
 * and the setters raise, so that callers can tell an absent attribute from a stored one.
 */
#ifndef QIV_QIVML_VALUE_TAG_H
#define QIV_QIVML_VALUE_TAG_H

#include "core/qivml/ElementTag.h"

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Element of the node values: label, vector length and value range.
class ValueTag : public ElementTag
{
public:
    ValueTag();
    virtual ~ValueTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasLabel() const { return m_has_label; }
    const std::string& label() const { return m_label; }
    void setLabel( const std::string& value );

    bool hasVeclen() const { return m_has_veclen; }
    // Starts at 0, so ask hasVeclen() to tell an unset length from a zero.
    uint64_t veclen() const { return m_veclen; }
    void setVeclen( uint64_t value );

    bool hasMinValue() const { return m_has_min_value; }
    double minValue() const { return m_min_value; }
    void setMinValue( double value );

    bool hasMaxValue() const { return m_has_max_value; }
    double maxValue() const { return m_max_value; }
    void setMaxValue( double value );

private:
    // The flags start false and decide which optional attributes write() puts out.
    bool m_has_label;
    bool m_has_veclen;
    bool m_has_min_value;
    bool m_has_max_value;
    std::string m_label;
    uint64_t m_veclen;
    double m_min_value;
    double m_max_value;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
