#pragma once
// Vector of 32-bit integers (int elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class VecReal32;
class VecReal64;

class SIGCORE_EXPORT VecInt32 : public BaseVector<int> {
public:
    VecInt32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecInt32(int n);
    VecInt32(const VecInt32& source);
    VecInt32& operator=(const VecInt32& source);
    ~VecInt32() override;

    // ---- element operations -----------------------------------------------------
    // Integer arithmetic saturates at the limits of int; operand vectors are
    // read over this vector's size and not checked.
    // n > 0: resized to n first; then every element of the window is value.
    void Set(int value, int n);
    // Resized to n; element i = offset + i*slope, wrapping in 32 bits.
    void Ramp(int n, int offset, int slope);
    // Resized to n, then n elements copied from source.
    void Import(const int* source, int n);
    // The first n elements of the window into destination.
    void Export(int* destination, int n) const;
    // Text file of decimal integers ("index value" entries when indexed),
    // read up to the first entry that does not parse; 13001 when the file
    // cannot be opened (the vector is then unchanged).
    void Import(const char* path, bool indexed);
    // Console listing "[i]= value" of the first and last n elements (all when
    // size <= 2n).
    void Dump(int n) const;
    // One line per element; 13001 when the file cannot be opened.
    void Dump(const char* path, bool verbose) const;
    // Same size and every element within tolerance.
    bool IsEqual(const VecInt32& other, int tolerance) const;
    // Extremes (the first of equal extremes) and the saturated sum; an empty
    // vector gives 0 (and index 0).
    int Max() const;
    int Min() const;
    int Sum() const;
    void Max(int& value, int& index) const;
    void Min(int& value, int& index) const;
    void Add(const VecInt32& other);
    void Sub(const VecInt32& other);  // this - other
    void Mul(const VecInt32& other);
    void Add(int value);
    void Sub(int value);
    void Mul(int value);
    // Compound forms of the arithmetic above; each returns this vector.
    VecInt32& operator+=(const VecInt32& other);
    VecInt32& operator-=(const VecInt32& other);
    VecInt32& operator*=(const VecInt32& other);
    VecInt32& operator+=(int value);
    VecInt32& operator-=(int value);
    VecInt32& operator*=(int value);
    // Each value truncated toward zero and saturated (as VecUtils::Convert).
    void Import(const VecReal32& source);
    void Import(const VecReal64& source);
    VecInt32& operator=(const VecReal32& source);
    VecInt32& operator=(const VecReal64& source);

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
