#ifndef GLIM_TESTS_FILTER_DISTINCT_VALUES_H
#define GLIM_TESTS_FILTER_DISTINCT_VALUES_H

#include <array>
#include <string>
#include <vector>

// Gives every field a value of its own (from a running seed), so that a copy that misses or mixes up
// a field shows in a field-by-field comparison.
template <typename T>
void Distinct( T& value, int& seed )
{
    value = static_cast<T>( ++seed );
}
inline void Distinct( std::string& value, int& seed )
{
    value = "text" + std::to_string( ++seed );
}
template <typename T, size_t N>
void Distinct( std::array<T, N>& values, int& seed )
{
    for ( T& v : values ) Distinct( v, seed );
}
template <typename T>
void Distinct( std::vector<T>& values, int& seed )
{
    values.resize( 3 );
    for ( T& v : values ) Distinct( v, seed );
}

#endif
