/*
 * Holds an array whose element type is chosen at run time. Holders share one data block through a
 * ShareCount, while each owns its own type descriptor. A block enters through allocate() or
 * share(), copying adds a holder without copying elements, and the last release() frees the block
 * with the deleter stored in the share block. Element access is unchecked, so callers test
 * isTypeOf() before dataAs().
 */
#ifndef QIV_NUMERIC_ANY_VALUE_ARRAY_H
#define QIV_NUMERIC_ANY_VALUE_ARRAY_H

#include "core/numeric/ShareCount.h"
#include "core/numeric/ValueArray.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

namespace qiv
{

namespace AnyValue
{

class TypeInfo
{
public:
    // Virtual because release() deletes descriptors through this base.
    virtual ~TypeInfo() {}
    virtual const std::type_info& type() const = 0;
    virtual const char* typeName() const = 0;
    virtual TypeInfo* clone() const = 0;
};

// Left undefined on purpose of the language rule: a type without a specialization below, such as
// bool, fails to compile in allocate() and share().
template <typename T>
struct TypeName;
#define QIV_ANY_VALUE_TYPE_NAME( T, N )                  \
    template <>                                          \
    struct TypeName<T>                                   \
    {                                                    \
        static const char* Name() { return N; }          \
    };
QIV_ANY_VALUE_TYPE_NAME( char, "char" )
QIV_ANY_VALUE_TYPE_NAME( unsigned char, "unsigned char" )
QIV_ANY_VALUE_TYPE_NAME( short, "short" )
QIV_ANY_VALUE_TYPE_NAME( unsigned short, "unsigned short" )
QIV_ANY_VALUE_TYPE_NAME( int, "int" )
QIV_ANY_VALUE_TYPE_NAME( unsigned int, "unsigned int" )
QIV_ANY_VALUE_TYPE_NAME( long long, "long long" )
QIV_ANY_VALUE_TYPE_NAME( unsigned long long, "unsigned long long" )
QIV_ANY_VALUE_TYPE_NAME( float, "float" )
QIV_ANY_VALUE_TYPE_NAME( double, "double" )
QIV_ANY_VALUE_TYPE_NAME( std::string, "string" )
#undef QIV_ANY_VALUE_TYPE_NAME

template <typename T>
class SetTypeInfo : public TypeInfo
{
public:
    const std::type_info& type() const override { return typeid( T ); }
    const char* typeName() const override { return TypeName<T>::Name(); }
    TypeInfo* clone() const override { return new SetTypeInfo<T>(); }
};

} // end of namespace AnyValue

// Type-erased reference-counted array. Numeric blocks come from the C heap; a block shared from a
// typed array keeps the typed array's way of freeing through its share block.
class AnyValueArray
{
public:
    // An empty array still owns a share block; after release() the counter is null instead, so
    // code that reads it must test it.
    AnyValueArray(): m_counter( new ShareCount() ), m_type( nullptr ), m_element_size( 0 ), m_size( 0 ), m_data( nullptr ) {}

    AnyValueArray( const AnyValueArray& other ):
        m_counter( nullptr ), m_type( nullptr ), m_element_size( 0 ), m_size( 0 ), m_data( nullptr )
    {
        this->assign( other );
    }

    ~AnyValueArray() { this->release(); }

    AnyValueArray& operator=( const AnyValueArray& other )
    {
        // On self-assignment release() would clear the very fields assign() reads. Two arrays
        // sharing one block are fine: the count goes from 2 to 1 and back to 2.
        if ( this != &other )
        {
            this->release();
            this->assign( other );
        }
        return *this;
    }

    // Returns null (type and sizes set) when the C heap cannot supply the block.
    template <typename T>
    void* allocate( uint64_t n )
    {
        this->release();
        // Never raises: a failed block, descriptor or share block leaves data null for the caller to test.
        m_type = new ( std::nothrow ) AnyValue::SetTypeInfo<T>();
        m_element_size = sizeof( T );
        m_size = n;
        // With a 64-bit size_t, 2^62 doubles would wrap to 0 bytes in a plain product and pass as
        // a tiny request. For n = 0 malloc may return null, so null is not proof of failure there.
        const size_t bytes = SaturatedByteSize( n, sizeof( T ) );
        // No block can exceed PTRDIFF_MAX bytes; a saturated size is SIZE_MAX and fails here too.
        void* data = ( bytes > static_cast<size_t>( PTRDIFF_MAX ) ) ? nullptr : AllocateBlock<T>( n, bytes );
        m_counter = new ( std::nothrow ) ShareCount( &AnyValueArray::FreeBlock<T> );
        if ( !m_counter )
        {
            // With no share block, release() would skip this block and leak it.
            if ( data ) FreeBlock<T>( data );
            data = nullptr;
        }
        m_data = data;
        return m_data;
    }

    // Shares the storage of a typed array (no copy); the block is freed the typed way.
    template <typename T>
    void share( const ValueArray<T>& array )
    {
        this->release();
        m_type = new AnyValue::SetTypeInfo<T>();
        m_element_size = sizeof( T );
        m_size = array.m_size;
        m_data = array.m_data;
        m_counter = array.m_counter;
        if ( m_counter )
        {
            // This object may be the last holder, and its fallback is std::free, which must not
            // meet a new[] block. A deleter already present is kept, since it matches how the
            // block was made.
            if ( !m_counter->deleter ) m_counter->deleter = &AnyValueArray::DeleteArray<T>;
            ++m_counter->count;
        }
    }

    void release()
    {
        if ( m_counter )
        {
            if ( --m_counter->count == 0 )
            {
                if ( m_counter->deleter ) m_counter->deleter( m_data );
                else std::free( m_data );
                // Deleted after the deleter call, which is read from it.
                delete m_counter;
            }
        }
        // Not shared, so it goes whatever the count. Clearing the fields afterwards makes a second
        // release() harmless.
        delete m_type;
        m_counter = nullptr;
        m_type = nullptr;
        m_element_size = 0;
        m_size = 0;
        m_data = nullptr;
    }

    const AnyValue::TypeInfo* typeInfo() const { return m_type; }
    uint64_t size() const { return m_size; }
    uint64_t elementSize() const { return m_element_size; }
    void* data() { return m_data; }
    const void* data() const { return m_data; }
    uint64_t useCount() const { return m_counter ? m_counter->count : 0; }

    // Exact match only: an int array is not an unsigned int array. False when there is no
    // descriptor.
    template <typename T>
    bool isTypeOf() const { return m_type && m_type->type() == typeid( T ); }

    template <typename T>
    T* dataAs() { return static_cast<T*>( m_data ); }
    template <typename T>
    const T* dataAs() const { return static_cast<const T*>( m_data ); }

private:
    // Overwrites the fields without freeing them, so the object must be empty on entry. The
    // descriptor is cloned because each holder deletes its own.
    void assign( const AnyValueArray& other )
    {
        m_counter = other.m_counter;
        m_type = other.m_type ? other.m_type->clone() : nullptr;
        m_element_size = other.m_element_size;
        m_size = other.m_size;
        m_data = other.m_data;
        if ( m_counter ) ++m_counter->count;
    }

    // Elements are left uninitialised.
    template <typename T>
    static void* AllocateBlock( uint64_t n, size_t bytes )
    {
        (void)n;
        return std::malloc( bytes );
    }

    template <typename T>
    static void FreeBlock( void* data ) { std::free( data ); }

    template <typename T>
    static void DeleteArray( void* data ) { delete[] static_cast<T*>( data ); }

    ShareCount* m_counter;
    AnyValue::TypeInfo* m_type;
    uint64_t m_element_size;
    uint64_t m_size;
    void* m_data;
};

// Strings need their constructors run, so they come from new[] and start empty. Exceptions become
// null to keep allocate()'s contract.
template <>
inline void* AnyValueArray::AllocateBlock<std::string>( uint64_t n, size_t /*bytes*/ )
{
    try
    {
        return new std::string[static_cast<size_t>( n )];
    }
    catch ( ... )
    {
        return nullptr;
    }
}

// Pairs with the new[] above; std::free would skip the string destructors.
template <>
inline void AnyValueArray::FreeBlock<std::string>( void* data ) { delete[] static_cast<std::string*>( data ); }

} // end of namespace qiv

#endif
