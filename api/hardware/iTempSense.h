#pragma once
// Temperature-sensor interface (degrees Celsius); slot order shared with the
// device libraries.

namespace VYX_API {

class iTempSense {
 public:
  virtual ~iTempSense() = default;
  virtual void Initialize() {}
  virtual double ReadTemperature() { return 0.0; }
  virtual bool ReadChannelTemperature(unsigned channel, double* degC) { return false; }
};

}  // namespace VYX_API
