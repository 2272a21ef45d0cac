#pragma once
// What IQ streaming tells the client about the samples of one IQSTREAM_GetIQData
// call (40 bytes, natural alignment; the client's record has this layout).

#include <cstdint>

namespace VYX_API {

struct IQStreamIQInfo {
  alignas(8) std::uint64_t timestamp;          // first sample, ADC clocks
  std::int32_t triggerCount;        // at most 100
  std::int32_t* triggerIndices;     // samples from the first sample; valid until the next call
  alignas(8) double scaleFactor;               // multiplies integer samples into volts
  std::uint32_t acquisitionStatus;  // low half: these data; high half: sticky since start or clear
};

// It holds a pointer: 40 bytes in the 64-bit build, 32 in the 32-bit one.
static_assert(sizeof(IQStreamIQInfo) == (sizeof(void*) == 8 ? 40 : 32), "the client's record");

}  // namespace VYX_API
