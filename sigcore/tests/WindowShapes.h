#pragma once
// Window shapes in double precision, normalised to unit sum: the oracles of
// the window tests and of the filter designs built on windows.
#include <cmath>
#include <numeric>
#include <vector>

namespace DSPL::TestSupport {

inline std::vector<double> Normalised(std::vector<double> w) {
    const double s = std::accumulate(w.begin(), w.end(), 0.0);
    for (double& x : w) x /= s;
    return w;
}

// exp(-2 alpha^2 ((i - (n-1)/2) / n)^2).
inline std::vector<double> GaussShape(int n, double alpha) {
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = (i - (n - 1) * 0.5) / n;
        w[static_cast<std::size_t>(i)] = std::exp(-2.0 * alpha * alpha * t * t);
    }
    return Normalised(w);
}

// I0(beta sqrt(1 - (2i/(n-1) - 1)^2)) / I0(beta); I0 is even, so the sign
// of beta does not matter.
inline std::vector<double> KaiserShape(int n, double beta) {
    const double b = std::fabs(beta);
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double r = 2.0 * i / (n - 1) - 1.0;
        w[static_cast<std::size_t>(i)] = std::cyl_bessel_i(0.0, b * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, b);
    }
    return Normalised(w);
}

}  // namespace DSPL::TestSupport
