#pragma once
// Vector of single-precision real samples, spectra and traces (float elements).
// Copy construction gives a buffer of exactly the source's window size.
// Assignment keeps the buffer when its capacity suffices (Resize), then copies
// the source's window in.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseVector.h"

namespace DSPL {

class VecReal64;
class VecInt32;

class SIGCORE_EXPORT VecReal32 : public BaseVector<float> {
public:
    // Vector file: a 108-byte header and the samples (Store, Load), or the
    // samples alone (StoreNoHeader); failures raise 13001-13005 and leave a
    // loading vector empty.
    void Store(const char* path) const;
    void StoreNoHeader(const char* path) const;
    void Load(const char* path);

    VecReal32() = default;
    // n zero elements; a negative n or a failed allocation raises 11001.
    explicit VecReal32(int n);
    VecReal32(const VecReal32& source);
    VecReal32& operator=(const VecReal32& source);
    ~VecReal32() override;

    // ---- construction, fill, comparison, arithmetic and statistics ----------
    // Operations run over this vector's size n and read the first n elements
    // of an operand vector; nothing is checked or resized unless said.
    // Element-wise precision conversion (as VecUtils::Convert).
    explicit VecReal32(const VecReal64& source);
    VecReal32& operator=(const VecReal64& source);
    // Each int32 converted to float.
    VecReal32& operator=(const VecInt32& source);
    // n > 0: resized to n; then every element is set to value.
    void Set(float value, int n);
    // Resized to n; element i = offset + slope*i.
    void Ramp(int n, float offset, float slope);
    // Exact IEEE comparison of every element (a NaN makes vectors unequal).
    bool operator==(const VecReal32& other) const;
    bool operator!=(const VecReal32& other) const;
    // True when every |this[i] - other[i]| <= tol (both parts for complex);
    // the first element outside prints one line on standard output.
    bool IsEqual(const VecReal32& other, float tol) const;
    void Add(const VecReal32& other);
    void Add(float c);
    void Sub(const VecReal32& other);  // this - other
    void Sub(float c);
    void Mul(const VecReal32& other);
    void Mul(float c);
    // this / other; a zero divisor element throws 12001 after every element
    // is divided; a zero constant throws 12001 and leaves the vector as it was.
    void Div(const VecReal32& other);
    void Div(float c);
    // Extremes; index counts from the start of the whole vector, the first
    // of equal extremes wins; an empty vector or range gives 0 at index 0.
    float Max() const;
    float Max(int start, int count) const;
    void Max(float& value, int& index) const;
    void Max(float& value, int& index, int start, int count) const;
    float Min() const;
    float Min(int start, int count) const;
    void Min(float& value, int& index) const;
    void Min(float& value, int& index, int start, int count) const;
    // Empty vectors give 0.
    float Mean() const;
    float Sum() const;
    // Sample standard deviation (normalised by n - 1); 0 below two elements.
    float StdDev() const;

    // ---- import, export, text files and dumps -----------------------------------
    // Array forms resize this vector to n and write all n elements; exports
    // write the first n elements into caller arrays.
    void Import(const VecReal64& source);
    void Import(const VecInt32& source);
    void Import(const float* p, int n);
    void Import(const double* p, int n);          // rounded to float
    void Import(const short* p, int n);           // exact
    void Import(const unsigned short* p, int n);  // exact
    void Export(float* p, int n) const;
    void Export(double* p, int n) const;
    // Text file of numbers: with twoColumns the second of each pair is kept.
    void Import(const char* path, bool twoColumns);
    // columns 3: column 2 or 1 picks the third or second value, else the
    // first; columns 2: column 1 picks the second, else the first; any other
    // columns: one value per record.  13001 when the file cannot be opened.
    void Import(const char* path, int columns, int column);
    // Console listing of the first and last n elements (all when 2n >= size).
    void Dump(int n) const;
    // One line per element into a new text file (13001 when it cannot be
    // opened); announce prints the file name on standard output.
    void Dump(const char* path, bool announce) const;

    // ---- compound operators and variance ---------------------------------------
    // The arithmetic members above, each returning this vector for chaining.
    VecReal32& operator+=(const VecReal32& other);
    VecReal32& operator-=(const VecReal32& other);
    VecReal32& operator*=(const VecReal32& other);
    VecReal32& operator/=(const VecReal32& other);
    VecReal32& operator+=(float value);
    VecReal32& operator-=(float value);
    VecReal32& operator*=(float value);
    VecReal32& operator/=(float value);
    // Square of StdDev (normalised by n - 1); 0 below two elements.
    float Var() const;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
