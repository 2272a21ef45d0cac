#pragma once
// The owning sample vector of the signal-processing libraries.
//
// A vector owns one 64-byte-aligned buffer (m_pBuffer, m_capacity) and shows
// a window of it (m_pData, m_size).  Every operation works on the window.
// Allocating operations put the window back at the buffer start; only Trim
// and Truncate move it forward, in constant time.  Resize reuses the buffer
// whenever its capacity suffices, so a vector reused for blocks of equal or
// smaller size never allocates again.  Nothing checks indices or window
// bounds: that is the caller's duty.
//
// The template is instantiated for the eight element types of the concrete
// classes (VecReal32, VecReal64, VecCplx32, VecCplx64, VecUInt8, VecInt16,
// VecInt32, VecUInt32), which supply the allocation through Alloc.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

template <typename T>
class SIGCORE_EXPORT BaseVector {
public:
    BaseVector() = default;
    virtual ~BaseVector();

    int GetSize() const { return m_size; }
    int GetCapacity() const { return m_capacity; }

    T& operator[](int i) { return m_pData[i]; }
    T operator[](int i) const { return m_pData[i]; }
    T* DataPtr(int i = 0) const { return m_pData + i; }
    T* GetPtr(int i = 0) const { return m_pData + i; }
    T GetLastValue() const { return m_pData[m_size - 1]; }

    // Sets the window's elements to all-bits zero.
    void SetZero();

    // Keeps the buffer (contents kept, window back at the buffer start) when
    // its capacity suffices; otherwise replaces it by n zeros.  A negative n
    // is an allocation failure (11001, the vector left empty).
    void Resize(int n);
    // As Resize, but the buffer is first released when n differs from the
    // capacity or force is set, so the capacity becomes exactly n.
    void ResizeExactly(int n, bool force);
    // Keeps elements first..last (inclusive, last = -1: to the end) of the window.
    bool Trim(int first, int last);
    // Keeps count elements from first (count = -1: to the end; first + count
    // = 0 keeps the whole window).
    bool Truncate(int first, int count);

    // Frees the buffer; the vector is empty and reusable.
    void Del();
    void Release();

protected:
    // Member-wise copies: the copy would share the buffer, and both would free
    // it.  Protected so that no caller slices a vector into a shared-buffer
    // copy; the concrete classes have deep copies.
    BaseVector(const BaseVector&) = default;
    BaseVector& operator=(const BaseVector&) = default;

    // Frees any buffer, allocates n elements through Alloc and zeroes them.
    void Create(int n);
    int GetElementSize() const { return static_cast<int>(sizeof(T)); }

    // Allocates m_pBuffer for n elements (n = 0: nothing).  The concrete
    // classes override it; the template's own version raises 10001.
    virtual void Alloc(int n);

    // The allocation rule shared by the concrete Alloc overrides: on failure
    // prints the report with failureText and raises 11001.
    void AllocWith(int n, T* (*allocate)(int), const char* failureText);

    T* m_pBuffer = nullptr;
    int m_capacity = 0;
    T* m_pData = nullptr;
    int m_size = 0;
};

extern template class BaseVector<float>;
extern template class BaseVector<double>;
extern template class BaseVector<Cplx32>;
extern template class BaseVector<Cplx64>;
extern template class BaseVector<unsigned char>;
extern template class BaseVector<short>;
extern template class BaseVector<int>;
extern template class BaseVector<unsigned int>;

}  // namespace DSPL
