#pragma once
// The checksum of calibration-configuration blocks: CRC-16/ARC (polynomial
// 0x8005 reflected, initial value 0, no final XOR, bytes in order).
#include <cstddef>
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT BlockCrc16 {
 public:
  // data: length bytes.
  static std::uint16_t Compute(const std::uint8_t* data, std::size_t length);
};

}  // namespace VYX_API
