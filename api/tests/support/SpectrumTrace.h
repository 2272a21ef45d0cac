#pragma once
// One spectrum trace through the C interface: the measurement enabled, the
// settings given, one trace acquired and read.  The measurement is left
// enabled and the instrument running; a failing step fails the test and
// gives an empty trace.
#include <gtest/gtest.h>

#include <vector>

#include "api/exports/VYX_API.h"

namespace VYX_API::test {

inline std::vector<float> AcquireSpectrumTrace(double spanHz, double rbwHz, double vbwHz, int points) {
  ::SpectrumSettings s{};
  s.span = spanHz;
  s.rbw = rbwHz;
  s.vbw = vbwHz;
  s.traceLength = points;
  bool ready = false;
  int got = 0;
  std::vector<float> trace(static_cast<std::size_t>(points));
  const bool taken = SPECTRUM_SetEnable(true) == noError && SPECTRUM_SetSettings(&s) == noError &&
                     SPECTRUM_AcquireTrace() == noError && SPECTRUM_WaitForTraceReady(20000, &ready) == noError &&
                     ready && SPECTRUM_GetTrace(0, points, trace.data(), &got) == noError && got == points;
  EXPECT_TRUE(taken) << "no trace of " << points << " points over " << spanHz << " Hz";
  if (!taken) trace.clear();
  return trace;
}

}  // namespace VYX_API::test
