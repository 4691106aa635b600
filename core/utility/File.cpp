#include "core/utility/File.h"

#include <filesystem>
#include <system_error>

namespace
{

// Longest absolute path we hand out, terminating NUL included (the platform's PATH_MAX).
const std::string::size_type MaxFullPathLength = 4096;

} // end of namespace

namespace qiv
{

File::File( const std::string& path ):
    m_file_path( path )
{
    const std::string separator = Separator();

    const std::string::size_type last = m_file_path.rfind( separator );
    if ( last == std::string::npos )
    {
        m_path_name = ".";
        m_file_name = m_file_path;
    }
    else if ( last == 0 )
    {
        m_path_name = separator;
        m_file_name = m_file_path.substr( separator.size() );
    }
    else
    {
        m_path_name = m_file_path.substr( 0, last );
        m_file_name = m_file_path.substr( last + separator.size() );
    }

    const std::string::size_type dot = m_file_name.find( '.' );
    if ( dot == std::string::npos )
    {
        m_base_name = m_file_name;
        m_complete_extension = "";
    }
    else
    {
        m_base_name = m_file_name.substr( 0, dot );
        m_complete_extension = m_file_name.substr( dot + 1 );
    }
}

File::~File() {}

const char* File::className() const
{
    return "qiv::File";
}

const std::string& File::filePath() const
{
    return m_file_path;
}

// When no absolute form can be made (no working directory, or a result too long), the directory
// part is returned as it stands, so callers still get a usable relative directory.
std::string File::pathName( bool absolute ) const
{
    if ( !absolute ) return m_path_name;

    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute( m_path_name, error );
    if ( error ) return m_path_name;

    std::string result = full.lexically_normal().string();
    // "dir/." normalises to "dir/": drop the trailing separator so callers can append one.
    while ( result.size() > 1 && result.compare( result.size() - Separator().size(), Separator().size(), Separator() ) == 0 )
    {
        result.erase( result.size() - Separator().size() );
    }
    if ( result.size() + 1 > MaxFullPathLength ) return m_path_name;
    return result;
}

const std::string& File::fileName() const
{
    return m_file_name;
}

const std::string& File::baseName() const
{
    return m_base_name;
}

std::string File::extension() const
{
    const std::string::size_type dot = m_complete_extension.rfind( '.' );
    return dot == std::string::npos ? m_complete_extension : m_complete_extension.substr( dot + 1 );
}

bool File::isFile() const
{
    if ( m_file_path.empty() ) return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status( m_file_path, error );
    if ( error ) return false;
    return std::filesystem::exists( status ) && !std::filesystem::is_directory( status );
}

std::string File::Separator()
{
    return "/";
}

} // end of namespace qiv
