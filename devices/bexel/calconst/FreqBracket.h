#pragma once
// The two-point frequency bracket that the calibration tables of this folder
// look values up on, and the straight line through two points that they
// interpolate with.  A frequency below the table uses its first two points,
// one above it the last two, and a frequency equal to a table point belongs
// to the segment that starts there.
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

struct FreqBracket {
    int lo, hi;  // column indices
};

// freqs: ascending, Hz, at least two entries (the loaders refuse fewer).
inline FreqBracket BracketOf(const DSPL::VecReal64& freqs, double f) {
    const int m = freqs.GetSize();
    if (m < 2) return {0, 0};
    int k = 1;
    while (k < m && freqs[k] <= f) ++k;
    const int i = k - 1;
    return i == m - 1 ? FreqBracket{m - 2, m - 1} : FreqBracket{i, i + 1};
}

// y0 + (y1 - y0)(x - x0)/(x1 - x0) in double precision, beyond the two points
// as well; y0 when the points coincide, which no measured table has.
inline double LineAt(double x0, double x1, double y0, double y1, double x) {
    if (x1 == x0) return y0;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

}  // namespace VYXBexel_API
