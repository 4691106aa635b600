#ifndef QIV_UTILITY_BYTE_BUFFER_H
#define QIV_UTILITY_BYTE_BUFFER_H

#include <cstdint>
#include <memory>

namespace qiv
{

// An owned block of bytes that is left uninitialised: whoever fills it writes every byte, so
// nothing is zero-filled only to be overwritten.
class ByteBuffer
{
public:
    ByteBuffer(): m_size( 0 ) {}
    explicit ByteBuffer( uint64_t size ): m_data( size > 0 ? new unsigned char[size] : nullptr ), m_size( size ) {}

    unsigned char* data() { return m_data.get(); }
    const unsigned char* data() const { return m_data.get(); }
    uint64_t size() const { return m_size; }

private:
    std::unique_ptr<unsigned char[]> m_data;
    uint64_t m_size;
};

} // end of namespace qiv

#endif
