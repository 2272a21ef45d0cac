/*
 * Manages the block and row table behind a row-major matrix: Create builds both, Resize reuses
 * them where it can, Del drops them. Control passes from Create through the virtual Alloc, whose
 * overrides hand an allocator to AllocWith, and then to SetupPoints, which aims the row pointers.
 * The row count must be set before Alloc runs, because the row table takes its length from it.
 */
#include "sigcore/infra/BaseMatrix.h"

#include <climits>
#include <cstring>
#include <new>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/DSPLMalloc.h"

namespace DSPL {

template <typename T>
BaseMatrix<T>::~BaseMatrix() {
    Del();
}

template <typename T>
void BaseMatrix<T>::FreeStorage() {
    delete[] m_ppRows;
    m_ppRows = nullptr;
    DSPLMalloc::Delete(m_pBuffer);
    m_pBuffer = nullptr;
}

template <typename T>
void BaseMatrix<T>::Del() {
    FreeStorage();
    m_capacity = 0;
    m_pData = nullptr;
    m_size = 0;
    m_rows = 0;
    m_cols = 0;
}

template <typename T>
void BaseMatrix<T>::SetZero() {
    if (m_size > 0 && m_pData) std::memset(static_cast<void*>(m_pData), 0, static_cast<std::size_t>(m_size) * sizeof(T));
}

template <typename T>
void BaseMatrix<T>::SetupPoints() {
    if (!m_ppRows) return;
    for (int r = 0; r < m_rows; ++r) m_ppRows[r] = m_pData + static_cast<long long>(r) * m_cols;
}

template <typename T>
void BaseMatrix<T>::Create(int rows, int cols) {
    Del();
    // Formed in 64 bits, so 50000 x 50000 gives 2500000000 and is refused instead of wrapping. Del
    // has already run, so a refused shape leaves the matrix empty.
    const long long n = static_cast<long long>(rows) * cols;
    if (rows < 0 || cols < 0 || n > INT_MAX) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    m_rows = rows;
    m_cols = cols;
    m_size = static_cast<int>(n);
    try {
        Alloc(m_size);
    } catch (...) {
        Del();
        throw;
    }
    m_pData = m_pBuffer;
    m_capacity = m_size;
    if (m_size != 0) SetupPoints();
    // Callers write the elements before reading them; zeroing them keeps a
    // premature read (a dump, a comparison) from seeing indeterminate values.
    SetZero();
}

template <typename T>
void BaseMatrix<T>::Resize(int rows, int cols) {
    const long long n = static_cast<long long>(rows) * cols;
    // m_rows stands in for the table's length: 4 x 6 becomes 2 x 10 in place (20 of 24 elements),
    // but going on to 4 x 5 re-creates the matrix.
    if (rows >= 0 && cols >= 0 && m_capacity >= n && m_rows >= rows) {
        m_size = static_cast<int>(n);
        m_rows = rows;
        m_cols = cols;
        m_pData = m_pBuffer;
        SetupPoints();
        return;
    }
    Create(rows, cols);
}

template <typename T>
void BaseMatrix<T>::Alloc(int) {
    DSPL_THROW(DSPL_ERR_UNEXPECTED);
}

template <typename T>
void BaseMatrix<T>::AllocWith(int n, T* (*allocate)(int)) {
    if (n == 0) return;
    m_pBuffer = allocate(n);
    if (m_pBuffer) m_ppRows = new (std::nothrow) T*[static_cast<std::size_t>(m_rows)];
    if (!m_pBuffer || !m_ppRows) {
        FreeStorage();
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
}

template class BaseMatrix<float>;
template class BaseMatrix<double>;
template class BaseMatrix<unsigned char>;

}  // namespace DSPL
