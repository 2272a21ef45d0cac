#pragma once
// LTC2261-class IF sampling ADC, programmed over SPI: a write word carries
// the register number in bits 8 to 10 (only the low three bits of the number
// are sent) and the value in bits 0 to 7; a read sets bit 15 and the full
// register number, and the chip's answer is read from the SPI readback
// register. The chip select is read from the register map on every call.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iADC.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT ADC_LT2261 : public iADC {
 public:
  static constexpr std::uint8_t kTestPatternRegister = 4;
  static constexpr std::uint8_t kOutputModeRegister = 3;
  static constexpr std::uint8_t kOutputMode = 0x49;
  static constexpr int kTestPatternTries = 3;

  // rf: not owned, not null.
  explicit ADC_LT2261(RFControl* rf) : m_rf(rf) {}

  void WriteRegister(std::uint8_t reg, std::uint8_t value) override;
  // The register's value; 0 when the read-back failed.
  std::uint8_t ReadRegister(std::uint8_t reg) override;
  // Sets the test-pattern bits (3 to 5) of register 4, keeping the others,
  // up to three times until register 4 reads back non-zero.
  bool SetTestPattern(unsigned pattern) override;
  void SetOutputMode() override { WriteRegister(kOutputModeRegister, kOutputMode); }

 private:
  RFControl* m_rf;
};

}  // namespace VYX_API
