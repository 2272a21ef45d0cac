#pragma once
// Vector of single-precision complex (IQ) samples (Cplx32 elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class VecCplx64;
class VecReal32;

class SIGCORE_EXPORT VecCplx32 : public BaseVector<Cplx32> {
public:
    // Vector file: a 108-byte header and the samples (Store, Load), or the
    // samples alone (StoreNoHeader); failures raise 13001-13005 and leave a
    // loading vector empty.
    void Store(const char* path) const;
    void StoreNoHeader(const char* path) const;
    void Load(const char* path);
    // The same header with three free values at its offsets 80, 84, 88.
    void Store(const char* path, float value1, float value2, float value3) const;
    // Header reader: the element count and the three values; this vector is
    // not touched (the values are set even when the version or type is refused).
    void Load(const char* path, int& length, float& value1, float& value2, float& value3);
    // Slice reader: count samples from element start on (13002 when the
    // slice lies beyond the stored length).
    void Load(const char* path, int start, int count);

    VecCplx32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecCplx32(int n);
    VecCplx32(const VecCplx32& source);
    VecCplx32& operator=(const VecCplx32& source);
    ~VecCplx32() override;

    // ---- construction, fill, comparison, arithmetic and statistics ----------
    // Operations run over this vector's size n and read the first n elements
    // of an operand vector; nothing is checked or resized unless said.
    // Element-wise precision conversion (as VecUtils::Convert).
    explicit VecCplx32(const VecCplx64& source);
    VecCplx32& operator=(const VecCplx64& source);
    // Element i = (re[i], 0).
    explicit VecCplx32(const VecReal32& re);
    // Element i = (re[i], im[i]); im holds at least as many elements as re.
    VecCplx32(const VecReal32& re, const VecReal32& im);
    // n > 0: resized to n; then every element is set to value.
    void Set(Cplx32 value, int n);
    // Exact IEEE comparison of every element (a NaN makes vectors unequal).
    bool operator==(const VecCplx32& other) const;
    bool operator!=(const VecCplx32& other) const;
    // True when every |this[i] - other[i]| <= tol (both parts for complex);
    // the first element outside prints one line on standard output.
    bool IsEqual(const VecCplx32& other, float tol) const;
    void Add(const VecCplx32& other);
    void Add(Cplx32 c);
    void Sub(const VecCplx32& other);  // this - other
    void Sub(Cplx32 c);
    // this[at+k] -= other[from+k] for k < count.
    void Sub(const VecCplx32& other, int at, int from, int count);
    void Mul(const VecCplx32& other);
    void Mul(Cplx32 c);
    // Both parts of every element scaled by c.
    void Mul(float c);
    // this / other; a zero divisor element throws 12001 after every element
    // is divided; a zero constant throws 12001 and leaves the vector as it was.
    void Div(const VecCplx32& other);
    void Div(Cplx32 c);
    // Element of largest / smallest magnitude and its index (the first wins;
    // an empty vector gives (0, 0) at index 0).
    void Max(Cplx32& value, int& index) const;
    Cplx32 Max() const;
    void Min(Cplx32& value, int& index) const;
    Cplx32 Min() const;
    // Empty vectors give 0.
    Cplx32 Mean() const;
    Cplx32 Sum() const;

    // ---- import, export, text files and dumps -----------------------------------
    // Array forms resize this vector to n and write all n elements; exports
    // write the first n elements into caller arrays.
    void Import(const VecCplx64& source);
    void Import(const VecReal32& re, const VecReal32& im);
    void Import(const VecReal32& re);
    void Import(const float* re, const float* im, int n);
    void Import(const double* re, const double* im, int n);
    // n complex values from 2n interleaved floats.
    void Import(const Cplx32* p, int n);
    void Import(const float* p, int n);
    void Export(float* re, float* im, int n) const;
    void Export(double* re, double* im, int n) const;
    void Export(Cplx32* p, int n) const;
    void GetReal(VecReal32& out) const;
    void GetImag(VecReal32& out) const;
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
    VecCplx32& operator+=(const VecCplx32& other);
    VecCplx32& operator-=(const VecCplx32& other);
    VecCplx32& operator*=(const VecCplx32& other);
    VecCplx32& operator/=(const VecCplx32& other);
    VecCplx32& operator+=(Cplx32 value);
    VecCplx32& operator-=(Cplx32 value);
    VecCplx32& operator*=(Cplx32 value);
    VecCplx32& operator*=(float value);
    VecCplx32& operator/=(Cplx32 value);

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
