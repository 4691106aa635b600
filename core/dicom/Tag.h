#ifndef QIV_DICOM_TAG_H
#define QIV_DICOM_TAG_H

#include <cstdint>
#include <string>

namespace qiv
{
namespace dcm
{

// A data element's tag with its VR number and its attribute name.
class Tag
{
public:
    Tag( uint16_t group, uint16_t element, int32_t vr, std::string name );
    Tag( const Tag& ) = default;
    virtual ~Tag();

    uint16_t group() const { return m_group; }
    uint16_t element() const { return m_element; }
    int32_t vr() const { return m_vr; }
    const std::string& name() const { return m_name; }

private:
    uint16_t m_group;
    uint16_t m_element;
    int32_t m_vr;
    std::string m_name;
};

// The pixel data element as OW, whatever VR the dictionary gives it.
extern const Tag PixelDataTag;

} // end of namespace dcm
} // end of namespace qiv

#endif
