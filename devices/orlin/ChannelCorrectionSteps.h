#pragma once
// Small steps shared by the sources of the Orlin ChannelCorrection; not part
// of the library's interface.
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API::chancorr {

inline constexpr double kHzPerMHz = 1.0e6;

// Runs a step that returns a status; an exception of the signal-processing
// library becomes its code (never 0), a failed allocation 11001.
template <class F>
int Guarded(F&& step) {
  try {
    return step();
  } catch (const DSPL::DSPLException& e) {
    return e.GetErrorCode() != 0 ? e.GetErrorCode() : DSPL::DSPL_ERR_UNEXPECTED;
  } catch (const std::bad_alloc&) {
    return DSPL::DSPL_ERR_MEMORY_ALLOCATION;
  }
}

// The change tracking compares settings bit for bit (a NaN equals itself).
inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Index of the element nearest to x, the first of equals; 0 for an empty vector.
inline int Nearest(const DSPL::VecReal64& v, double x) {
  int best = 0;
  for (int i = 1; i < v.GetSize(); ++i) {
    if (std::fabs(v[i] - x) < std::fabs(v[best] - x)) best = i;
  }
  return best;
}

inline DSPL::VecReal64 Shifted(const DSPL::VecReal64& v, double offset) {
  DSPL::VecReal64 out(v);
  out += offset;
  return out;
}

// v[first .. first + count - 1].
inline DSPL::VecReal64 Slice(const DSPL::VecReal64& v, int first, int count) {
  DSPL::VecReal64 out(count);
  for (int i = 0; i < count; ++i) out[i] = v[first + i];
  return out;
}

inline bool StrictlyAscending(const DSPL::VecReal64& v) {
  for (int i = 1; i < v.GetSize(); ++i) {
    if (!(v[i] > v[i - 1])) return false;
  }
  return true;
}

inline void SetZeros(DSPL::VecReal64& v, int n) {
  v.Resize(n);
  v.SetZero();
}

// Every line of the channel correction goes under LOG_CHAN_CORR.
template <class... Args>
void Log(const char* format, Args... args) {
  VYX_API::LogIfSet(VYX_API::LOG_CHAN_CORR, format, args...);
}

}  // namespace VYXOrlin_API::chancorr
