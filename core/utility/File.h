#ifndef QIV_UTILITY_FILE_H
#define QIV_UTILITY_FILE_H

#include <string>

namespace qiv
{

// A path split into directory, file name, base name (up to the first ".") and complete extension
// (after the first "."). The split is purely textual; only isFile and the absolute directory touch the
// file system.
class File
{
public:
    explicit File( const std::string& path );
    virtual ~File();

    virtual const char* className() const;

    const std::string& filePath() const;
    std::string pathName( bool absolute = false ) const;
    const std::string& fileName() const;
    const std::string& baseName() const;
    std::string extension() const;

    bool isFile() const;

    static std::string Separator();

private:
    std::string m_file_path;
    std::string m_path_name;
    std::string m_file_name;
    std::string m_base_name;
    std::string m_complete_extension;
};

} // end of namespace qiv

#endif
