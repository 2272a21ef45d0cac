#pragma once
// Small vector steps and the status rule shared by the sources of
// ChannelCorrection; not part of the library's interface.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::channel_correction {

inline constexpr double kHzPerMHz = 1e6;

// The status of a failed signal-processing step: the exception's code, never 0.
inline int StatusOf(const DSPL::DSPLException& e) {
  return e.GetErrorCode() != 0 ? e.GetErrorCode() : DSPL::DSPL_ERR_UNEXPECTED;
}

// Runs a computation that returns a status, turning the signal-processing
// library's exceptions into their status.
template <class F>
int Guarded(F&& computation) {
  try {
    return computation();
  } catch (const DSPL::DSPLException& e) {
    return StatusOf(e);
  } catch (const std::bad_alloc&) {
    return DSPL::DSPL_ERR_MEMORY_ALLOCATION;
  }
}

// The change tracking compares settings bit for bit: any change counts,
// and a NaN setting compares equal to itself.
inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The same elements, bit for bit (the inputs of a kept result).
inline bool SameValues(const DSPL::VecReal64& a, const DSPL::VecReal64& b) {
  const int n = a.GetSize();
  return n == b.GetSize() &&
         (n == 0 || std::memcmp(a.DataPtr(), b.DataPtr(), static_cast<std::size_t>(n) * sizeof(double)) == 0);
}

// The middle element of a response: (n - 1) / 2 for odd n, n / 2 for even n.
inline int MiddleIndex(int n) { return n / 2; }

// Index of the element nearest to x (the first on ties); -1 for an empty vector.
inline int NearestIndex(const DSPL::VecReal64& v, double x) {
  int best = -1;
  double bestDistance = 0.0;
  for (int i = 0; i < v.GetSize(); ++i) {
    const double d = std::fabs(v[i] - x);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// v + offset, element-wise.
inline DSPL::VecReal64 Plus(const DSPL::VecReal64& v, double offset) {
  DSPL::VecReal64 out(v);
  out += offset;
  return out;
}

// -v, element-wise.
inline DSPL::VecReal64 Negated(const DSPL::VecReal64& v) {
  DSPL::VecReal64 out(v);
  out *= -1.0;
  return out;
}

}  // namespace VYXBexel_API::channel_correction
