#pragma once
// Frequency units of the tests, in Hz.

namespace VYX_API::test {

inline constexpr double kMHz = 1e6;
inline constexpr double kGHz = 1e9;

}  // namespace VYX_API::test
