#ifndef QIV_DICOM_GROUP_TAG_TABLE_H
#define QIV_DICOM_GROUP_TAG_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qiv
{
namespace dcm
{

// One row of a group table: the fields of a Tag, without its virtual destructor.
struct TagTableEntry
{
    uint16_t group;
    uint16_t element;
    int32_t vr;
    std::string name;
};

// The rows of one group, in stored order.
struct GroupTagTable
{
    const TagTableEntry* rows;
    std::size_t size;
};

// The 44 group tables in build order: 0008 to FFFE, then 0002 and 0004.
extern const GroupTagTable GroupTagTables[44];

} // end of namespace dcm
} // end of namespace qiv

#endif
