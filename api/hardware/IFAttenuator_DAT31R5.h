#pragma once
// DAT-31R5 0.5 dB step IF attenuator of the Bexel/Cazmir boards above PCB
// revision 2. Same inverted code as the HMC624 (signed byte trunc(-2a - 1),
// sign-extended into the SPI word), but the attenuation reads back positive.
// On the sequencer platform the attenuation is also reported in hundredths of
// a dB through mailbox 20. The chip select is read from the register map on
// every write.
//
// No lock of its own: each register operation takes RF control's lock.

#include <cstdint>

#include "api/hardware/iAttenuator.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT IFAttenuator_DAT31R5 : public iAttenuator {
 public:
  static constexpr double kMaxDb = 31.5;
  static constexpr unsigned kMailboxIFAttenuation = 20;

  // rf: not owned, not null.
  explicit IFAttenuator_DAT31R5(RFControl* rf) : m_rf(rf) {}

  void Initialize() override { SetAttenuation(0.0); }
  // dB: negative requests give 0, above kMaxDb kMaxDb.
  void SetAttenuation(double db) override;
  double GetAttenuation() override { return -(m_code + 1) * 0.5; }
  std::int8_t Code() const { return m_code; }

 private:
  RFControl* m_rf;
  std::int8_t m_code = 0;
};

}  // namespace VYX_API
