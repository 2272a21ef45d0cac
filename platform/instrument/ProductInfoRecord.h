#pragma once
// Calibration block 0 of an instrument: four NUL-filled 256-byte text fields, in order the
// model (nomenclature), the product serial number, the board serial number and the options.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT ProductInfoRecord {
 public:
  static constexpr std::size_t FIELD_BYTES = 256;
  static constexpr std::size_t RECORD_BYTES = 4 * FIELD_BYTES;

  // Texts longer than 255 bytes are cut, so every field keeps a terminating NUL.
  static std::vector<std::uint8_t> Build(const std::string& model, const std::string& serial,
                                         const std::string& boardSerial,
                                         const std::string& options);
};

}  // namespace VYX_API
