/*
 * Builds symmetric window tables in fixed point, computing each coefficient in double and
 * converting it with DoubleToQ15. The key character selects the formula, and any unlisted key
 * yields a flat table of unity.
 */
#include "tools/fpgadspbench/analysis/FftWindows.h"

#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <cmath>

namespace vyx::fpgabench {

namespace {
constexpr double kFwTwoPi = 6.2831853;
constexpr double kFwFourPi = 12.5663706;
constexpr std::int32_t kFwUnity = 0x8000;
}  // namespace

double BlackmanWindowCoef(unsigned i, unsigned length) {
    const double n1 = static_cast<double>(length) - 1.0;
    const double c = 0.42 - 0.5 * std::cos(kFwTwoPi * i / n1) + 0.08 * std::cos(kFwFourPi * i / n1);
    // The terms cancel at both ends (0.42 - 0.5 + 0.08), where rounding could leave a tiny
    // negative value.
    return c > 0.0 ? c : 0.0;
}

double HanningWindowCoef(unsigned i, unsigned length) {
    // Dividing by length - 1 puts the last sample on a full period: length 5 gives about 0, 0.5,
    // 1, 0.5, 0.
    return 0.5 * (1.0 - std::cos(kFwTwoPi * i / (static_cast<double>(length) - 1.0)));
}

double HammingWindowCoef(unsigned i, unsigned length) {
    return 0.54 - 0.46 * std::cos(kFwTwoPi * i / (static_cast<double>(length) - 1.0));
}

std::vector<std::int32_t> FftWindowTable(char key, unsigned length) {
    std::vector<std::int32_t> table(length, kFwUnity);
    double (*coef)(unsigned, unsigned) = nullptr;
    if (key == '1') coef = BlackmanWindowCoef;
    if (key == '2') coef = HanningWindowCoef;
    if (key == '3') coef = HammingWindowCoef;
    if (coef != nullptr)
        for (unsigned i = 0; i < length; ++i) table[i] = DoubleToQ15(coef(i, length));
    return table;
}

}  // namespace vyx::fpgabench
