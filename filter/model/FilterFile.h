#ifndef GLIM_FILTER_MODEL_FILTER_FILE_H
#define GLIM_FILTER_MODEL_FILTER_FILE_H

#include <cstdio>
#include <string>

namespace glim
{
namespace filter
{

// An input file a reader keeps open between steps; closed when released or destroyed.
class FilterFile
{
public:
    FilterFile() = default;
    ~FilterFile() { this->close(); }

    FilterFile( const FilterFile& ) = delete;
    FilterFile& operator=( const FilterFile& ) = delete;
    FilterFile( FilterFile&& other ) noexcept: m_file( other.m_file ) { other.m_file = nullptr; }
    FilterFile& operator=( FilterFile&& other ) noexcept
    {
        if ( this != &other )
        {
            this->close();
            m_file = other.m_file;
            other.m_file = nullptr;
        }
        return *this;
    }

    // A path the gate refuses is not opened, as if it were not there.
    bool open( const std::string& path, const char* mode )
    {
        this->close();
        if ( !MayOpen( path ) ) return false;
        m_file = std::fopen( path.c_str(), mode );
        return m_file != nullptr;
    }

    // Decides which input files any reader may open: a program that serves outside requests
    // confines them to its data directory. None means every file.
    typedef bool ( *Gate )( const std::string& path );
    static void SetOpenGate( Gate gate ) { OpenGate() = gate; }
    // For readers that hand a path to a library that opens it itself.
    static bool MayOpen( const std::string& path ) { return !OpenGate() || OpenGate()( path ); }

    void close()
    {
        if ( m_file ) std::fclose( m_file );
        m_file = nullptr;
    }

    std::FILE* get() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }

private:
    static Gate& OpenGate()
    {
        static Gate gate = nullptr;
        return gate;
    }

    std::FILE* m_file = nullptr;
};

} // end of namespace filter
} // end of namespace glim

#endif
