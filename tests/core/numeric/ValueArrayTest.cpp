// At -O3 GCC follows the self-assignment test's shared counts into a delete that the counts rule out
// and warns of a use after it; the sanitizer run of the same test shows there is none.
#if defined( __GNUC__ ) && !defined( __clang__ ) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace
{

// Stands in for a polymorphic element such as a histogram: counts destructor runs.
struct Counted
{
    static int destroyed;
    virtual ~Counted() { ++destroyed; }
    int value = 7;
};
int Counted::destroyed = 0;

} // namespace

TEST( ValueArray, DefaultStateAndRelease )
{
    qiv::ValueArray<float> a;
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( nullptr, a.data() );
    EXPECT_EQ( 1u, a.useCount() );
    a.release();
    EXPECT_EQ( 0u, a.useCount() );
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( nullptr, a.data() );
    a.release(); // releasing twice is harmless
    EXPECT_EQ( 0u, a.useCount() );
}

TEST( ValueArray, Construction )
{
    const float src[3] = { 1, 2, 3 };
    const qiv::ValueArray<float> fromPointer( src, 3 );
    ASSERT_EQ( 3u, fromPointer.size() );
    EXPECT_NE( src, fromPointer.data() );
    EXPECT_EQ( 3.0f, fromPointer[2] );

    const qiv::ValueArray<unsigned char> fromVector( std::vector<unsigned char>{ 9, 8 } );
    ASSERT_EQ( 2u, fromVector.size() );
    EXPECT_EQ( 8, fromVector[1] );

    const qiv::ValueArray<unsigned int> sized( 5 );
    EXPECT_EQ( 5u, sized.size() );
    EXPECT_NE( nullptr, sized.data() );
    EXPECT_EQ( 1u, sized.useCount() );

    qiv::ValueArray<int> zero;
    zero.allocate( 0 );
    EXPECT_EQ( 0u, zero.size() );
    EXPECT_EQ( 1u, zero.useCount() );
}

TEST( ValueArray, SharingIsNotCopyOnWrite )
{
    qiv::ValueArray<float> a( 4 );
    for ( int i = 0; i < 4; ++i ) a[i] = float( i );
    qiv::ValueArray<float> b;
    b = a;
    EXPECT_EQ( 2u, a.useCount() );
    EXPECT_EQ( a.data(), b.data() );
    b[1] = 42;
    EXPECT_EQ( 42.0f, a[1] );

    const qiv::ValueArray<float> c( b ); // copy construction shares too
    EXPECT_EQ( 3u, c.useCount() );

    a.release();
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( 2u, b.useCount() );
    EXPECT_EQ( 42.0f, b[1] );
    EXPECT_EQ( 4u, c.size() );
}

TEST( ValueArray, SelfAssignmentKeepsEverything )
{
    qiv::ValueArray<double> a( 3 );
    a[0] = 1.5;
    double* data = a.data();
    qiv::ValueArray<double>& alias = a;
    a = alias;
    EXPECT_EQ( data, a.data() );
    EXPECT_EQ( 1u, a.useCount() );
    EXPECT_EQ( 1.5, a[0] );

    // Assigning a holder of the same block keeps the count.
    qiv::ValueArray<double> b( a );
    a = b;
    EXPECT_EQ( 2u, a.useCount() );
    EXPECT_EQ( data, a.data() );
}

TEST( ValueArray, AllocateOnSharedHolderLeavesOthers )
{
    qiv::ValueArray<int> a( 2 );
    a[0] = 11;
    qiv::ValueArray<int> b( a );
    int* old = a.data();
    a.allocate( 6 );
    EXPECT_NE( old, a.data() );
    EXPECT_EQ( 6u, a.size() );
    EXPECT_EQ( 1u, a.useCount() );
    EXPECT_EQ( old, b.data() );
    EXPECT_EQ( 2u, b.size() );
    EXPECT_EQ( 1u, b.useCount() );
    EXPECT_EQ( 11, b[0] );
}

TEST( ValueArray, OverflowingByteSizeFailsInsteadOfWrapping )
{
    // n x sizeof(double) wraps to a small number in 64 bits: must throw, not allocate 8 bytes.
    const uint64_t wrapping = ( std::numeric_limits<uint64_t>::max() / sizeof( double ) ) + 2;
    qiv::ValueArray<double> a( 2 );
    qiv::ValueArray<double> keep( a );
    EXPECT_THROW( a.allocate( wrapping ), std::bad_alloc );
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( nullptr, a.data() );
    EXPECT_EQ( 1u, keep.useCount() );
    EXPECT_THROW( qiv::ValueArray<double>{ std::numeric_limits<uint64_t>::max() }, std::bad_alloc );
    EXPECT_THROW( qiv::ValueArray<char>{ uint64_t( 1 ) << 63 }, std::bad_alloc );
}

TEST( ValueArray, ClassElementsDestroyedOnceByLastHolder )
{
    Counted::destroyed = 0;
    {
        qiv::ValueArray<Counted> a( 3 );
        EXPECT_EQ( 7, a[2].value ); // default-constructed
        qiv::ValueArray<Counted> b( a );
        a.release();
        EXPECT_EQ( 0, Counted::destroyed );
        qiv::ValueArray<Counted> c;
        c = b;
        b.release();
        EXPECT_EQ( 0, Counted::destroyed );
    }
    EXPECT_EQ( 3, Counted::destroyed );

    qiv::ValueArray<std::string> s( 2 );
    s[0] = std::string( 100, 'x' ); // freed by the array's release (leak check)
    s.release();
}

TEST( AnyValueArray, DefaultStateAndAllocate )
{
    qiv::AnyValueArray a;
    EXPECT_EQ( nullptr, a.typeInfo() );
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( 1u, a.useCount() );
    EXPECT_EQ( nullptr, a.data() );

    void* p = a.allocate<short>( 10 );
    ASSERT_NE( nullptr, p );
    EXPECT_EQ( p, a.data() );
    EXPECT_EQ( 10u, a.size() );
    EXPECT_EQ( sizeof( short ), a.elementSize() );
    EXPECT_TRUE( a.isTypeOf<short>() );
    EXPECT_FALSE( a.isTypeOf<unsigned short>() );
    EXPECT_STREQ( "short", a.typeInfo()->typeName() );
    a.dataAs<short>()[9] = -5;

    a.release();
    EXPECT_EQ( nullptr, a.typeInfo() );
    EXPECT_EQ( 0u, a.useCount() );
    EXPECT_EQ( 0u, a.size() );
    EXPECT_EQ( 0u, a.elementSize() );
}

template <typename T>
void ExpectTypeName( const char* name )
{
    qiv::AnyValueArray a;
    ASSERT_NE( nullptr, a.allocate<T>( 2 ) );
    EXPECT_STREQ( name, a.typeInfo()->typeName() );
    EXPECT_TRUE( a.typeInfo()->type() == typeid( T ) );
    EXPECT_EQ( sizeof( T ), a.elementSize() );
    qiv::AnyValue::TypeInfo* clone = a.typeInfo()->clone();
    EXPECT_STREQ( name, clone->typeName() );
    EXPECT_NE( a.typeInfo(), clone );
    delete clone;
}

TEST( AnyValueArray, TypeNamesOfAllValueTypes )
{
    ExpectTypeName<char>( "char" );
    ExpectTypeName<unsigned char>( "unsigned char" );
    ExpectTypeName<short>( "short" );
    ExpectTypeName<unsigned short>( "unsigned short" );
    ExpectTypeName<int>( "int" );
    ExpectTypeName<unsigned int>( "unsigned int" );
    ExpectTypeName<long long>( "long long" );
    ExpectTypeName<unsigned long long>( "unsigned long long" );
    ExpectTypeName<float>( "float" );
    ExpectTypeName<double>( "double" );
}

TEST( AnyValueArray, AssignmentSharesStorageWithOwnDescriptor )
{
    qiv::AnyValueArray* source = new qiv::AnyValueArray();
    source->allocate<float>( 3 );
    source->dataAs<float>()[0] = 2.5f;

    qiv::AnyValueArray target;
    target = *source;
    EXPECT_EQ( source->data(), target.data() );
    EXPECT_EQ( 2u, target.useCount() );
    EXPECT_NE( source->typeInfo(), target.typeInfo() );

    const qiv::AnyValueArray copy( target );
    EXPECT_EQ( 3u, copy.useCount() );
    EXPECT_NE( target.typeInfo(), copy.typeInfo() );

    delete source;
    ASSERT_NE( nullptr, target.typeInfo() );
    EXPECT_STREQ( "float", target.typeInfo()->typeName() );
    EXPECT_EQ( 2.5f, target.dataAs<float>()[0] );
    EXPECT_EQ( 2u, target.useCount() );

    target = target; // self-assignment
    EXPECT_EQ( 2u, target.useCount() );
    EXPECT_STREQ( "float", target.typeInfo()->typeName() );
}

TEST( AnyValueArray, AllocateOnSharedHolderLeavesOthers )
{
    qiv::AnyValueArray a;
    a.allocate<int>( 4 );
    a.dataAs<int>()[3] = 99;
    qiv::AnyValueArray b;
    b = a;
    const void* oldData = a.data();
    const qiv::AnyValue::TypeInfo* oldType = b.typeInfo();

    a.allocate<double>( 2 );
    EXPECT_TRUE( a.isTypeOf<double>() );
    EXPECT_EQ( 1u, a.useCount() );
    EXPECT_EQ( oldData, b.data() );
    EXPECT_EQ( oldType, b.typeInfo() );
    EXPECT_TRUE( b.isTypeOf<int>() );
    EXPECT_EQ( 4u, b.size() );
    EXPECT_EQ( 1u, b.useCount() );
    EXPECT_EQ( 99, b.dataAs<int>()[3] );
}

TEST( AnyValueArray, FailedAllocationReturnsNullWithoutRaising )
{
    qiv::AnyValueArray a;
    void* p = nullptr;
    // The byte size overflows: saturates and fails rather than wrapping to a small block.
    EXPECT_NO_THROW( p = a.allocate<double>( std::numeric_limits<uint64_t>::max() / 4 ) );
    EXPECT_EQ( nullptr, p );
    EXPECT_TRUE( a.isTypeOf<double>() );
    EXPECT_EQ( sizeof( double ), a.elementSize() );
    EXPECT_EQ( std::numeric_limits<uint64_t>::max() / 4, a.size() );
    a.release();
    EXPECT_EQ( 0u, a.size() );

    // Larger than any block can be, without overflowing: fails before asking the heap.
    EXPECT_EQ( nullptr, a.allocate<char>( uint64_t( 1 ) << 63 ) );
    EXPECT_EQ( uint64_t( 1 ) << 63, a.size() );
}

TEST( AnyValueArray, StringElementsAreConstructedAndDestroyed )
{
    qiv::AnyValueArray a;
    ASSERT_NE( nullptr, a.allocate<std::string>( 3 ) );
    EXPECT_TRUE( a.dataAs<std::string>()[1].empty() );
    a.dataAs<std::string>()[1] = std::string( 200, 'y' );
    qiv::AnyValueArray b( a );
    a.release();
    EXPECT_EQ( 200u, b.dataAs<std::string>()[1].size() );
}

TEST( AnyValueArray, SharedTypedStorageIsFreedTheTypedWay )
{
    // Typed arrays come from array-new, type-erased ones from malloc: whichever holder lets go last
    // must free the block the way it was allocated (checked by the sanitizer build).
    {
        qiv::ValueArray<float> typed( 5 );
        typed[4] = 3.0f;
        qiv::AnyValueArray any;
        any.share( typed );
        EXPECT_EQ( typed.data(), any.data() );
        EXPECT_EQ( 2u, typed.useCount() );
        EXPECT_TRUE( any.isTypeOf<float>() );
        EXPECT_EQ( 5u, any.size() );
        typed.release();
        EXPECT_EQ( 3.0f, any.dataAs<float>()[4] );
    } // the type-erased holder is the last

    {
        qiv::AnyValueArray any;
        {
            qiv::ValueArray<std::string> typed( 2 );
            typed[0] = std::string( 64, 'z' );
            any.share( typed );
        }
        EXPECT_EQ( 64u, any.dataAs<std::string>()[0].size() );
        qiv::AnyValueArray copy;
        copy = any;
        any.release();
        EXPECT_EQ( 1u, copy.useCount() );
    }

    {
        qiv::ValueArray<int> typed( 3 );
        {
            qiv::AnyValueArray any;
            any.share( typed );
        }
        EXPECT_EQ( 1u, typed.useCount() );
        typed[2] = 1; // still valid storage
    } // the typed holder is the last
}

TEST( ValueArray, MappedStorageForLargeArrays )
{
    // Small arrays take the plain path; large ones a mapping of their own, zero-filled, on a huge-page
    // boundary, writable to the last element and freed once by whichever holder lets go last.
    qiv::ValueArray<unsigned char> small;
    unsigned char* s = small.allocateMapped( 100 );
    ASSERT_NE( nullptr, s );
    EXPECT_EQ( 100u, small.size() );

    const uint64_t n = 3 * 1000003; // a tail past the last whole huge page
    qiv::AnyValueArray any;
    {
        qiv::ValueArray<float> large;
        float* d = large.allocateMapped( n );
        ASSERT_NE( nullptr, d );
        EXPECT_EQ( n, large.size() );
        EXPECT_EQ( 0u, reinterpret_cast<uintptr_t>( d ) % ( uintptr_t( 2 ) << 20 ) );
        bool zero = true;
        for ( uint64_t i = 0; i < n; i += 997 ) zero = zero && d[i] == 0.0f;
        EXPECT_TRUE( zero && d[n - 1] == 0.0f );
        d[0] = 1.0f;
        d[n - 1] = 2.0f;
        qiv::ValueArray<float> copy( large );
        EXPECT_EQ( 2u, large.useCount() );
        any.share( copy );
        large.allocateMapped( n ); // a new array for this holder; the others keep the first
        EXPECT_EQ( 0.0f, large[n - 1] );
    }
    EXPECT_EQ( 1u, any.useCount() );
    EXPECT_EQ( 1.0f, any.dataAs<float>()[0] );
    EXPECT_EQ( 2.0f, any.dataAs<float>()[n - 1] );
    any.release();

    qiv::ValueArray<double> huge;
    EXPECT_THROW( huge.allocateMapped( std::numeric_limits<uint64_t>::max() / 4 ), std::bad_alloc );
    EXPECT_EQ( 0u, huge.size() );
}
