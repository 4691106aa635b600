#ifndef QIV_NUMERIC_VALUE_ARRAY_H
#define QIV_NUMERIC_VALUE_ARRAY_H

#include "core/numeric/MappedStorage.h"
#include "core/numeric/ShareCount.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace qiv
{

class AnyValueArray;

// Reference-counted typed array. Copies share the storage (no copy on write); the last holder frees it.
template <typename T>
class ValueArray
{
    friend class AnyValueArray;

public:
    typedef T value_type;

    ValueArray(): m_counter( new ShareCount() ), m_size( 0 ), m_data( nullptr ) {}

    explicit ValueArray( uint64_t n ): m_counter( nullptr ), m_size( 0 ), m_data( nullptr ) { this->allocate( n ); }

    ValueArray( const T* p, uint64_t n ): m_counter( nullptr ), m_size( 0 ), m_data( nullptr )
    {
        T* d = this->allocate( n );
        for ( uint64_t i = 0; i < n; ++i ) d[i] = p[i];
    }

    ValueArray( const std::vector<T>& v ): m_counter( nullptr ), m_size( 0 ), m_data( nullptr )
    {
        T* d = this->allocate( v.size() );
        for ( size_t i = 0; i < v.size(); ++i ) d[i] = v[i];
    }

    ValueArray( const ValueArray& other ): m_counter( other.m_counter ), m_size( other.m_size ), m_data( other.m_data )
    {
        if ( m_counter ) ++m_counter->count;
    }

    ~ValueArray() { this->release(); }

    ValueArray& operator=( const ValueArray& other )
    {
        if ( this == &other ) return *this;
        this->release();
        m_counter = other.m_counter;
        m_size = other.m_size;
        m_data = other.m_data;
        if ( m_counter ) ++m_counter->count;
        return *this;
    }

    T* allocate( uint64_t n )
    {
        this->release();
        // Saturated byte size: an overflowing count throws std::bad_alloc instead of wrapping.
        if ( SaturatedByteSize( n, sizeof( T ) ) > static_cast<size_t>( PTRDIFF_MAX ) ) throw std::bad_alloc();
        T* data = new T[static_cast<size_t>( n )];
        try
        {
            m_counter = new ShareCount();
        }
        catch ( ... )
        {
            delete[] data;
            throw;
        }
        m_size = n;
        m_data = data;
        return m_data;
    }

    // As allocate, for an array that is filled once and dropped whole: from a mapping of its own when it is
    // large (see MappedStorage), zero-filled then.
    T* allocateMapped( uint64_t n )
    {
        const size_t bytes = SaturatedByteSize( n, sizeof( T ) );
        if ( bytes < MappedStorage::LeastBytes ) return this->allocate( n );
        if ( bytes > static_cast<size_t>( PTRDIFF_MAX ) ) throw std::bad_alloc();
        void* data = MappedStorage::Allocate( bytes );
        this->adoptMapped( static_cast<T*>( data ), n );
        return m_data;
    }

    // Holds n values in storage from MappedStorage, which it frees once the last holder lets go; frees it
    // at once when even that cannot be set up.
    void adoptMapped( T* data, uint64_t n )
    {
        static_assert( std::is_trivially_default_constructible<T>::value && std::is_trivially_destructible<T>::value,
                       "mapped storage holds plain values" );
        this->release();
        try
        {
            m_counter = new ShareCount( &MappedStorage::Free );
        }
        catch ( ... )
        {
            MappedStorage::Free( data );
            throw;
        }
        m_size = n;
        m_data = data;
    }

    void release()
    {
        if ( m_counter )
        {
            if ( --m_counter->count == 0 )
            {
                if ( m_counter->deleter ) m_counter->deleter( m_data );
                else delete[] m_data;
                delete m_counter;
            }
        }
        m_counter = nullptr;
        m_size = 0;
        m_data = nullptr;
    }

    uint64_t size() const { return m_size; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[]( uint64_t i ) { return m_data[i]; }
    const T& operator[]( uint64_t i ) const { return m_data[i]; }

    // Number of holders of the storage (0 when released).
    uint64_t useCount() const { return m_counter ? m_counter->count : 0; }

private:
    ShareCount* m_counter;
    uint64_t m_size;
    T* m_data;
};

} // end of namespace qiv

#endif
