/*
 * Keeps one process-wide length in an atomic, so threads can read and set it without a lock.
 */
#include "api/consumers/IQRecordTimeLimit.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace VYX_API {

namespace {
std::atomic<double> g_seconds{IQRecordTimeLimit::kDefaultSeconds};
}  // namespace

double IQRecordTimeLimit::Get() { return g_seconds.load(); }

ReturnStatus IQRecordTimeLimit::Set(double seconds) {
  if (std::isnan(seconds)) return errorParameter;
  // A request of 12 stores 9 and returns errorParameter.
  const double held = std::clamp(seconds, kMinSeconds, kMaxSeconds);
  g_seconds.store(held);
  return held == seconds ? noError : errorParameter;
}

}  // namespace VYX_API
