#pragma once
// Internal generic bodies of the members of MatReal32 and MatReal64 (not
// installed for callers): copies, comparisons, import and export, and the
// console, text and CSV dumps.  The element-wise arithmetic takes its
// primitives from the table of the vector of the same element type.
#include <cmath>
#include <cstdio>

#include "sigcore/infra/TextFile.h"
#include "sigcore/infra/VecPrimitives.h"

namespace DSPL::Detail {

template <typename M>
bool MatEqual(const M& a, const M& b) {
    if (a.GetRows() != b.GetRows() || a.GetCols() != b.GetCols()) return false;
    const int n = a.GetSize();
    for (int i = 0; i < n; ++i)
        if (!(*a.GetPtr(i) == *b.GetPtr(i))) return false;
    return true;
}

template <typename M, typename T>
bool MatEqualWithin(const M& a, const M& b, T tol) {
    if (a.GetRows() != b.GetRows() || a.GetCols() != b.GetCols()) return false;
    const int n = a.GetSize();
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(*a.GetPtr(i) - *b.GetPtr(i)) <= tol)) return false;
    return true;
}

// One row as "%g " per element, each preceded by the line end.
template <typename M>
void MatPrintRow(const M& m, int r) {
    std::printf("\n");
    for (int c = 0; c < m.GetCols(); ++c) std::printf("%g ", static_cast<double>(m[r][c]));
}

template <typename M>
void MatDump(const M& m, int n) {
    const int rows = m.GetRows();
    if (rows > 2 * n) {
        for (int r = 0; r < n; ++r) MatPrintRow(m, r);
        std::printf("\n.................");
        for (int r = rows - n; r < rows; ++r) MatPrintRow(m, r);
    } else {
        for (int r = 0; r < rows; ++r) MatPrintRow(m, r);
    }
}

// Text dump: one line per row (transpose: one line per column) with each
// element written by `format`; then "====path saved" on standard output.
template <typename M>
void MatDumpFile(const M& m, const char* path, const char* format, bool transpose) {
    {
        TextFile f = OpenTextFile(path, "w");
        const int lines = transpose ? m.GetCols() : m.GetRows();
        const int perLine = transpose ? m.GetRows() : m.GetCols();
        for (int a = 0; a < lines; ++a) {
            for (int b = 0; b < perLine; ++b)
                std::fprintf(f.get(), format, static_cast<double>(transpose ? m[b][a] : m[a][b]));
            std::fprintf(f.get(), "\n");
        }
    }
    std::printf("\n====%s saved", path);
}

}  // namespace DSPL::Detail
