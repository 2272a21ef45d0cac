#pragma once
// HMC624 6-bit 0.5 dB step attenuator: the RF attenuator of the Orlin family.
// The chip takes the inverted step count, so the stored code is the signed
// byte trunc(-2a - 1) and the SPI word that byte sign-extended; the
// attenuation read back is (code + 1) x 0.5, that is the attenuation as a
// negative number of dB, which is how the device library expects it. The chip
// select is read from the register map on every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iAttenuator.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT Attenuator_HMC624 : public iAttenuator {
 public:
  static constexpr double kMaxDb = 31.5;

  // rf: not owned, not null.
  explicit Attenuator_HMC624(RFControl* rf) : m_rf(rf) {}

  void Initialize() override { SetAttenuation(0.0); }
  // dB: negative requests give 0, above kMaxDb kMaxDb.
  void SetAttenuation(double db) override;
  double GetAttenuation() override { return (m_code + 1) * 0.5; }
  std::int8_t Code() const { return m_code; }

 private:
  RFControl* m_rf;
  std::int8_t m_code = 0;
};

}  // namespace VYX_API
