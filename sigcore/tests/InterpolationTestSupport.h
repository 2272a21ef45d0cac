#pragma once
// Helpers of the interpolation tests: the vector type of a precision and
// vectors of either precision from lists of doubles.
#include <initializer_list>
#include <vector>

#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL::InterpTest {

template <class T>
struct VecOf;
template <>
struct VecOf<float> {
    using type = VecReal32;
};
template <>
struct VecOf<double> {
    using type = VecReal64;
};
template <class T>
using Vec = typename VecOf<T>::type;

// Each value rounded to T.
template <class T>
Vec<T> Make(const std::vector<double>& values) {
    Vec<T> v(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = static_cast<T>(values[i]);
    return v;
}

template <class T>
Vec<T> Make(std::initializer_list<double> values) {
    return Make<T>(std::vector<double>(values));
}

// The values as the vector holds them, for a double-precision oracle.
template <class V>
std::vector<double> Values(const V& v) {
    std::vector<double> d(static_cast<std::size_t>(v.GetSize()));
    for (int i = 0; i < v.GetSize(); ++i) d[static_cast<std::size_t>(i)] = static_cast<double>(v[i]);
    return d;
}

}  // namespace DSPL::InterpTest
