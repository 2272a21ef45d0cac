#pragma once
// Helpers shared by the vector tests: vectors from value lists and the code of
// the DSPLException a call raises.
#include <functional>
#include <initializer_list>

#include "sigcore/infra/DSPLException.h"

namespace VecTest {

template <typename V, typename T>
V Make(std::initializer_list<T> values) {
    V v(static_cast<int>(values.size()));
    int i = 0;
    for (const T& x : values) v[i++] = x;
    return v;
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
