#pragma once
// One row's measurement record of the two IF channel-response tables
// (calibration blocks 6 and 8): the tuning the response was measured with and
// the frequency axis of its values, value k lying at StartFreq + k x FreqStep.
// The in-memory and the stored form are the same 40 bytes (IFChanRespPayload).
#include <cstdint>

namespace VYXOrlin_API {

struct IFRespPoint {
  alignas(8) double CenterFreq;          // Hz, the centre the instrument was tuned to
  alignas(8) double StartFreq;           // Hz, frequency of the first response value
  alignas(8) double FreqStep;            // Hz, spacing of the response values
  alignas(8) double TuningOffset;        // Hz, tuned minus requested centre at the measurement
  std::uint8_t LO1HighSide;   // LO1 above the signal at the measurement
  std::uint8_t Padding[7];    // not defined; kept as stored
};
static_assert(sizeof(IFRespPoint) == 40, "the stored record is 40 bytes");

}  // namespace VYXOrlin_API
