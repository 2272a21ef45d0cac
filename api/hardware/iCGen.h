#pragma once
// Clock-generator interface: the PLL that locks the internal reference
// oscillator to an external reference; slot order shared with the device libraries.

namespace VYX_API {

class iCGen {
 public:
  virtual ~iCGen() = default;
  virtual void Initialize() {}
  virtual void SetExternalReference(bool autodetect, double frequencyHz) {}
  virtual void EnableExternalReference() {}
  virtual double GetExternalReferenceFreq() { return 0.0; }  // Hz
  virtual void DisableExternalReference() {}
  virtual void WriteLatch(unsigned latchWord) {}  // 24-bit latch word
  virtual unsigned ReadLatch(unsigned latchWord) { return 0; }
  virtual bool IsExternalReferenceEnabled() { return false; }
};

}  // namespace VYX_API
