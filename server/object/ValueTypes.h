#ifndef GLIM_OBJECT_VALUE_TYPES_H
#define GLIM_OBJECT_VALUE_TYPES_H

#include "core/numeric/AnyValueArray.h"

namespace glim
{

// The ten node value types, the one list every dispatch and instantiation reads. X is a macro of one
// type argument.
#define GLIM_FOR_EACH_VALUE_TYPE( X ) \
    X( char )                         \
    X( unsigned char )                \
    X( short )                        \
    X( unsigned short )               \
    X( int )                          \
    X( unsigned int )                 \
    X( long long )                    \
    X( unsigned long long )           \
    X( float )                        \
    X( double )

template <typename... T>
struct ValueTypeList
{
};

namespace detail
{
template <typename First, typename... T>
struct DropFirstValueType
{
    typedef ValueTypeList<T...> Type;
};
#define GLIM_VALUE_TYPE_LIST_ITEM( T ) , T
typedef DropFirstValueType<void GLIM_FOR_EACH_VALUE_TYPE( GLIM_VALUE_TYPE_LIST_ITEM )>::Type AllValueTypes;
#undef GLIM_VALUE_TYPE_LIST_ITEM
} // end of namespace detail

// The same list as a type, for typed tests and compile-time walks.
typedef detail::AllValueTypes ValueTypes;

// Names a value type as a function argument.
template <typename T>
struct ValueTypeTag
{
    typedef T Type;
};

// Calls f with ValueTypeTag<T>() for the element type T of the array; false (f not called) when the
// type is none of the ten.
template <typename F>
bool VisitValueType( const qiv::AnyValueArray& values, F&& f )
{
#define GLIM_VISIT_VALUE_TYPE( T )   \
    if ( values.isTypeOf<T>() )      \
    {                                \
        f( ValueTypeTag<T>() );      \
        return true;                 \
    }
    GLIM_FOR_EACH_VALUE_TYPE( GLIM_VISIT_VALUE_TYPE )
#undef GLIM_VISIT_VALUE_TYPE
    return false;
}

inline bool IsValueType( const qiv::AnyValueArray& values )
{
    return VisitValueType( values, []( auto ) {} );
}

} // end of namespace glim

#endif
