/*
 * Turns the server's list of value types into the list type that GoogleTest's typed tests take,
 * optionally leaving one type out, so the tests follow the server's list without a second copy.
 */
#ifndef GLIM_TESTS_VALUE_TYPE_CASES_H
#define GLIM_TESTS_VALUE_TYPE_CASES_H

#include "server/object/ValueTypes.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace valuetypes
{

// Left undefined, so a List that is not a ValueTypeList fails to compile.
template <typename List, typename Without = void>
struct GTestTypes;

// The server's list of value types as a typed-test list, without the type Without (void: none).
template <typename... T, typename Without>
struct GTestTypes<glim::ValueTypeList<T...>, Without>
{
    template <typename Kept, typename U>
    struct Add;
    template <typename... K, typename U>
    struct Add<::testing::Types<K...>, U>
    {
        typedef typename std::conditional<std::is_same<U, Without>::value, ::testing::Types<K...>,
                                          ::testing::Types<K..., U>>::type Type;
    };
    // Reached when no types remain; Kept is then the result.
    template <typename Kept, typename... U>
    struct Fold
    {
        typedef Kept Type;
    };
    template <typename Kept, typename U, typename... Rest>
    struct Fold<Kept, U, Rest...>
    {
        // Takes one type per step and keeps the order: int, float without float goes Types<>,
        // Types<int>, Types<int>.
        typedef typename Fold<typename Add<Kept, U>::Type, Rest...>::Type Type;
    };
    typedef typename Fold<::testing::Types<>, T...>::Type Type;
};

typedef GTestTypes<glim::ValueTypes>::Type All;
typedef GTestTypes<glim::ValueTypes, float>::Type AllButFloat;

} // namespace valuetypes

#endif
