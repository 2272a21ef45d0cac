#pragma once
// Acquisition information of the last IQ block record, as the device manager
// copies it, field for field, into the client's record.  Time stamps count
// ADC sample clocks (112 MHz) in the instrument's time base.
#include <cstdint>

namespace VYX_API {

struct IQBlkAcqInfo {
  alignas(8) std::uint64_t sample0Timestamp = 0;
  alignas(8) std::uint64_t triggerSampleIndex = 0;  // IQ samples, inside the record
  alignas(8) std::uint64_t triggerTimestamp = 0;
  // 0x1 ADC overrange (footer bit 0x1); 0x2 footer bit 0x2; 0x4 any of the
  // footer bits 0x4, 0x8 and 0x10; 0x8 footer bit 0x20.
  std::uint32_t acqStatus = 0;
};

// The acquisition-status word of an IQ record (IQ block or swept IQ) from
// the OR of the footer status flags of its frames.
constexpr std::uint32_t IQAcqStatusFromFooterFlags(std::uint32_t footerFlags) {
  std::uint32_t status = 0;
  if (footerFlags & 0x1) status |= 0x1;
  if (footerFlags & 0x2) status |= 0x2;
  if (footerFlags & (0x4 | 0x8 | 0x10)) status |= 0x4;
  if (footerFlags & 0x20) status |= 0x8;
  return status;
}

}  // namespace VYX_API
