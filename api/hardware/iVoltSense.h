#pragma once
// Supply-voltage monitor interface (volts); slot order shared with the device
// libraries.

namespace VYX_API {

class iVoltSense {
 public:
  virtual ~iVoltSense() = default;
  virtual double ReadVoltage(unsigned channel) { return 0.0; }
};

}  // namespace VYX_API
