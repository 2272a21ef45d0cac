#pragma once
// Vector of 16-bit integer samples (short elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment replaces the buffer by a fresh one of exactly the source's size,
// then copies the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class SIGCORE_EXPORT VecInt16 : public BaseVector<short> {
public:
    VecInt16() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecInt16(int n);
    VecInt16(const VecInt16& source);
    VecInt16& operator=(const VecInt16& source);
    ~VecInt16() override;

    // ---- element operations -----------------------------------------------------
    // Integer arithmetic saturates at the limits of short; operand vectors are
    // read over this vector's size and not checked.
    // n > 0: resized to n first; then every element of the window is value.
    void Set(short value, int n);
    // Resized to n, then n elements copied from source.
    void Import(const short* source, int n);
    // The first n elements of the window into destination.
    void Export(short* destination, int n) const;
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
    bool IsEqual(const VecInt16& other, int tolerance) const;
    // Extremes (the first of equal extremes) and the saturated sum; an empty
    // vector gives 0 (and index 0).
    short Max() const;
    short Min() const;
    short Sum() const;
    void Max(short& value, int& index) const;
    void Min(short& value, int& index) const;
    void Add(const VecInt16& other);
    void Sub(const VecInt16& other);  // this - other
    void Mul(const VecInt16& other);
    void Add(short value);
    void Sub(short value);
    void Mul(short value);
    // Compound forms of the arithmetic above; each returns this vector.
    VecInt16& operator+=(const VecInt16& other);
    VecInt16& operator-=(const VecInt16& other);
    VecInt16& operator*=(const VecInt16& other);
    VecInt16& operator+=(short value);
    VecInt16& operator-=(short value);
    VecInt16& operator*=(short value);

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
