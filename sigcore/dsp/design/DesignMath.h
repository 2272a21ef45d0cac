#pragma once
// Small numerical steps shared by the design programs and the figures of
// their tables: a linear solve and a one-dimensional maximum search.
#include <cmath>
#include <utility>

namespace vyx::design {

// Solves the K x K system held with its right-hand side in the augmented
// K x (K + 1) matrix m (changed) by Gaussian elimination with partial
// pivoting; x receives the solution.
template <int K>
void SolveAugmented(double (&m)[K][K + 1], double (&x)[K]) {
    for (int k = 0; k < K; ++k) {
        int piv = k;
        for (int i = k + 1; i < K; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[piv][k])) piv = i;
        for (int j = 0; j <= K; ++j) std::swap(m[k][j], m[piv][j]);
        for (int i = k + 1; i < K; ++i) {
            const double f = m[i][k] / m[k][k];
            for (int j = k; j <= K; ++j) m[i][j] -= f * m[k][j];
        }
    }
    for (int k = K - 1; k >= 0; --k) {
        double v = m[k][K];
        for (int j = k + 1; j < K; ++j) v -= m[k][j] * x[j];
        x[k] = v / m[k][k];
    }
}

// The argument of the maximum of a unimodal f on [lo, hi] by golden-section
// search (60 steps: to the last bits of a double).
template <typename F>
double GoldenSectionMaximum(F&& f, double lo, double hi) {
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 60; ++it) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (f(a) > f(b))
            hi = b;
        else
            lo = a;
    }
    return 0.5 * (lo + hi);
}

}  // namespace vyx::design
