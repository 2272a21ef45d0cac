#pragma once
// Vector of double-precision complex values (Cplx64 elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class VecCplx32;
class VecReal64;

class SIGCORE_EXPORT VecCplx64 : public BaseVector<Cplx64> {
public:
    // Vector file: a 108-byte header and the samples (Store, Load), or the
    // samples alone (StoreNoHeader); failures raise 13001-13005 and leave a
    // loading vector empty.
    void Store(const char* path) const;
    void StoreNoHeader(const char* path) const;
    void Load(const char* path);

    VecCplx64() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecCplx64(int n);
    VecCplx64(const VecCplx64& source);
    VecCplx64& operator=(const VecCplx64& source);
    ~VecCplx64() override;

    // ---- construction, fill, comparison, arithmetic and statistics ----------
    // Operations run over this vector's size n and read the first n elements
    // of an operand vector; nothing is checked or resized unless said.
    // Element-wise precision conversion (as VecUtils::Convert).
    explicit VecCplx64(const VecCplx32& source);
    VecCplx64& operator=(const VecCplx32& source);
    // Element i = (re[i], 0).
    explicit VecCplx64(const VecReal64& re);
    // Element i = (re[i], im[i]); im holds at least as many elements as re.
    VecCplx64(const VecReal64& re, const VecReal64& im);
    // n > 0: resized to n; then every element is set to value.
    void Set(Cplx64 value, int n);
    // Exact IEEE comparison of every element (a NaN makes vectors unequal).
    bool operator==(const VecCplx64& other) const;
    bool operator!=(const VecCplx64& other) const;
    // True when every |this[i] - other[i]| <= tol (both parts for complex);
    // the first element outside prints one line on standard output.
    bool IsEqual(const VecCplx64& other, double tol) const;
    void Add(const VecCplx64& other);
    void Add(Cplx64 c);
    void Sub(const VecCplx64& other);  // this - other
    void Sub(Cplx64 c);
    void Mul(const VecCplx64& other);
    void Mul(Cplx64 c);
    // Both parts of every element scaled by c.
    void Mul(double c);
    // this / other; a zero divisor element throws 12001 after every element
    // is divided; a zero constant throws 12001 and leaves the vector as it was.
    void Div(const VecCplx64& other);
    void Div(Cplx64 c);
    // Element of largest / smallest magnitude and its index (the first wins;
    // an empty vector gives (0, 0) at index 0).
    void Max(Cplx64& value, int& index) const;
    Cplx64 Max() const;
    void Min(Cplx64& value, int& index) const;
    Cplx64 Min() const;
    // Empty vectors give 0.
    Cplx64 Mean() const;
    Cplx64 Sum() const;

    // ---- import, export, text files and dumps -----------------------------------
    // Array forms resize this vector to n and write all n elements; exports
    // write the first n elements into caller arrays.
    void Import(const VecCplx32& source);
    void Import(const VecReal64& re, const VecReal64& im);
    void Import(const VecReal64& re);
    void Import(const double* re, const double* im, int n);
    void Import(const float* re, const float* im, int n);
    // n complex values from 2n interleaved doubles.
    void Import(const Cplx64* p, int n);
    void Import(const double* p, int n);
    void Export(double* re, double* im, int n) const;
    void Export(Cplx64* p, int n) const;
    void GetReal(VecReal64& out) const;
    void GetImag(VecReal64& out) const;
    // Text file of (real, imaginary) pairs, or of triples whose first value
    // is dropped.  13001 when the file cannot be opened.
    void Import(const char* path, bool threeColumns);
    // Console listing of the first and last n elements (all when 2n >= size).
    void Dump(int n) const;
    // One line per element into a new text file (13001 when it cannot be
    // opened); announce prints the file name on standard output.
    void Dump(const char* path, bool announce) const;

    // ---- compound operators and variance ---------------------------------------
    // The arithmetic members above, each returning this vector for chaining.
    VecCplx64& operator+=(const VecCplx64& other);
    VecCplx64& operator-=(const VecCplx64& other);
    VecCplx64& operator*=(const VecCplx64& other);
    VecCplx64& operator/=(const VecCplx64& other);
    VecCplx64& operator+=(Cplx64 value);
    VecCplx64& operator-=(Cplx64 value);
    VecCplx64& operator*=(Cplx64 value);
    VecCplx64& operator*=(double value);
    VecCplx64& operator/=(Cplx64 value);

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
