#ifndef QIV_DICOM_VR_H
#define QIV_DICOM_VR_H

#include <cstdint>

namespace qiv
{
namespace dcm
{

// VR numbers: 0 is no VR; then the codes alphabetically, but FL before FD; UN and UT last.
namespace vr
{
enum : int32_t
{
    None = 0, AE, AS, AT, CS, DA, DS, DT, FL, FD, IS, LO, LT, OB, OW, PN, SH, SL, SQ, SS, ST, TM, UI, UL, US, UN, UT
};
} // end of namespace vr

// Encoding forms of data elements, indexed into VREncodingNames. ExplicitCustom marks the VRs whose
// explicit-VR elements carry two reserved bytes and a 32-bit length.
namespace encoding
{
enum : int32_t
{
    Unknown = 0, Implicit, Explicit, ExplicitCustom
};
} // end of namespace encoding

// Types of the values, indexed into ElementTypeNames.
namespace element_type
{
enum : int32_t
{
    Char = 0, UnsignedChar, Int, UnsignedInt, Short, UnsignedShort, Float, Double, String, Other
};
} // end of namespace element_type

// A value representation: its number, the encoding of its elements and the type of its values.
class VR
{
public:
    // No VR, implicit encoding, string values.
    VR();
    VR( int32_t number, int32_t encoding, int32_t element_type );
    VR( const VR& ) = default;
    VR& operator=( const VR& ) = default;
    virtual ~VR();

    int32_t number() const { return m_number; }
    int32_t encoding() const { return m_encoding; }
    int32_t elementType() const { return m_element_type; }
    // Always 0: nothing gives it another value.
    int32_t reserved() const { return m_reserved; }

private:
    int32_t m_number;
    int32_t m_encoding;
    int32_t m_element_type;
    int32_t m_reserved;
};

} // end of namespace dcm
} // end of namespace qiv

#endif
