#pragma once
// Acquisition information of the last IQ block as the device libraries read it
// through IQConsumerInterface::GetAcqInfo; its layout is shared with them
// (natural alignment).

#include <cstdint>

namespace VYX_API {

struct ConsumerAcqInfo {
  alignas(8) std::uint64_t reserved[2];       // always zero
  std::uint16_t recordFlags;       // bit 0 ADC overrange; bits 1-3 and 11 oscillator and LO unlock
  alignas(8) std::uint64_t timestamp;         // first converted sample, 112 MHz sample clocks
  std::uint32_t firstFrameId;
  std::uint16_t triggerSample;     // -1 becomes 0, values above 0xFFFF become 0xFFFF
  std::uint16_t secondTriggerSample;
  std::uint16_t ppsSample;
};

}  // namespace VYX_API
