#ifndef GLIM_APP_POINT_OBJECT_WRITER_H
#define GLIM_APP_POINT_OBJECT_WRITER_H

#include <cstdint>
#include <string>

namespace glim
{
class PointObject;
}

// Writes one particle set as a QIVML point-object file (prefix + ".qivml") with its three raw
// array files beside it (prefix + "_coords.dat", "_colors.dat", "_normals.dat"), at construction.
// A file that cannot be created or fully written ends the set: the files of the set written so
// far are removed, so a failed set never looks like a complete one, and failed() tells.
class PointObjectWriter
{
public:
    // The object is not owned and not changed.
    PointObjectWriter( const glim::PointObject* object, const std::string& prefix );
    ~PointObjectWriter();
    PointObjectWriter( const PointObjectWriter& ) = delete;
    PointObjectWriter& operator=( const PointObjectWriter& ) = delete;

    bool failed() const { return !m_failure.empty(); }
    // The file and the system's reason, empty after success.
    const std::string& failure() const { return m_failure; }
    const std::string& prefix() const { return m_prefix; }

    // The part of the prefix after its last separator: the array files are named relative to the
    // header's own directory.
    static std::string BaseOf( const std::string& prefix );
    // The 22 header lines for n particles whose array files begin with base.
    static std::string Header( uint64_t nvertices, const std::string& base, float size );

private:
    void write();
    // One file of the set; false (failure set) when it cannot be created or fully written.
    bool writeFile( const std::string& name, const void* data, uint64_t bytes, uint64_t element_size,
                    const char* label, uint64_t available_bytes, const unsigned char* repeat = nullptr );

    const glim::PointObject* m_object;
    std::string m_prefix;
    std::string m_failure;
    std::string m_written[4];
    int m_written_count;
};

#endif
