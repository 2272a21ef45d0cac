#pragma once
// The owning row-major matrix of the signal-processing libraries.
//
// One 64-byte-aligned block holds rows x cols elements row by row without
// padding; a table of row pointers (m_ppRows, ordinary heap) gives each row as
// a plain array.  Unlike a vector a matrix has no movable window: m_pData is
// always the block start.  The row table exists only while the matrix holds
// elements.  Resize keeps the block and the table whenever both are big
// enough, so a calibration table reused for equal or smaller shapes allocates
// nothing.  Indices and shapes are not checked: that is the caller's duty.
//
// Instantiated for float and double (MatReal32, MatReal64) and unsigned char
// (the bit vectors); the concrete classes supply the allocation through Alloc.
#include "sigcore/SigCoreExport.h"

namespace DSPL {

template <typename T>
class SIGCORE_EXPORT BaseMatrix {
public:
    BaseMatrix() = default;
    virtual ~BaseMatrix();

    int GetRows() const { return m_rows; }
    int GetCols() const { return m_cols; }
    int GetSize() const { return m_size; }
    void GetSize(int& rows, int& cols) const {
        rows = m_rows;
        cols = m_cols;
    }
    int GetCapacity() const { return m_capacity; }

    // Address of flat element i (row-major).
    T* GetPtr(int i) const { return m_pData + i; }
    // Row r as a plain array.
    T* operator[](int r) const { return m_ppRows[r]; }
    // The row table entry r itself.
    T*& operator[](int r) { return m_ppRows[r]; }

    // Sets all rows x cols elements to all-bits zero.
    void SetZero();

    // Keeps the block and the row table when the capacity holds rows x cols
    // and the table holds at least `rows` entries: the old elements stay in
    // flat order and are read with the new column count.  Otherwise the
    // matrix is re-created (elements as after Create).  A negative
    // dimension or a product beyond the int range raises 11001.
    void Resize(int rows, int cols);

    // Frees the row table and the block; the matrix is empty and reusable.
    void Del();

protected:
    // Member-wise copies (shared block); protected so that nothing slices a
    // matrix into a shared copy.  The concrete classes copy deeply.
    BaseMatrix(const BaseMatrix&) = default;
    BaseMatrix& operator=(const BaseMatrix&) = default;

    // Frees everything, then allocates rows x cols elements and the row table
    // through Alloc; the elements start as zeros (callers may not rely on it).
    void Create(int rows, int cols);
    // Rebuilds the row table from m_pData and m_cols.
    void SetupPoints();
    void Dealloc() { Del(); }
    int GetElementSize() const { return static_cast<int>(sizeof(T)); }

    // Allocates the block of n elements and the row table of m_rows entries
    // (n = 0: neither).  The template's own version raises 10001.
    virtual void Alloc(int n);

    // The allocation rule shared by the concrete Alloc overrides: a refused
    // block or table leaves both unset and raises 11001.
    void AllocWith(int n, T* (*allocate)(int));

    T* m_pBuffer = nullptr;
    int m_capacity = 0;
    T* m_pData = nullptr;
    int m_size = 0;
    T** m_ppRows = nullptr;
    int m_rows = 0;
    int m_cols = 0;

private:
    void FreeStorage();
};

extern template class BaseMatrix<float>;
extern template class BaseMatrix<double>;
extern template class BaseMatrix<unsigned char>;

}  // namespace DSPL
