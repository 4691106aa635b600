#ifndef QIV_TIFF_TIFF_TAG_TABLE_H
#define QIV_TIFF_TIFF_TAG_TABLE_H

#include <cstdint>
#include <string>

namespace qiv
{

// One row of TiffTagTable: a tag and what it holds, in words.
struct TiffTagTableEntry
{
    uint16_t tag;
    std::string description;
};

// Built before main, in this order; read-only afterwards.
extern const std::string TiffDataTypeNames[13];   // by field type, 0 "NoType" to 12 "Double"
extern const TiffTagTableEntry TiffTagTable[65];  // ascending tags, 254 to 347

} // end of namespace qiv

#endif
