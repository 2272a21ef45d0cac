#pragma once
// The growable array of the shared managed assembly and its element-typed
// forms, as native stand-ins for the binding layer.
//
// Count is read-write: setting it resizes the array (new elements take T's
// default value; shrinking keeps the storage).  The storage is InnerArray, a
// fixed-length array at least Count long whose element 0 can be addressed
// for block copies; growing past its length replaces it by a longer one
// (at least twice as long), so InnerArray may hold elements beyond Count.
// The indexer and Count refuse values outside the array with
// ArgumentOutOfRangeException.
#include <string>
#include <utility>

#include "sigcore/managed/Array.h"
#include "sigcore/managed/IQ.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::VYX::Shared {

template <class T>
class VYXArray {
public:
    VYXArray() = default;

    int Count() const { return m_count; }
    void SetCount(int n) {
        if (n < 0) throw System::ArgumentOutOfRangeException("Count " + std::to_string(n) + " is negative.");
        if (n > m_inner.Length()) {
            const long long doubled = 2LL * m_inner.Length();
            System::Array<T> grown(static_cast<int>(doubled > n && doubled <= 0x7fffffff ? doubled : n));
            for (int i = 0; i < m_count; ++i) grown[i] = std::move(m_inner[i]);
            m_inner = std::move(grown);
        }
        for (int i = m_count; i < n; ++i) m_inner[i] = T{};
        m_count = n;
    }

    T& operator[](int i) { return m_inner[Checked(i)]; }
    const T& operator[](int i) const { return m_inner[Checked(i)]; }

    System::Array<T>& InnerArray() { return m_inner; }
    const System::Array<T>& InnerArray() const { return m_inner; }

private:
    int Checked(int i) const {
        if (i < 0 || i >= m_count)
            throw System::ArgumentOutOfRangeException("Index " + std::to_string(i) + " lies outside an array of " +
                                                      std::to_string(m_count) + " elements.");
        return i;
    }

    System::Array<T> m_inner;
    int m_count = 0;
};

using IQArray = VYXArray<IQ>;
using IQDoubleArray = VYXArray<IQDouble>;
using FloatArray = VYXArray<float>;
using DoubleArray = VYXArray<double>;
using ShortArray = VYXArray<short>;
using IntArray = VYXArray<int>;
using UIntArray = VYXArray<unsigned int>;

}  // namespace Quvenne::RF::VYX::Shared
