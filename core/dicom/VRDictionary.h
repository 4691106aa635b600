#ifndef QIV_DICOM_VR_DICTIONARY_H
#define QIV_DICOM_VR_DICTIONARY_H

#include "core/dicom/VR.h"

#include <cstdint>
#include <map>
#include <string>

namespace qiv
{
namespace dcm
{

// One row of VRTable.
struct VRTableEntry
{
    std::string code;
    int32_t number;
    int32_t encoding;
    int32_t element_type;
};

// Built before main, in this order, then TheVRDictionary from VRTable; read-only afterwards.
extern const std::string VRCodeNames[25];      // by VR number; none for UN and UT
extern const std::string VRDescriptions[27];   // by VR number
extern const std::string VREncodingNames[4];   // by encoding
extern const std::string ElementTypeNames[10]; // by element type
extern const VRTableEntry VRTable[26];         // by VR number; no row for UT

// The VRs by code, in byte order of the codes.
class VRDictionary
{
public:
    VRDictionary();
    VRDictionary( const VRDictionary& ) = delete;
    VRDictionary& operator=( const VRDictionary& ) = delete;
    virtual ~VRDictionary();

    const std::map<std::string, VR>& entries() const { return m_entries; }

private:
    std::map<std::string, VR> m_entries;
};

extern const VRDictionary TheVRDictionary;

} // end of namespace dcm
} // end of namespace qiv

#endif
