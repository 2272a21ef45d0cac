#pragma once
// Row-major matrix of double samples: calibration tables and the small linear
// systems of the mathematics utilities.  Element-wise arithmetic runs over the
// whole block through the primitive layer; the other operand's shape is not
// checked.  Callers write the elements of a freshly created matrix before
// reading them (they start as zeros).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseMatrix.h"

namespace DSPL {

class VecReal64;

class SIGCORE_EXPORT MatReal64 : public BaseMatrix<double> {
public:
    MatReal64() = default;
    // rows x cols elements; 11001 when the allocation fails.
    MatReal64(int rows, int cols);
    MatReal64(const MatReal64& source);
    // Re-created with the source's shape (capacity = source size), then copied.
    MatReal64& operator=(const MatReal64& source);
    ~MatReal64() override;

    // Equal shapes and every element equal (a NaN makes matrices unequal).
    bool operator==(const MatReal64& other) const;
    bool operator!=(const MatReal64& other) const;
    // Equal shapes and every |this - other| <= tolerance.
    bool IsEqual(const MatReal64& other, double tolerance) const;

    // Element by element, in place.  A zero divisor element: every element is
    // divided, then 12001 is thrown; a zero scalar: 12001, nothing written.
    void Add(const MatReal64& other);
    void Sub(const MatReal64& other);
    void DotMul(const MatReal64& other);
    void Div(const MatReal64& other);
    void Add(double value);
    void Sub(double value);
    void Mul(double value);
    void Div(double value);

    // Compound forms of the arithmetic above; each returns this matrix.
    MatReal64& operator+=(const MatReal64& other);
    MatReal64& operator-=(const MatReal64& other);
    MatReal64& operator*=(const MatReal64& other);
    MatReal64& operator/=(const MatReal64& other);
    MatReal64& operator+=(double value);
    MatReal64& operator-=(double value);
    MatReal64& operator*=(double value);
    MatReal64& operator/=(double value);

    // Resized to rows x cols, then filled row by row from source.
    void Import(const double* source, int rows, int cols);
    // The vector's elements from the first element of row `row` on (a vector
    // longer than a row runs on into the following rows).
    void Import(int row, const VecReal64& source);
    // The vector's elements from flat element 0 on.
    void Import(const VecReal64& source);
    // The first n flat elements into destination.
    void Export(double* destination, int n) const;

    // Console listing: the first and last n rows (all when rows <= 2n).
    void Dump(int n) const;
    // One line per row, "%g " per element; 13001 when the file cannot be opened.
    void Dump(const char* path) const;
    // As Dump, "%g, " per element; transpose writes one line per column.
    void DumpCSV(const char* path, bool transpose) const;

protected:
    void Alloc(int n) override;
};

}  // namespace DSPL
