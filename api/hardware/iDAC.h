#pragma once
// DAC chip interface (reference-oscillator tuning, tracking-generator level and
// auxiliary DACs); slot order shared with the device libraries.

namespace VYX_API {

class iDAC {
 public:
  virtual ~iDAC() = default;
  virtual void Initialize() {}
  virtual void SetValue(unsigned code, unsigned modeOrChannel) {}
  virtual void SetValue(unsigned code) {}
  virtual unsigned GetValue() { return 0; }
};

}  // namespace VYX_API
