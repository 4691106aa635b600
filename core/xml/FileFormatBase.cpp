/*
 * Keeps a file name and a success flag for derived formats; the flag starts false, so success must
 * be set explicitly.
 */
#include "core/xml/FileFormatBase.h"

namespace qiv
{

FileFormatBase::FileFormatBase(): m_is_success( false ) {}

FileFormatBase::~FileFormatBase() {}

const char* FileFormatBase::className() const
{
    return "qiv::FileFormatBase";
}

const std::string& FileFormatBase::fileName() const
{
    return m_file_name;
}

bool FileFormatBase::succeeded() const
{
    return m_is_success;
}

} // end of namespace qiv
