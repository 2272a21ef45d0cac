#pragma once
// Helpers shared by the primitive-layer tests: units in the last place and
// deterministic test data.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace SigCoreTest {

// The special single-precision inputs of the kernels.
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance of a float result from a double-precision reference, in units in
// the last place of the reference's float neighbourhood.
inline double UlpError(float got, double want) {
    if (std::isnan(want)) return std::isnan(got) ? 0.0 : std::numeric_limits<double>::infinity();
    if (std::isinf(want)) return got == static_cast<float>(want) ? 0.0 : std::numeric_limits<double>::infinity();
    const float w = static_cast<float>(want);
    const double ulp = static_cast<double>(std::nextafter(std::fabs(w), std::numeric_limits<float>::infinity())) -
                       std::fabs(static_cast<double>(w));
    return std::fabs(static_cast<double>(got) - want) / ulp;
}

inline std::vector<float> RandomFloats(int n, float lo, float hi, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = u(rng);
    return v;
}

// Lengths that exercise the vector loops and their scalar tails.
inline const std::vector<int>& TestLengths() {
    static const std::vector<int> lengths = {1, 3, 7, 16, 31, 64, 1000, 1037};
    return lengths;
}

}  // namespace SigCoreTest
