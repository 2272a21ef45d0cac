#pragma once
// Hertz per kilohertz, megahertz and gigahertz, for the device code's
// frequency arithmetic (frequencies are double-precision hertz throughout).

namespace VYX_API {

inline constexpr double kKHz = 1e3;
inline constexpr double kMHz = 1e6;
inline constexpr double kGHz = 1e9;

}  // namespace VYX_API
