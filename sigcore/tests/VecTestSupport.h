#pragma once
// Helpers shared by the vector tests: vectors from value lists and the code of
// the DSPLException a call raises.
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VecTest {

template <typename V, typename T>
V Make(std::initializer_list<T> values) {
    V v(static_cast<int>(values.size()));
    int i = 0;
    for (const T& x : values) v[i++] = x;
    return v;
}

inline DSPL::VecReal32 R32(std::initializer_list<float> v) { return Make<DSPL::VecReal32>(v); }
inline DSPL::VecReal64 R64(std::initializer_list<double> v) { return Make<DSPL::VecReal64>(v); }
inline DSPL::VecCplx32 C32(std::initializer_list<DSPL::Cplx32> v) { return Make<DSPL::VecCplx32>(v); }
inline DSPL::VecCplx64 C64(std::initializer_list<DSPL::Cplx64> v) { return Make<DSPL::VecCplx64>(v); }
inline DSPL::VecInt32 I32(std::initializer_list<int> v) { return Make<DSPL::VecInt32>(v); }

// 0, 1, ..., n - 1.
inline DSPL::VecReal32 Ramp(int n) {
    DSPL::VecReal32 v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i);
    return v;
}

// The visible elements of v, for comparisons with a list.
template <typename V>
auto Elements(const V& v) {
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(v.GetPtr(0))>>;
    return std::vector<T>(v.GetPtr(0), v.GetPtr(0) + v.GetSize());
}

// The visible elements of v as doubles, for comparisons with a double-precision oracle.
template <typename V>
std::vector<double> Doubles(const V& v) {
    std::vector<double> out;
    for (int i = 0; i < v.GetSize(); ++i) out.push_back(static_cast<double>(v[i]));
    return out;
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
