#ifndef QIV_DICOM_TAG_DICTIONARY_H
#define QIV_DICOM_TAG_DICTIONARY_H

#include "core/dicom/Tag.h"

#include <vector>

namespace qiv
{
namespace dcm
{

// Every row of the group tables as a Tag, group table by group table in build order.
class TagDictionary
{
public:
    TagDictionary();
    TagDictionary( const TagDictionary& ) = delete;
    TagDictionary& operator=( const TagDictionary& ) = delete;
    virtual ~TagDictionary();

    const std::vector<Tag>& tags() const { return m_tags; }

private:
    std::vector<Tag> m_tags;
};

// Built before main, after the group tables; read-only afterwards.
extern const TagDictionary TheTagDictionary;

} // end of namespace dcm
} // end of namespace qiv

#endif
