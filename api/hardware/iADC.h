#pragma once
// Converter chip interface (IF ADC and the monitor converters). The slot order
// is shared with both device libraries, which call the objects that
// RFControlBase hands out; the bodies here do nothing or answer 0 / false.

#include <cstdint>

namespace VYX_API {

class iADC {
 public:
  virtual ~iADC() = default;
  virtual void Initialize() {}
  virtual void WriteRegister(std::uint8_t reg, std::uint8_t value) {}
  virtual std::uint8_t ReadRegister(std::uint8_t reg) { return 0; }
  virtual double ReadVoltage(int channel) { return 0.0; }  // volts
  virtual bool SetTestPattern(unsigned pattern) { return false; }
  virtual void SetOutputMode() {}
};

}  // namespace VYX_API
