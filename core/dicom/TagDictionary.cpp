#include "core/dicom/TagDictionary.h"

#include "core/dicom/GroupTagTable.h"
#include "core/dicom/VR.h"

#include <iterator>

namespace qiv
{
namespace dcm
{

// The group tables are defined in this unit, ahead of the dictionary, so that they are built first.
#include "core/dicom/GroupTagTables.inc"

TagDictionary::TagDictionary()
{
    std::size_t count = 0;
    for ( const GroupTagTable& table : GroupTagTables )
    {
        count += table.size;
    }
    // One allocation at start-up.
    m_tags.reserve( count );
    for ( const GroupTagTable& table : GroupTagTables )
    {
        for ( std::size_t i = 0; i < table.size; ++i )
        {
            const TagTableEntry& row = table.rows[i];
            m_tags.emplace_back( row.group, row.element, row.vr, row.name );
        }
    }
}

TagDictionary::~TagDictionary() = default;

const TagDictionary TheTagDictionary;

} // end of namespace dcm
} // end of namespace qiv
