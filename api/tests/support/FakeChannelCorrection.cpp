/*
 * Keeps the last sample rate and bandwidth given and counts the calls.
 */
#include "api/tests/support/FakeChannelCorrection.h"

namespace VYX_API::test {

void FakeChannelCorrection::SetSampleRateAndBandwidth(double rate, double bw) {
  sampleRate = rate;
  bandwidth = bw;
  ++rateCalls;
}

}  // namespace VYX_API::test
