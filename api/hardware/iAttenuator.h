#pragma once
// Attenuator chip interface; values in dB, slot order shared with the device
// libraries.

#include <cstdint>

namespace VYX_API {

class iAttenuator {
 public:
  virtual ~iAttenuator() = default;
  virtual void Initialize() {}
  virtual void SetAttenuation(double db, std::uint8_t extra) {}
  virtual void SetAttenuation(double db) {}
  virtual double ReadAttenuation(std::uint8_t extra) { return 0.0; }
  virtual double GetAttenuation() { return 0.0; }
};

}  // namespace VYX_API
