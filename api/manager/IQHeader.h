#pragma once
// The header of the last IQ block, as the device manager's GetIQHeader fills
// it and the exported GetIQHeader hands it to the client unchanged (its C
// twin in VYX_API.h has the same layout).  The fields from the acquisition
// status on are the IQ block consumer's acquisition header; the three indices
// are sample positions counted from the block's first frame (frame number x
// 8,178 + the index in that frame's footer): 0 when the block has none,
// 65,535 when the position does not fit 16 bits.
#include <cstdint>

namespace VYX_API {

struct IQHeader {
  alignas(8) double centerFrequency = 0.0;       // Hz
  alignas(8) double iqBandwidth = 0.0;           // Hz
  std::uint16_t acqStatus = 0;        // OR of the status words of the block's frames
  alignas(8) std::uint64_t timestamp = 0;        // the block's first sample, 112 MHz sample clocks
  std::uint32_t frameId = 0;          // of the block's first frame
  std::uint16_t triggerIndex = 0;
  std::uint16_t secondTriggerIndex = 0;
  std::uint16_t ppsIndex = 0;
};

}  // namespace VYX_API
