#pragma once
// The two checksums the instrument's firmware checks and stores: the 16-bit page CRC of a
// flash page write (MSB first, polynomial 0x00D8, initial value 0) and CRC-16/ARC of a
// calibration-configuration block (polynomial 0x8005 reflected, initial value 0, no final
// XOR).  Computed bit by bit, independently of any table a host keeps.
#include <cstddef>
#include <cstdint>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT InstrumentCrc {
 public:
  static std::uint16_t Page(const std::uint8_t* data, std::size_t length);
  static std::uint16_t Arc(const std::uint8_t* data, std::size_t length);
};

}  // namespace VYX_API
