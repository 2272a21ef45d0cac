#pragma once
// What IQ streaming tells the client about the samples of one IQSTREAM_GetIQData
// call (40 bytes, natural alignment; the client's record has this layout).

#include <cstdint>

namespace VYX_API {

struct IQStreamIQInfo {
  std::uint64_t timestamp;          // first sample, ADC clocks
  std::int32_t triggerCount;        // at most 100
  std::int32_t* triggerIndices;     // samples from the first sample; valid until the next call
  double scaleFactor;               // multiplies integer samples into volts
  std::uint32_t acquisitionStatus;  // low half: these data; high half: sticky since start or clear
};

static_assert(sizeof(IQStreamIQInfo) == 40, "the client's record is 40 bytes");

}  // namespace VYX_API
