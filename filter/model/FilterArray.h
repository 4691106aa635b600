#ifndef GLIM_FILTER_MODEL_FILTER_ARRAY_H
#define GLIM_FILTER_MODEL_FILTER_ARRAY_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace glim
{
namespace filter
{

// An owned heap block of plain values, or none (null). It cannot be copied, so two results never
// share a block; copyFrom makes a separate block. New blocks and grown tails are zero-filled, so a
// short read never leaves garbage that is later taken as data.
template <typename T>
class FilterArray
{
    static_assert( std::is_trivially_copyable<T>::value, "FilterArray holds plain values" );

public:
    FilterArray() = default;
    ~FilterArray() { this->release(); }

    FilterArray( const FilterArray& ) = delete;
    FilterArray& operator=( const FilterArray& ) = delete;

    FilterArray( FilterArray&& other ) noexcept: m_data( other.m_data ), m_size( other.m_size )
    {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    FilterArray& operator=( FilterArray&& other ) noexcept
    {
        if ( this != &other )
        {
            this->release();
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }

    // Replaces the block by n zeroed entries; n of 0 or less leaves none. False (and no block)
    // when the memory cannot be had.
    bool allocate( int64_t n )
    {
        this->release();
        if ( n <= 0 ) return true;
        if ( !Fits( n ) ) return false;
        m_data = static_cast<T*>( std::calloc( static_cast<size_t>( n ), sizeof( T ) ) );
        if ( !m_data ) return false;
        m_size = static_cast<size_t>( n );
        return true;
    }

    // Grows or shrinks the block to n entries, keeping the first ones; new entries are zero. On
    // failure the block stays as it was.
    bool resize( int64_t n )
    {
        if ( n <= 0 )
        {
            this->release();
            return true;
        }
        if ( !Fits( n ) ) return false;
        T* data = static_cast<T*>( std::realloc( m_data, static_cast<size_t>( n ) * sizeof( T ) ) );
        if ( !data ) return false;
        if ( static_cast<size_t>( n ) > m_size ) std::memset( data + m_size, 0, ( n - m_size ) * sizeof( T ) );
        m_data = data;
        m_size = static_cast<size_t>( n );
        return true;
    }

    // A separate block of count entries holding the source's first entries (zero where the source
    // is shorter); none when the source has none or count is 0 or less.
    bool copyFrom( const FilterArray& source, int64_t count )
    {
        if ( this == &source ) return true;
        this->release();
        if ( !source.m_data || count <= 0 ) return true;
        if ( !this->allocate( count ) ) return false;
        const size_t n = m_size < source.m_size ? m_size : source.m_size;
        std::memcpy( m_data, source.m_data, n * sizeof( T ) );
        return true;
    }

    void release()
    {
        std::free( m_data );
        m_data = nullptr;
        m_size = 0;
    }

    T* get() { return m_data; }
    const T* get() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_data == nullptr; }
    explicit operator bool() const { return m_data != nullptr; }

    T& operator[]( size_t i )
    {
        assert( i < m_size );
        return m_data[i];
    }
    const T& operator[]( size_t i ) const
    {
        assert( i < m_size );
        return m_data[i];
    }

private:
    static bool Fits( int64_t n )
    {
        return static_cast<uint64_t>( n ) <= std::numeric_limits<size_t>::max() / sizeof( T );
    }

    T* m_data = nullptr;
    size_t m_size = 0;
};

} // end of namespace filter
} // end of namespace glim

#endif
