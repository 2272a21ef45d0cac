/*
 * Keeps one owned buffer and a movable window onto it. Create allocates through the virtual Alloc,
 * whose overrides supply an allocator to AllocWith; Resize goes there only when the capacity does
 * not suffice. Trim and Truncate change just the window, so the capacity still counts from the
 * buffer start and a later Resize brings skipped elements back into view.
 */
#include "sigcore/infra/BaseVector.h"

#include <cstring>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/DSPLMalloc.h"

namespace DSPL {

template <typename T>
BaseVector<T>::~BaseVector() {
    Del();
}

template <typename T>
void BaseVector<T>::SetZero() {
    if (m_size > 0 && m_pData) std::memset(static_cast<void*>(m_pData), 0, static_cast<std::size_t>(m_size) * sizeof(T));
}

template <typename T>
void BaseVector<T>::Del() {
    DSPLMalloc::Delete(m_pBuffer);
    m_pBuffer = nullptr;
    m_capacity = 0;
    m_pData = nullptr;
    m_size = 0;
}

template <typename T>
void BaseVector<T>::Release() {
    Del();
}

template <typename T>
void BaseVector<T>::Create(int n) {
    Del();
    // Alloc may throw; capacity and size are set only afterwards, so a failure leaves the empty
    // vector that Del made.
    Alloc(n);
    m_pData = m_pBuffer;
    m_capacity = n;
    m_size = n;
    if (n > 0) std::memset(static_cast<void*>(m_pBuffer), 0, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void BaseVector<T>::Resize(int n) {
    if (n < 0 || m_capacity < n) {
        Del();
        Create(n);
        return;
    }
    m_size = n;
    m_pData = m_pBuffer;
}

template <typename T>
void BaseVector<T>::ResizeExactly(int n, bool force) {
    // Without this release Resize would keep a larger buffer. For n = 0 nothing is allocated
    // afterwards.
    if (n != m_capacity || force) Del();
    Resize(n);
}

template <typename T>
bool BaseVector<T>::Trim(int first, int last) {
    // Positions count from the current window, so trims add up: on 10 elements Trim(2, -1) leaves
    // 8, and Trim(1, 3) then leaves elements 3 to 5 of the original.
    if (last == -1) last = m_size - 1;
    m_pData += first;
    m_size = last - first + 1;
    return true;
}

template <typename T>
bool BaseVector<T>::Truncate(int first, int count) {
    if (count == -1) count = m_size - first;
    int last = first + count - 1;
    if (last == -1) last = m_size - 1;
    m_pData += first;
    m_size = last - first + 1;
    return true;
}

template <typename T>
void BaseVector<T>::Alloc(int) {
    DSPL_THROW(DSPL_ERR_UNEXPECTED);
}

template <typename T>
void BaseVector<T>::AllocWith(int n, T* (*allocate)(int), const char* failureText) {
    if (n == 0) return;
    // The allocator refuses counts above its ceiling (every negative n) itself.
    m_pBuffer = allocate(n);
    if (m_pBuffer == nullptr) {
        DSPLMalloc::MallocErrorDump(n, GetElementSize(), failureText);
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
}

template class BaseVector<float>;
template class BaseVector<double>;
template class BaseVector<Cplx32>;
template class BaseVector<Cplx64>;
template class BaseVector<unsigned char>;
template class BaseVector<short>;
template class BaseVector<int>;
template class BaseVector<unsigned int>;

}  // namespace DSPL
