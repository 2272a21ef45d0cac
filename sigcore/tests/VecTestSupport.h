#pragma once
// Helpers shared by the vector tests: vectors from value lists and the code of
// the DSPLException a call raises.
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "sigcore/infra/DSPLException.h"

namespace VecTest {

template <typename V, typename T>
V Make(std::initializer_list<T> values) {
    V v(static_cast<int>(values.size()));
    int i = 0;
    for (const T& x : values) v[i++] = x;
    return v;
}

// The visible elements of v, for comparisons with a list.
template <typename V>
auto Elements(const V& v) {
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(v.GetPtr(0))>>;
    return std::vector<T>(v.GetPtr(0), v.GetPtr(0) + v.GetSize());
}

// The error code that f raises, 0 when it returns normally.
inline int ErrorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const DSPL::DSPLException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

}  // namespace VecTest
