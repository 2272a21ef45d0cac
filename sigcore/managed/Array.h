#pragma once
// The managed runtime's fixed-length array (T[]) and boxed value (Object),
// as native stand-ins for the binding layer.  The length is set at
// creation; the indexer refuses indices outside it with
// IndexOutOfRangeException, as the runtime's arrays do.  Data() is the
// address of element 0 for block copies.
#include <any>
#include <string>
#include <vector>

#include "sigcore/managed/RuntimeExceptions.h"

namespace System {

// A boxed value: any value type held by reference.
using Object = std::any;

template <class T>
class Array {
public:
    // length elements of T's default value (a negative length: none).
    explicit Array(int length = 0) : m_items(length > 0 ? static_cast<std::size_t>(length) : 0) {}

    int Length() const { return static_cast<int>(m_items.size()); }

    T& operator[](int i) { return m_items[Checked(i)]; }
    const T& operator[](int i) const { return m_items[Checked(i)]; }

    T* Data() { return m_items.data(); }
    const T* Data() const { return m_items.data(); }

private:
    std::size_t Checked(int i) const {
        if (i < 0 || i >= Length())
            throw IndexOutOfRangeException("Index " + std::to_string(i) + " lies outside an array of " +
                                           std::to_string(Length()) + " elements.");
        return static_cast<std::size_t>(i);
    }

    std::vector<T> m_items;
};

}  // namespace System
