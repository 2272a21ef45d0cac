#pragma once
// Row-major matrix of float samples: calibration tables and the small linear
// systems of the mathematics utilities.  Element-wise arithmetic runs over the
// whole block through the primitive layer; the other operand's shape is not
// checked.  Callers write the elements of a freshly created matrix before
// reading them (they start as zeros).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BaseMatrix.h"

namespace DSPL {

class VecReal32;

class SIGCORE_EXPORT MatReal32 : public BaseMatrix<float> {
public:
    MatReal32() = default;
    // rows x cols elements; 11001 when the allocation fails.
    MatReal32(int rows, int cols);
    MatReal32(const MatReal32& source);
    // Re-created with the source's shape (capacity = source size), then copied.
    MatReal32& operator=(const MatReal32& source);
    ~MatReal32() override;

    // Equal shapes and every element equal (a NaN makes matrices unequal).
    bool operator==(const MatReal32& other) const;
    bool operator!=(const MatReal32& other) const;
    // Equal shapes and every |this - other| <= tolerance.
    bool IsEqual(const MatReal32& other, float tolerance) const;

    // Element by element, in place.  A zero divisor element: every element is
    // divided, then 12001 is thrown; a zero scalar: 12001, nothing written.
    void Add(const MatReal32& other);
    void Sub(const MatReal32& other);
    void DotMul(const MatReal32& other);
    void Div(const MatReal32& other);
    void Add(float value);
    void Sub(float value);
    void Mul(float value);
    void Div(float value);

    // Compound forms of the arithmetic above; each returns this matrix.
    MatReal32& operator+=(const MatReal32& other);
    MatReal32& operator-=(const MatReal32& other);
    MatReal32& operator*=(const MatReal32& other);
    MatReal32& operator/=(const MatReal32& other);
    MatReal32& operator+=(float value);
    MatReal32& operator-=(float value);
    MatReal32& operator*=(float value);
    MatReal32& operator/=(float value);

    // Resized to rows x cols, then filled row by row from source.
    void Import(const float* source, int rows, int cols);
    // The vector's elements from the first element of row `row` on (a vector
    // longer than a row runs on into the following rows).
    void Import(int row, const VecReal32& source);
    // The vector's elements from flat element 0 on.
    void Import(const VecReal32& source);
    // The first n flat elements into destination.
    void Export(float* destination, int n) const;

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
