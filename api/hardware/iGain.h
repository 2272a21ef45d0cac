#pragma once
// Gain-block chip interface; values in dB, slot order shared with the device
// libraries.

namespace VYX_API {

class iGain {
 public:
  virtual ~iGain() = default;
  virtual void Initialize() {}
  virtual void SetGain(double db) {}
  virtual double GetGain() { return 0.0; }
  virtual double ComputeGain(double db) { return 0.0; }
  virtual bool GetHighGainMode() { return false; }
  virtual bool IsHighGainModeFor(double db) { return false; }
};

}  // namespace VYX_API
