#pragma once
// The circle constants in the precisions the signal-processing code computes
// in, for the library's own sources (one definition instead of one per file).
#include <numbers>

namespace DSPL {

inline constexpr double PI = std::numbers::pi;
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;
inline constexpr float PI_F = std::numbers::pi_v<float>;
inline constexpr float TWO_PI_F = 2.0f * std::numbers::pi_v<float>;

}  // namespace DSPL
