#pragma once
// HMC939A 1 dB step attenuator on the frequency-converter module (the step
// attenuator). It is set through RF control's module RF attenuator level,
// only when the whole-dB level changes and only while the module is present;
// without the module the stored level returns to 0 and reads 0.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iAttenuator.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT Attenuator_HMC939A : public iAttenuator {
 public:
  static constexpr double kMaxDb = 31.0;

  // rf: not owned, not null. registerAddress: the module register of the
  // attenuator field (0x2822), which the module accessor writes.
  Attenuator_HMC939A(RFControl* rf, std::uint16_t registerAddress) : m_rf(rf), m_register(registerAddress) {}

  void Initialize() override { SetAttenuation(0.0); }
  // dB: its magnitude, cut to whole dB, at most kMaxDb.
  void SetAttenuation(double db) override;
  // The module's level while it is present, else 0.
  double GetAttenuation() override;
  std::uint8_t Level() const { return m_level; }

 private:
  RFControl* m_rf;
  std::uint16_t m_register;
  std::uint8_t m_level = 0;
};

}  // namespace VYX_API
