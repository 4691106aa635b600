/*
 * Defines the constant lookup data for value representations and fills a map from code to VR out
 * of one of the tables. The string arrays are addressed by position: the enumerators in VR.h are
 * the indexes, so neither side can be reordered alone. The constructor copies the rows of VRTable
 * into the map once, and lookups then go through entries(). The extern declarations in the
 * included header give these const objects external linkage; without them each would be local to
 * this unit.
 */
#include "core/dicom/VRDictionary.h"

namespace qiv
{
namespace dcm
{

// The tables and the dictionary share this unit so that the tables are built first.

const std::string VRCodeNames[] = {
    "", "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
    "OB", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "US",
};

// vr::FL is 8 and vr::FD is 9, so the single-precision text stands before the double-precision
// one, although the codes sort the other way.
const std::string VRDescriptions[] = {
    "None",
    "Application Entity (16 bytes max.)",
    "Age String (4 bytes fixed)",
    "Attribute Tag (4 bytes fixed)",
    "Code String (16 bytes max.)",
    "Data (8 bytes fixed)",
    "Decimal String (16 bytes max.)",
    "Date Time (26 bytes max.)",
    "Floating Point Single (4 bytes fixed)",
    "Floating Point Double (8 bytes fixed)",
    "Integer String (12 bytes max.)",
    "Long String (62 chars max.)",
    "Long Text (10240 chars max.)",
    "Other Byte String (*)",
    "Other Word String (*)",
    "Person Name (64 chars max. per component group)",
    "Short String (16 chars max.)",
    "Singled Long (4 bytes fixed)",
    "Sequence of Items (*)",
    "Signed Short (2 bytes fixed)",
    "Short Text (1024 chars max.)",
    "Time (16 bytes max.)",
    "Unique Identifier (64 bytes max.)",
    "Unsigned Long (4 bytes fixed)",
    "Unsigned short (2 bytes fixed)",
    "Unknown (*)",
    "Unlimited Text (*)",
};

const std::string VREncodingNames[] = { "Unknown", "Implicit", "Explicit", "Explicit (custum)" };

const std::string ElementTypeNames[] = {
    "char", "unsigned char", "int", "unsigned int", "short", "unsigned short", "float", "double", "string", "other",
};

// OB, OW, SQ and UN are the ExplicitCustom rows, and the same four hold Other values. The None row
// has Unknown encoding, unlike a default-constructed VR, which is Implicit.
const VRTableEntry VRTable[] = {
    { "", vr::None, encoding::Unknown, element_type::String },
    { "AE", vr::AE, encoding::Explicit, element_type::String },
    { "AS", vr::AS, encoding::Explicit, element_type::String },
    { "AT", vr::AT, encoding::Explicit, element_type::UnsignedInt },
    { "CS", vr::CS, encoding::Explicit, element_type::String },
    { "DA", vr::DA, encoding::Explicit, element_type::String },
    { "DS", vr::DS, encoding::Explicit, element_type::String },
    { "DT", vr::DT, encoding::Explicit, element_type::String },
    { "FL", vr::FL, encoding::Explicit, element_type::Float },
    { "FD", vr::FD, encoding::Explicit, element_type::Double },
    { "IS", vr::IS, encoding::Explicit, element_type::String },
    { "LO", vr::LO, encoding::Explicit, element_type::String },
    { "LT", vr::LT, encoding::Explicit, element_type::String },
    { "OB", vr::OB, encoding::ExplicitCustom, element_type::Other },
    { "OW", vr::OW, encoding::ExplicitCustom, element_type::Other },
    { "PN", vr::PN, encoding::Explicit, element_type::String },
    { "SH", vr::SH, encoding::Explicit, element_type::String },
    { "SL", vr::SL, encoding::Explicit, element_type::Int },
    { "SQ", vr::SQ, encoding::ExplicitCustom, element_type::Other },
    { "SS", vr::SS, encoding::Explicit, element_type::Short },
    { "ST", vr::ST, encoding::Explicit, element_type::String },
    { "TM", vr::TM, encoding::Explicit, element_type::String },
    { "UI", vr::UI, encoding::Explicit, element_type::String },
    { "UL", vr::UL, encoding::Explicit, element_type::UnsignedInt },
    { "US", vr::US, encoding::Explicit, element_type::UnsignedShort },
    { "UN", vr::UN, encoding::ExplicitCustom, element_type::Other },
};

// Assigning through operator[] means that a code listed twice would keep its last row, without an
// error.
VRDictionary::VRDictionary()
{
    for ( const VRTableEntry& row : VRTable )
    {
        // An absent code gets a default VR first, then every entry takes the row's values.
        m_entries[row.code] = VR( row.number, row.encoding, row.element_type );
    }
}

VRDictionary::~VRDictionary() = default;

// Placed above VRTable, this object would loop over strings not yet constructed. Static
// initialisers in other units have no such order and may run before the map is filled.
const VRDictionary TheVRDictionary;

} // end of namespace dcm
} // end of namespace qiv
